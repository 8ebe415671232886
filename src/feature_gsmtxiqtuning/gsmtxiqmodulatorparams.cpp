#include "feature_gsmtxiqtuning/gsmtxiqmodulatorparams.h"

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxiqtuning\gsmtxiqmodulatorparams)"};
constexpr const char* kClass = "CGsmTxIqModulatorParams::";

} // namespace

HRESULT CGsmTxIqModulatorParams::Get(const char* name, double* value, const double& field) const
{
    return ComGet({kClass, name}, value, field, GSMRF_E_IQ_ARGUMENT);
}

// Unlike most setters, these leave a trace.
HRESULT CGsmTxIqModulatorParams::Put(const char* name, double& field, double value)
{
    return ComCall({kClass, name}, GlobalLog(), [&] { return ComPut(field, value); });
}
