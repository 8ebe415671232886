// The IQ modulator's corrections as the host handles them. Any value is kept; the limits apply when it is converted.
#pragma once

#include "com/object.h"
#include "feature_gsmtxiqtuning/iq_registers.h"

class CGsmTxIqModulatorParams final : public CComObject<IGsmTxIqModulatorParams> {
public:
    STDMETHODIMP get_AmplitudeDiff(double* value) override
    {
        return Get("get_AmplitudeDiff", value, m_settings.amplitudeDiff);
    }
    STDMETHODIMP put_AmplitudeDiff(double value) override
    {
        return Put("put_AmplitudeDiff", m_settings.amplitudeDiff, value);
    }
    STDMETHODIMP get_PhaseDiff(double* value) override { return Get("get_PhaseDiff", value, m_settings.phaseDiff); }
    STDMETHODIMP put_PhaseDiff(double value) override { return Put("put_PhaseDiff", m_settings.phaseDiff, value); }
    STDMETHODIMP get_DcOffsetI(double* value) override { return Get("get_DcOffsetI", value, m_settings.dcOffsetI); }
    STDMETHODIMP put_DcOffsetI(double value) override { return Put("put_DcOffsetI", m_settings.dcOffsetI, value); }
    STDMETHODIMP get_DcOffsetQ(double* value) override { return Get("get_DcOffsetQ", value, m_settings.dcOffsetQ); }
    STDMETHODIMP put_DcOffsetQ(double value) override { return Put("put_DcOffsetQ", m_settings.dcOffsetQ, value); }

private:
    HRESULT Get(const char* name, double* value, const double& field) const;
    HRESULT Put(const char* name, double& field, double value);

    CIqSettings m_settings;
};
