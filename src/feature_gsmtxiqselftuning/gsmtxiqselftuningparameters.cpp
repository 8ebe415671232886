#include "feature_gsmtxiqselftuning/gsmtxiqselftuningparameters.h"

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxiqselftuning\gsmtxiqselftuningparameters)"};
constexpr const char* kClass = "CGsmTxIqSelfTuningParameters::";

} // namespace

STDMETHODIMP CGsmTxIqSelfTuningParameters::AddTunings(LONG tunings)
{
    return ComCall([&] {
        const auto bits = static_cast<std::uint32_t>(tunings);
        if (bits == kAllTunings)
            m_settings.tuningMask = kAllTunings;
        m_settings.tuningMask |= bits;
        return S_OK;
    });
}

STDMETHODIMP CGsmTxIqSelfTuningParameters::RemoveTunings(LONG tunings)
{
    return ComCall([&] {
        const auto bits = static_cast<std::uint32_t>(tunings);
        if (bits == kAllTunings)
            m_settings.tuningMask = 0;
        m_settings.tuningMask &= ~bits;
        return S_OK;
    });
}

// The field is bound as it is, and read under the lock.
HRESULT CGsmTxIqSelfTuningParameters::Get(const char* name, LONG* value, const std::int32_t& field) const
{
    return ComGet({kClass, name}, value, field, GSMRF_E_SELF_ARGUMENT);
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

STDMETHODIMP CGsmTxIqSelfTuningParameters::put_Edge(LONG value)
{
    return ComCall(GlobalLog(), [&] {
        if (m_settings.band == kNotSet)
            return WithoutErrorInfo(GSMRF_E_SELF_NO_BAND);
        m_settings.edge = value;
        return S_OK;
    });
}
