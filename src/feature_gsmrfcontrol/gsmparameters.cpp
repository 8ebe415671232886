#include "feature_gsmrfcontrol/gsmparameters.h"

namespace {

using enum EValueTag;

// clang-format off
constexpr CParameterRule
    kBand          {"Band",           -1, "New GSM band: ",        Code,     152},
    kChannel       {"Channel",        -1, "New channel number: ",  Quantity, 216, GSMRF_E_NEGATIVE_CHANNEL,     185},
    kAfc           {"Afc",             0, "New AFC value: ",       Quantity, 277},
    kOperationMode {"OperationMode",   0, "New operation mode: ",  Code,     340},
    kAgc           {"Agc",             0, "New Agc value: ",       Quantity, 206, GSMRF_E_NEGATIVE_AGC,         173},
    kMonitorChannel{"MonitorChannel", -1, "New monitor channel: ", Quantity, 271, GSMRF_E_NEGATIVE_CHANNEL,     238},
    kPowerLevel    {"PowerLevel",     -1, "New power level :",     Quantity, 213, GSMRF_E_NEGATIVE_POWER_LEVEL, 180},
    kEdge          {"Edge",            0, "New Edge mode: ",       Code,     274},
    kPaMode        {"PaMode",          1, "New PA mode: ",         Code,     336},
    kDataType      {"DataType",        0, "New data type: ",       Code,     398};
// clang-format on

constexpr CSourceUnit kUnit{R"(feature_gsmrfcontrol\gsmparameters)"};
constexpr CParameterScope kRx{"CGsmRxParameters", CSourceUnit{R"(feature_gsmrfcontrol\gsmrxparameters)"}, true};
constexpr CParameterScope kTx{"CGsmTxParameters", CSourceUnit{R"(feature_gsmrfcontrol\gsmtxparameters)"}, false};

} // namespace

template <>
const CParameterScope CGsmParameters<IGsmRxParameters>::kScope{
    "CGsmParameters<struct IGsmRxParameters,&struct _GUID const LIBID_KvGsmRfLib>", kUnit, true};

template <>
const CParameterScope CGsmParameters<IGsmTxParameters>::kScope{
    "CGsmParameters<struct IGsmTxParameters,&struct _GUID const LIBID_KvGsmRfLib>", kUnit, true};

CCommonParameters::CCommonParameters(const CParameterScope& scope)
    : band(kBand, scope, GlobalLog()), channel(kChannel, scope, GlobalLog()), afc(kAfc, scope, GlobalLog()),
      operationMode(kOperationMode, scope, GlobalLog())
{
}

CGsmRxParameters::CGsmRxParameters() : m_agc(kAgc, kRx, Log()), m_monitorChannel(kMonitorChannel, kRx, Log()) {}

CGsmTxParameters::CGsmTxParameters()
    : m_powerLevel(kPowerLevel, kTx, Log()), m_edge(kEdge, kTx, Log()), m_paMode(kPaMode, kTx, Log()),
      m_dataType(kDataType, kTx, Log())
{
}
