// Tuning the Tx IQ modulator by hand: its stored corrections for each band, and transmitting while one steps through
// a list of values. It needs no access right: what it stores, a host can always read back and write again.
#pragma once

#include "com/connection_points.h"
#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"

class CGsmTxIqTuning final : public CProductApiFeature<CGsmTxIqTuning, IGsmTxIqTuning, CConnectionPointContainer>,
                             public CGsmFeatureBase {
public:
    static constexpr const char* kTypeName = "class CGsmTxIqTuning";

    STDMETHODIMP CreateModulatorParams(IGsmTxIqModulatorParams** params) override;
    STDMETHODIMP ReadModulatorParams(LONG band, IGsmTxIqModulatorParams** params) override;
    STDMETHODIMP WriteModulatorParams(LONG band, IGsmTxIqModulatorParams* params) override;
    STDMETHODIMP StartTuning(LONG tuningType, LONG parameterByte, LONG controlByte, LONG parameterWord,
                             SAFEARRAY** values, IGsmTxIqModulatorParams* params, LONG* vbatDac) override;
    STDMETHODIMP StopTuning() override;
};
