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
    STDMETHODIMP get_Band(LONG* value) override;
    STDMETHODIMP get_Edge(LONG* value) override;
    STDMETHODIMP put_Edge(LONG value) override;
    STDMETHODIMP get_PaMode(LONG* value) override;
    STDMETHODIMP put_PaMode(LONG value) override;
    STDMETHODIMP get_PowerLevel(LONG* value) override;
    STDMETHODIMP put_PowerLevel(LONG value) override;
    STDMETHODIMP get_Channel(LONG* value) override;
    STDMETHODIMP put_Channel(LONG value) override;
    STDMETHODIMP get_DcIOffset(LONG* value) override;
    STDMETHODIMP put_DcIOffset(LONG value) override;
    STDMETHODIMP get_DcQOffset(LONG* value) override;
    STDMETHODIMP put_DcQOffset(LONG value) override;
    STDMETHODIMP get_AmplitudeOffset(LONG* value) override;
    STDMETHODIMP put_AmplitudeOffset(LONG value) override;

    // Unchecked: a band that the DSP has no code for is refused when the tuning is asked for.
    void SetBand(LONG band) { m_settings.band = band; }
    const CSelfTuningSettings& GetSettings() const { return m_settings; }

private:
    HRESULT Get(const char* name, LONG* value, const std::int32_t& field) const;
    HRESULT WithBand(const char* name, LONG* value, const std::int32_t& field) const;

    CSelfTuningSettings m_settings;
};
