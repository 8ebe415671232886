// Reads the received signal strength. Switching the receiver on is the RF control's job.
#pragma once

#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"

class CGsmRssi final : public CProductApiFeature<CGsmRssi, IGsmRssi>, public CGsmFeatureBase {
public:
    static constexpr const char* kTypeName = "class CGsmRssi";

    STDMETHODIMP ReadRssi(LONG index, double* dbm) override;
};
