// Switches the phone's receiver and transmitter, and remembers the AFC value that new settings start with.
#pragma once

#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"
#include "kv_common/security_check_client.h"
#include "kv_productinformation_clientimpl/product_detection_client.h"

// Of its feature base the root wires only the lock of the phone's records, by which it reads the stored AFC.
class CGsmRfControl final : public CGsmFeatureBase,
                            public CProductApiFeature<CGsmRfControl, IGsmRfControl>,
                            public CProductDetectionClientImpl<CGsmRfControl>,
                            public CSecurityCheckClientImpl<CGsmRfControl> {
public:
    static constexpr const char* kTypeName = "class CGsmRfControl";

    STDMETHODIMP CreateRxParameters(IGsmRxParameters** parameters) override;
    STDMETHODIMP WriteRx(IGsmRxParameters* parameters) override;
    STDMETHODIMP CreateTxParameters(IGsmTxParameters** parameters) override;
    STDMETHODIMP WriteTx(IGsmTxParameters* parameters) override;
    STDMETHODIMP SetRfOff() override;

    // For the value that a tuning has measured.
    void SetAfc(LONG afc);

private:
    void OnProductChanged(const CProductNotice& notice) override;
    void ReadDefaultAfc();

    // Other features call this object too, perhaps on other threads than its own caller's: its one call at a time
    // keeps the value whole. Notices only mark it.
    LONG m_afc = 0;
    std::atomic<bool> m_isAfcValid = false;
    // How often a tuning has set the value: one set while the stored value is read is newer, and stays.
    unsigned m_afcSets = 0;
};
