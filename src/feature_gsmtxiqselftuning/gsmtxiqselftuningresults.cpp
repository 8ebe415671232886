#include "feature_gsmtxiqselftuning/gsmtxiqselftuningresults.h"

namespace {

constexpr CSourceUnit kResultUnit{R"(feature_gsmtxiqselftuning\gsmtxiqselftuningresults)"};
constexpr CSourceUnit kValueUnit{R"(feature_gsmtxiqselftuning\gsmtxiqselftuningresult)"};
constexpr CSourceUnit kDcOffsetUnit{R"(feature_gsmtxiqselftuning\txiqtuningdcoffsetresult)"};

constexpr const char* kResult = "CGsmTxIqSelfTuningResult::";
constexpr const char* kValue = "CGsmTxIqSelfTuningResultValue::";
constexpr const char* kDcOffset = "CGsmTxIqSelfTuningDcOffsetResultValue::";

// The field is delivered also when the part failed. The value objects tell no more than their status.
template <class T, class Field>
HRESULT TellWithStatus(T* out, const Field& field, HRESULT status, CLocation location)
{
    Verify(out != nullptr, GSMRF_E_SELF_ARGUMENT, location);
    *out = field;
    return FAILED(status) ? WithoutErrorInfo(status) : status;
}

} // namespace

HRESULT CGsmTxIqSelfTuningResultValue::Get(const char* name, double* value, const double& field) const
{
    return ComCall({kValue, name}, GlobalLog(), GSMRF_E_SELF_NO_RESULT,
                   [&] { return TellWithStatus(value, field, m_fields.status, kValueUnit.Here()); });
}

HRESULT CGsmTxIqSelfTuningResultValue::Get(const char* name, LONG* value, const std::int32_t& field) const
{
    return ComCall({kValue, name}, GlobalLog(), GSMRF_E_SELF_NO_RESULT,
                   [&] { return TellWithStatus(value, field, m_fields.status, kValueUnit.Here()); });
}

HRESULT CGsmTxIqSelfTuningDcOffsetResultValue::Get(const char* name, double* value, const double& field) const
{
    return ComCall({kDcOffset, name}, GlobalLog(), GSMRF_E_SELF_NO_RESULT,
                   [&] { return TellWithStatus(value, field, m_fields.status, kDcOffsetUnit.Here()); });
}

HRESULT CGsmTxIqSelfTuningDcOffsetResultValue::Get(const char* name, LONG* value, const std::int32_t& field) const
{
    return ComCall({kDcOffset, name}, GlobalLog(), GSMRF_E_SELF_NO_RESULT,
                   [&] { return TellWithStatus(value, field, m_fields.status, kDcOffsetUnit.Here()); });
}

STDMETHODIMP CGsmTxIqSelfTuningResult::get_DcResult(IGsmTxIqSelfTuningDcOffsetResultValue** value)
{
    return HandOut("get_DcResult", value, m_dcOffset);
}

STDMETHODIMP CGsmTxIqSelfTuningResult::get_AmplitudeResult(IGsmTxIqSelfTuningResultValue** value)
{
    return HandOut("get_AmplitudeResult", value, m_amplitude);
}

STDMETHODIMP CGsmTxIqSelfTuningResult::get_PhaseResult(IGsmTxIqSelfTuningResultValue** value)
{
    return HandOut("get_PhaseResult", value, m_phase);
}

template <class IPart, class Part>
HRESULT CGsmTxIqSelfTuningResult::HandOut(const char* name, IPart** value, const ComPtr<Part>& part) const
{
    return ComCall({kResult, name}, GlobalLog(), GSMRF_E_SELF_NO_RESULT, [&] {
        Verify(value != nullptr, GSMRF_E_SELF_ARGUMENT, kResultUnit.Here());
        *value = nullptr;
        if (!part)
            return SetGsmRfComError(GSMRF_E_SELF_NO_RESULT);
        return part->QueryInterface(IID_PPV_ARGS(value));
    });
}

template <class Part>
auto& CGsmTxIqSelfTuningResult::Create(const char* name, ComPtr<Part>& part)
{
    const CDLogFunctionTrace trace({kResult, name}, GlobalLog());
    ComPtr<Part> created;
    CheckHr(CreateInstance(created), kResultUnit.Here());
    part = created;
    return part->Fields();
}

CSelfTuningValue& CGsmTxIqSelfTuningResult::CreateAmplitudeResult()
{
    return Create("CreateAmplitudeResult", m_amplitude);
}

CSelfTuningDcValue& CGsmTxIqSelfTuningResult::CreateDcResult()
{
    return Create("CreateDcResult", m_dcOffset);
}

CSelfTuningValue& CGsmTxIqSelfTuningResult::CreatePhaseResult()
{
    return Create("CreatePhaseResult", m_phase);
}
