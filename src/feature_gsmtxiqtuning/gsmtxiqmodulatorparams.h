// The IQ modulator's corrections as the host handles them. Any value is kept; the limits apply when it is converted.
#pragma once

#include "com/object.h"
#include "feature_gsmtxiqtuning/iq_registers.h"

class CGsmTxIqModulatorParams final : public CComObject<IGsmTxIqModulatorParams> {
public:
    CGsmTxIqModulatorParams() = default;
    explicit CGsmTxIqModulatorParams(const CIqSettings& settings) : m_settings(settings) {}

    STDMETHODIMP get_AmplitudeDiff(double* value) override;
    STDMETHODIMP put_AmplitudeDiff(double value) override;
    STDMETHODIMP get_PhaseDiff(double* value) override;
    STDMETHODIMP put_PhaseDiff(double value) override;
    STDMETHODIMP get_DcOffsetI(double* value) override;
    STDMETHODIMP put_DcOffsetI(double value) override;
    STDMETHODIMP get_DcOffsetQ(double* value) override;
    STDMETHODIMP put_DcOffsetQ(double value) override;

private:
    CIqSettings m_settings;
};
