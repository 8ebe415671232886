// What the host asks the phone to self tune. The band is fixed when the object is made.
#pragma once

#include "com/object.h"
#include "feature_gsmtxiqselftuning/self_tuning.h"

class CGsmTxIqSelfTuningParameters final : public CComObject<IGsmTxIqSelfTuningParameters> {
public:
    // The bits of a mask that the DSP knows; 0xFFFF also stands for all of them.
    static constexpr std::uint32_t kAllTunings = 0xFFFF;

    STDMETHODIMP AddTunings(LONG tunings) override;
    STDMETHODIMP RemoveTunings(LONG tunings) override;
    STDMETHODIMP get_Band(LONG* value) override { return WithBand("get_Band", value, m_settings.band); }
    STDMETHODIMP get_Edge(LONG* value) override { return WithBand("get_Edge", value, m_settings.edge); }
    STDMETHODIMP put_Edge(LONG value) override;
    STDMETHODIMP get_PaMode(LONG* value) override { return Get("get_PaMode", value, m_settings.paMode); }
    STDMETHODIMP put_PaMode(LONG value) override { return ComPut<std::int32_t>(m_settings.paMode, value); }
    STDMETHODIMP get_PowerLevel(LONG* value) override { return Get("get_PowerLevel", value, m_settings.powerLevel); }
    STDMETHODIMP put_PowerLevel(LONG value) override { return ComPut<std::int32_t>(m_settings.powerLevel, value); }
    STDMETHODIMP get_Channel(LONG* value) override { return Get("get_Channel", value, m_settings.channel); }
    STDMETHODIMP put_Channel(LONG value) override { return ComPut<std::int32_t>(m_settings.channel, value); }
    STDMETHODIMP get_DcIOffset(LONG* value) override { return Get("get_DcIOffset", value, m_settings.dcIOffset); }
    STDMETHODIMP put_DcIOffset(LONG value) override { return ComPut<std::int32_t>(m_settings.dcIOffset, value); }
    STDMETHODIMP get_DcQOffset(LONG* value) override { return Get("get_DcQOffset", value, m_settings.dcQOffset); }
    STDMETHODIMP put_DcQOffset(LONG value) override { return ComPut<std::int32_t>(m_settings.dcQOffset, value); }
    STDMETHODIMP get_AmplitudeOffset(LONG* value) override
    {
        return Get("get_AmplitudeOffset", value, m_settings.amplitudeOffset);
    }
    STDMETHODIMP put_AmplitudeOffset(LONG value) override
    {
        return ComPut<std::int32_t>(m_settings.amplitudeOffset, value);
    }

    // Unchecked: a band that the DSP has no code for is refused when the tuning is asked for.
    void SetBand(LONG band)
    {
        const CReentrantHold serving = Hold(CallLock());
        m_settings.band = band;
    }
    std::uint32_t GetTuningMask() const
    {
        const CReentrantHold serving = Hold(CallLock());
        return m_settings.tuningMask;
    }

private:
    HRESULT Get(const char* name, LONG* value, const std::int32_t& field) const;
    HRESULT WithBand(const char* name, LONG* value, const std::int32_t& field) const;

    CSelfTuningSettings m_settings;
};
