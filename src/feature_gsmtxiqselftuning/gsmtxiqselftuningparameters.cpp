#include "feature_gsmtxiqselftuning/gsmtxiqselftuningparameters.h"

#include "com/property.h"

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxiqselftuning\gsmtxiqselftuningparameters)"};
constexpr const char* kClass = "CGsmTxIqSelfTuningParameters::";

} // namespace

STDMETHODIMP CGsmTxIqSelfTuningParameters::AddTunings(LONG tunings)
{
    const auto bits = static_cast<std::uint32_t>(tunings);
    if (bits == kAllTunings)
        m_settings.tuningMask = kAllTunings;
    m_settings.tuningMask |= bits;
    return S_OK;
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::RemoveTunings(LONG tunings)
{
    const auto bits = static_cast<std::uint32_t>(tunings);
    if (bits == kAllTunings)
        m_settings.tuningMask = 0;
    m_settings.tuningMask &= ~bits;
    return S_OK;
}

HRESULT CGsmTxIqSelfTuningParameters::Get(const char* name, LONG* value, const std::int32_t& field) const
{
    return ComGet<LONG>({kClass, name}, value, field, GSMRF_E_SELF_ARGUMENT, kUnit.Here());
}

// Band and modulation mean nothing without a band.
HRESULT CGsmTxIqSelfTuningParameters::WithBand(const char* name, LONG* value, const std::int32_t& field) const
{
    return ComCall({kClass, name}, GlobalLog(), GSMRF_E_SELF_NO_RESULT, [&] {
        if (m_settings.band == kNotSet)
            return WithoutErrorInfo(GSMRF_E_SELF_NO_BAND);
        Verify(value != nullptr, GSMRF_E_SELF_ARGUMENT, kUnit.Here());
        *value = field;
        return S_OK;
    });
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_Band(LONG* value)
{
    return WithBand("get_Band", value, m_settings.band);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_Edge(LONG* value)
{
    return WithBand("get_Edge", value, m_settings.edge);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_Edge(LONG value)
{
    if (m_settings.band == kNotSet)
        return WithoutErrorInfo(GSMRF_E_SELF_NO_BAND);
    return ComPut<std::int32_t>(m_settings.edge, value);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_PaMode(LONG* value)
{
    return Get("get_PaMode", value, m_settings.paMode);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_PaMode(LONG value)
{
    return ComPut<std::int32_t>(m_settings.paMode, value);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_PowerLevel(LONG* value)
{
    return Get("get_PowerLevel", value, m_settings.powerLevel);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_PowerLevel(LONG value)
{
    return ComPut<std::int32_t>(m_settings.powerLevel, value);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_Channel(LONG* value)
{
    return Get("get_Channel", value, m_settings.channel);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_Channel(LONG value)
{
    return ComPut<std::int32_t>(m_settings.channel, value);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_DcIOffset(LONG* value)
{
    return Get("get_DcIOffset", value, m_settings.dcIOffset);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_DcIOffset(LONG value)
{
    return ComPut<std::int32_t>(m_settings.dcIOffset, value);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_DcQOffset(LONG* value)
{
    return Get("get_DcQOffset", value, m_settings.dcQOffset);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_DcQOffset(LONG value)
{
    return ComPut<std::int32_t>(m_settings.dcQOffset, value);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::get_AmplitudeOffset(LONG* value)
{
    return Get("get_AmplitudeOffset", value, m_settings.amplitudeOffset);
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_AmplitudeOffset(LONG value)
{
    return ComPut<std::int32_t>(m_settings.amplitudeOffset, value);
}
