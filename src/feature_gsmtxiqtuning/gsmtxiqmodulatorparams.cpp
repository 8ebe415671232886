#include "feature_gsmtxiqtuning/gsmtxiqmodulatorparams.h"

#include "com/property.h"

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxiqtuning\gsmtxiqmodulatorparams)"};
constexpr const char* kClass = "CGsmTxIqModulatorParams::";

// The setters leave a trace too.
HRESULT Put(const char* name, double& field, double value)
{
    return ComCall({kClass, name}, GlobalLog(), [&] { return ComPut(field, value); });
}

} // namespace

STDMETHODIMP CGsmTxIqModulatorParams::get_AmplitudeDiff(double* value)
{
    return ComGet({kClass, "get_AmplitudeDiff"}, value, m_settings.amplitudeDiff, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
}

STDMETHODIMP CGsmTxIqModulatorParams::put_AmplitudeDiff(double value)
{
    return Put("put_AmplitudeDiff", m_settings.amplitudeDiff, value);
}

STDMETHODIMP CGsmTxIqModulatorParams::get_PhaseDiff(double* value)
{
    return ComGet({kClass, "get_PhaseDiff"}, value, m_settings.phaseDiff, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
}

STDMETHODIMP CGsmTxIqModulatorParams::put_PhaseDiff(double value)
{
    return Put("put_PhaseDiff", m_settings.phaseDiff, value);
}

STDMETHODIMP CGsmTxIqModulatorParams::get_DcOffsetI(double* value)
{
    return ComGet({kClass, "get_DcOffsetI"}, value, m_settings.dcOffsetI, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
}

STDMETHODIMP CGsmTxIqModulatorParams::put_DcOffsetI(double value)
{
    return Put("put_DcOffsetI", m_settings.dcOffsetI, value);
}

STDMETHODIMP CGsmTxIqModulatorParams::get_DcOffsetQ(double* value)
{
    return ComGet({kClass, "get_DcOffsetQ"}, value, m_settings.dcOffsetQ, GSMRF_E_IQ_ARGUMENT, kUnit.Here());
}

STDMETHODIMP CGsmTxIqModulatorParams::put_DcOffsetQ(double value)
{
    return Put("put_DcOffsetQ", m_settings.dcOffsetQ, value);
}
