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
HRESULT GetWithStatus(const CTraceName& name, T* out, const Field& field, HRESULT status, CLocation location)
{
    return ComCall(name, GlobalLog(), GSMRF_E_SELF_NO_RESULT, [&] {
        Verify(out != nullptr, GSMRF_E_SELF_ARGUMENT, location);
        *out = field;
        return FAILED(status) ? WithoutErrorInfo(status) : status;
    });
}

template <class Interface, class Class>
HRESULT HandOut(const CTraceName& name, Interface** out, const ComPtr<Class>& part)
{
    return ComCall(name, GlobalLog(), GSMRF_E_SELF_NO_RESULT, [&] {
        Verify(out != nullptr, GSMRF_E_SELF_ARGUMENT, kResultUnit.Here());
        if (!part)
            return SetGsmRfComError(GSMRF_E_SELF_NO_RESULT);
        return part->QueryInterface(IID_PPV_ARGS(out));
    });
}

template <class Class>
auto& Create(const char* name, ComPtr<Class>& part)
{
    const CDLogFunctionTrace trace({kResult, name}, GlobalLog());
    ComPtr<Class> created;
    CheckHr(CreateInstance(created), kResultUnit.Here());
    part = created;
    return part->Fields();
}

} // namespace

STDMETHODIMP CGsmTxIqSelfTuningResultValue::get_Value(double* value)
{
    return GetWithStatus({kValue, "get_Value"}, value, m_fields.value, m_fields.status, kValueUnit.Here());
}

STDMETHODIMP CGsmTxIqSelfTuningResultValue::get_Result(LONG* value)
{
    return GetWithStatus({kValue, "get_Result"}, value, m_fields.result, m_fields.status, kValueUnit.Here());
}

STDMETHODIMP CGsmTxIqSelfTuningResultValue::get_Length(LONG* value)
{
    return GetWithStatus({kValue, "get_Length"}, value, m_fields.length, m_fields.status, kValueUnit.Here());
}

STDMETHODIMP CGsmTxIqSelfTuningDcOffsetResultValue::get_IValue(double* value)
{
    return GetWithStatus({kDcOffset, "get_IValue"}, value, m_fields.iValue, m_fields.status, kDcOffsetUnit.Here());
}

STDMETHODIMP CGsmTxIqSelfTuningDcOffsetResultValue::get_IResult(LONG* value)
{
    return GetWithStatus({kDcOffset, "get_IResult"}, value, m_fields.iResult, m_fields.status, kDcOffsetUnit.Here());
}

STDMETHODIMP CGsmTxIqSelfTuningDcOffsetResultValue::get_QValue(double* value)
{
    return GetWithStatus({kDcOffset, "get_QValue"}, value, m_fields.qValue, m_fields.status, kDcOffsetUnit.Here());
}

STDMETHODIMP CGsmTxIqSelfTuningDcOffsetResultValue::get_QResult(LONG* value)
{
    return GetWithStatus({kDcOffset, "get_QResult"}, value, m_fields.qResult, m_fields.status, kDcOffsetUnit.Here());
}

STDMETHODIMP CGsmTxIqSelfTuningResult::get_DcResult(IGsmTxIqSelfTuningDcOffsetResultValue** value)
{
    return HandOut({kResult, "get_DcResult"}, value, m_dcOffset);
}

STDMETHODIMP CGsmTxIqSelfTuningResult::get_AmplitudeResult(IGsmTxIqSelfTuningResultValue** value)
{
    return HandOut({kResult, "get_AmplitudeResult"}, value, m_amplitude);
}

STDMETHODIMP CGsmTxIqSelfTuningResult::get_PhaseResult(IGsmTxIqSelfTuningResultValue** value)
{
    return HandOut({kResult, "get_PhaseResult"}, value, m_phase);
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
