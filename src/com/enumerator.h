// One implementation of COM's IEnum interfaces, which differ only in what they hand out.
#pragma once

#include "com/object.h"

#include <algorithm>
#include <functional>

// What an enumerator walks. It is asked afresh at every step, so the list behind it may change meanwhile.
template <class Element>
struct CEnumSource {
    ComPtr<IUnknown> owner; // keeps alive what the functions use
    std::function<std::size_t()> count;
    std::function<Element(std::size_t index)> copy; // for the caller to own; must not fail
    CReentrantLock* ownerLock = nullptr;            // held while they run, where the list can change
};

template <class IEnum, class Element>
class CEnumerator final : public CComObject<IEnum> {
public:
    explicit CEnumerator(CEnumSource<Element> source, std::size_t position = 0)
        : m_source(std::move(source)), m_position(position)
    {
    }

    // What `elements` held before is overwritten, not freed: it need not be initialised.
    STDMETHODIMP Next(ULONG wanted, Element* elements, ULONG* fetched) override
    {
        return this->ComCall([&] {
            if (fetched != nullptr)
                *fetched = 0;
            if (elements == nullptr || (wanted > 1 && fetched == nullptr))
                return E_POINTER;

            const auto reading = ReadingSource();
            const ULONG count = Available(wanted);
            std::generate_n(elements, count, [this] { return m_source.copy(m_position++); });
            if (fetched != nullptr)
                *fetched = count;
            return count == wanted ? S_OK : S_FALSE;
        });
    }

    STDMETHODIMP Skip(ULONG wanted) override
    {
        return this->ComCall([&] {
            const auto reading = ReadingSource();
            const ULONG count = Available(wanted);
            m_position += count;
            return count == wanted ? S_OK : S_FALSE;
        });
    }

    STDMETHODIMP Reset() override
    {
        return this->ComCall([&] {
            m_position = 0;
            return S_OK;
        });
    }

    STDMETHODIMP Clone(IEnum** clone) override
    {
        return this->ComCall([&] {
            return CreateInstanceAs<CEnumerator>(__uuidof(IEnum), reinterpret_cast<void**>(clone), m_source,
                                                 m_position);
        });
    }

private:
    CReentrantHold ReadingSource() const
    {
        return m_source.ownerLock != nullptr ? Hold(*m_source.ownerLock) : CReentrantHold();
    }

    ULONG Available(ULONG wanted) const
    {
        const std::size_t count = m_source.count();
        return static_cast<ULONG>(std::min<std::size_t>(wanted, count - std::min(count, m_position)));
    }

    CEnumSource<Element> m_source;
    std::size_t m_position;
};

// `Out` is IEnum itself or IUnknown.
template <class IEnum, class Element, class Out>
HRESULT CreateEnumerator(Out** out, CEnumSource<Element> source)
{
    return CreateInstanceAs<CEnumerator<IEnum, Element>>(__uuidof(Out), reinterpret_cast<void**>(out),
                                                         std::move(source));
}
