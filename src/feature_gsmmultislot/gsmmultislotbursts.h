// What a multislot frame is made of: its bursts, and the settings that they share.
#pragma once

#include "com/collection.h"

#include <array>

struct CBurst {
    LONG type;
    LONG agcOrPower;
};

// One for each time slot of a frame.
inline constexpr std::array<CBurst, 8> kDefaultBursts = {
    {{2, 0}, {1, 0}, {1, 0}, {3, 20}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}};

struct CBurstSettings {
    static constexpr LONG kNotSet = -1;

    LONG band = kNotSet;
    LONG rxChannel = kNotSet;
    LONG txChannel = kNotSet;
    LONG monitorChannel = kNotSet;
    LONG afcDac = kNotSet;
    LONG txControlDataType = kNotSet;
    LONG txTimingAdvance = kNotSet;
};

class CGsmMultiSlotBurst final : public CComObject<IGsmMultiSlotBurst> {
public:
    explicit CGsmMultiSlotBurst(CBurst burst) : m_burst(burst) {}

    STDMETHODIMP get_BurstType(LONG* value) override;
    STDMETHODIMP get_AgcOrPower(LONG* value) override;

private:
    const CBurst m_burst;
};

class CGsmMultiSlotBursts final
    : public CComObject<CCollection<IGsmMultiSlotBursts, IGsmMultiSlotBurst, CGsmMultiSlotBurst>> {
public:
    STDMETHODIMP get_Band(LONG* value) override;
    STDMETHODIMP put_Band(LONG value) override { return ComPut(m_settings.band, value); }
    STDMETHODIMP get_RxChannel(LONG* value) override;
    STDMETHODIMP put_RxChannel(LONG value) override { return ComPut(m_settings.rxChannel, value); }
    STDMETHODIMP get_TxChannel(LONG* value) override;
    STDMETHODIMP put_TxChannel(LONG value) override { return ComPut(m_settings.txChannel, value); }
    STDMETHODIMP get_MonitorChannel(LONG* value) override;
    STDMETHODIMP put_MonitorChannel(LONG value) override { return ComPut(m_settings.monitorChannel, value); }
    STDMETHODIMP get_AfcDac(LONG* value) override;
    STDMETHODIMP put_AfcDac(LONG value) override { return ComPut(m_settings.afcDac, value); }
    STDMETHODIMP get_TxControlDataType(LONG* value) override;
    STDMETHODIMP put_TxControlDataType(LONG value) override { return ComPut(m_settings.txControlDataType, value); }
    STDMETHODIMP get_TxTimingAdvance(LONG* value) override;
    STDMETHODIMP put_TxTimingAdvance(LONG value) override;

    STDMETHODIMP AddBurst(LONG burstType, LONG agcOrPower) override;
    STDMETHODIMP ClearBursts() override;
    STDMETHODIMP SetBandDefaults(LONG band) override;

private:
    HRESULT Get(const char* getter, LONG* out, const LONG& value) const;
    bool IsFull() const { return m_items.size() >= kDefaultBursts.size(); }
    void Append(CBurst burst, int site);

    CBurstSettings m_settings;
};
