// What the host knows of the phone, and its notices that another one has been detected.
#pragma once

#include "host/part.h"

#include <vector>

namespace Simulator {

struct CSystemFacts {
    LONG kind;
    std::vector<LONG> bands;
};

// To be changed only while nobody is calling the host.
struct CProductFacts {
    std::optional<std::wstring> rfChip = L"04";
    LONG code = 29; // all four bands
    std::vector<CSystemFacts> systems;
    bool isIdentified = true;
};

class CRadioSystem final : public CPart<IKvRadioSystem> {
public:
    CRadioSystem(CLedger& ledger, const CProductFacts& facts, std::size_t index)
        : CPart(ledger), m_facts(facts), m_index(index)
    {
    }

private:
    STDMETHODIMP GetBandCount(LONG* count) override;
    STDMETHODIMP GetBand(LONG index, LONG* band) override;
    STDMETHODIMP GetKind(LONG* kind) override;

    const CProductFacts& m_facts;
    std::size_t m_index;
};

class CRadioSystems final : public CPart<IKvRadioSystems> {
public:
    CRadioSystems(CLedger& ledger, const CProductFacts& facts) : CPart(ledger), m_facts(facts) {}

private:
    STDMETHODIMP GetSystemCount(LONG* count) override;
    STDMETHODIMP GetSystem(LONG index, IKvRadioSystem** system) override;

    const CProductFacts& m_facts;
    std::map<std::size_t, CRadioSystem> m_systems;
};

class CProduct final : public CPart<IKvProduct, IKvProductBands> {
public:
    using CPart::CPart;

    CProductFacts facts;

private:
    STDMETHODIMP GetProperty(LONG property, BSTR* text) override;
    STDMETHODIMP IsIdentified(VARIANT_BOOL* identified) override;
    STDMETHODIMP GetProductCode(LONG* code) override;
    STDMETHODIMP GetSystems(IKvRadioSystems** systems) override;

    CRadioSystems m_systems{m_ledger, facts};
};

class CProductDetection final : public CPart<IOpaque, IKvProductDetectionSource> {
public:
    using CPart::CPart;

    CListeners<IProductDetectionEvents2> listeners;

private:
    STDMETHODIMP Subscribe(IProductDetectionEvents2* sink, LONG mask, DWORD* cookie) override;
    STDMETHODIMP Unsubscribe(DWORD cookie) override;
};

class CProductService final : public CPart<IKvProductInformation> {
public:
    using CPart::CPart;

    CProduct product{m_ledger};
    CProductDetection detection{m_ledger};

    void AnnounceChange(bool a, bool b, bool c, IKvProduct* announced) const;

private:
    STDMETHODIMP GetProduct(IKvProduct** out) override;
    STDMETHODIMP GetProductDetection(IUnknown** out) override;
};

} // namespace Simulator
