// What one self tuning found: a value object for each part that the DSP reported. Each getter of a value object
// delivers its field and returns the DSP's status for that part.
#pragma once

#include "com/object.h"
#include "feature_gsmtxiqselftuning/self_tuning.h"

// Amplitude or phase.
class CGsmTxIqSelfTuningResultValue final : public CComObject<CDualWithoutErrorInfo<IGsmTxIqSelfTuningResultValue>> {
public:
    STDMETHODIMP get_Value(double* value) override;
    STDMETHODIMP get_Result(LONG* value) override;
    STDMETHODIMP get_Length(LONG* value) override;

    CSelfTuningValue& Fields() { return m_fields; }

private:
    CSelfTuningValue m_fields;
};

class CGsmTxIqSelfTuningDcOffsetResultValue final
    : public CComObject<CDualWithoutErrorInfo<IGsmTxIqSelfTuningDcOffsetResultValue>> {
public:
    STDMETHODIMP get_IValue(double* value) override;
    STDMETHODIMP get_IResult(LONG* value) override;
    STDMETHODIMP get_QValue(double* value) override;
    STDMETHODIMP get_QResult(LONG* value) override;

    CSelfTuningDcValue& Fields() { return m_fields; }

private:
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
    ComPtr<CGsmTxIqSelfTuningDcOffsetResultValue> m_dcOffset;
    ComPtr<CGsmTxIqSelfTuningResultValue> m_amplitude;
    ComPtr<CGsmTxIqSelfTuningResultValue> m_phase;
};
