// The phone tunes its own Tx IQ modulator; this feature asks it to, hands over what it found, and reads the registers
// that are stored for each band and modulation.
#pragma once

#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"
#include "kv_common/security_check_client.h"

class CGsmTxIqSelfTuning final
    : public CProductApiFeature<CGsmTxIqSelfTuning, CDualWithoutErrorInfo<IGsmTxIqSelfTuning2>, IGsmTxIqSelfTuning>,
      public CGsmFeatureBase,
      public CSecurityCheckClientImpl<CGsmTxIqSelfTuning> {
public:
    static constexpr const char* kTypeName = "class CGsmTxIqSelfTuning";

    STDMETHODIMP Reserved1() override { return S_OK; }
    STDMETHODIMP Read(LONG valueSet, IDoubleValues** values) override;
    STDMETHODIMP CreateSelfTuneParameters(LONG band, IGsmTxIqSelfTuningParameters** parameters) override;
    STDMETHODIMP Tune(IGsmTxIqSelfTuningParameters* parameters, IGsmTxIqSelfTuningResult** result) override;
    STDMETHODIMP Reserved2() override { return S_OK; }
    STDMETHODIMP get_IsSupported(VARIANT_BOOL* supported) override;

private:
    // A new, empty collection for the value set.
    HRESULT CreateDoubleValues(LONG valueSet, IDoubleValues** values);

    // The DSP may have moved the records; once for each object is enough.
    CIndexRefreshMark m_indexRefresh;
};
