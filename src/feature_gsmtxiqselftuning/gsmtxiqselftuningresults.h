// What one self tuning found: a value object for each part that the DSP reported. Each getter of a value object
// delivers its field and returns the DSP's status for that part.
#pragma once

#include "com/object.h"
#include "feature_gsmtxiqselftuning/self_tuning.h"

// Amplitude or phase.
class CGsmTxIqSelfTuningResultValue final : public CComObject<CDualWithoutErrorInfo<IGsmTxIqSelfTuningResultValue>> {
public:
    STDMETHODIMP get_Value(double* value) override { return Get("get_Value", value, m_fields.value); }
    STDMETHODIMP get_Result(LONG* value) override { return Get("get_Result", value, m_fields.result); }
    STDMETHODIMP get_Length(LONG* value) override { return Get("get_Length", value, m_fields.length); }

    CSelfTuningValue& Fields() { return m_fields; }

private:
    HRESULT Get(const char* name, double* value, const double& field) const;
    HRESULT Get(const char* name, LONG* value, const std::int32_t& field) const;

    CSelfTuningValue m_fields;
};

class CGsmTxIqSelfTuningDcOffsetResultValue final
    : public CComObject<CDualWithoutErrorInfo<IGsmTxIqSelfTuningDcOffsetResultValue>> {
public:
    STDMETHODIMP get_IValue(double* value) override { return Get("get_IValue", value, m_fields.iValue); }
    STDMETHODIMP get_IResult(LONG* value) override { return Get("get_IResult", value, m_fields.iResult); }
    STDMETHODIMP get_QValue(double* value) override { return Get("get_QValue", value, m_fields.qValue); }
    STDMETHODIMP get_QResult(LONG* value) override { return Get("get_QResult", value, m_fields.qResult); }

    CSelfTuningDcValue& Fields() { return m_fields; }

private:
    HRESULT Get(const char* name, double* value, const double& field) const;
    HRESULT Get(const char* name, LONG* value, const std::int32_t& field) const;

    CSelfTuningDcValue m_fields;
};

class CGsmTxIqSelfTuningResult final : public CComObject<CDualWithoutErrorInfo<IGsmTxIqSelfTuningResult>> {
public:
    STDMETHODIMP get_DcResult(IGsmTxIqSelfTuningDcOffsetResultValue** value) override;
    STDMETHODIMP get_AmplitudeResult(IGsmTxIqSelfTuningResultValue** value) override;
    STDMETHODIMP get_PhaseResult(IGsmTxIqSelfTuningResultValue** value) override;

    // Each makes the part's value object, with its defaults, for the feature to fill. Throws when it cannot.
    CSelfTuningValue& CreateAmplitudeResult();
    CSelfTuningDcValue& CreateDcResult();
    CSelfTuningValue& CreatePhaseResult();

private:
    template <class IPart, class Part>
    HRESULT HandOut(const char* name, IPart** value, const ComPtr<Part>& part) const;
    template <class Part>
    static auto& Create(const char* name, ComPtr<Part>& part);

    ComPtr<CGsmTxIqSelfTuningDcOffsetResultValue> m_dcOffset;
    ComPtr<CGsmTxIqSelfTuningResultValue> m_amplitude;
    ComPtr<CGsmTxIqSelfTuningResultValue> m_phase;
};
