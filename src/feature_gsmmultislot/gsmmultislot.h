// Has the phone run a frame of eight bursts, over and over, until the radio is switched off.
#pragma once

#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"
#include "kv_common/security_check_client.h"

#include <wkm_gsm_dsp_test_kpl.h>

class CGsmMultiSlot final : public CProductApiFeature<CGsmMultiSlot, IGsmMultiSlot>,
                            public CGsmFeatureBase,
                            public CSecurityCheckClientImpl<CGsmMultiSlot> {
public:
    static constexpr const char* kTypeName = "class CGsmMultiSlot";

    STDMETHODIMP Reserved1() override { return S_OK; }
    // The set and its bursts may be of the host's own making.
    STDMETHODIMP SendBursts(IGsmMultiSlotBursts* bursts) override;
    STDMETHODIMP CreateMultiSlotBursts(IGsmMultiSlotBursts** bursts) override;
    STDMETHODIMP Stop() override;

private:
    HRESULT AddDefaultBursts(Oxv::ServerApi::GsmDspTest::CGTestMultiSlotRfControlReq& request, LONG count);
};
