// Tells which bands the phone has and which version its DSP is, as of the host's last Refresh.
#pragma once

#include "com/connection_points.h"
#include "com/rf_info_faces.h"
#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"
#include "kv_productinformation_clientimpl/product_detection_client.h"

#include <optional>
#include <vector>

class CGsmRfInfo final : public CProductApiFeature<CGsmRfInfo, IGsmRfInfoForwardingShim, IGsmRfInfo2ForwardingShim,
                                                   CConnectionPointContainer>,
                         public CGsmFeatureBase,
                         public CProductDetectionClientImpl<CGsmRfInfo> {
public:
    static constexpr const char* kTypeName = "class CGsmRfInfo";

    STDMETHODIMP get_BandCount(LONG* count) override;
    STDMETHODIMP GetBand(LONG index, LONG* band) override;
    STDMETHODIMP get_EdgeSupported(LONG* flag) override;
    STDMETHODIMP IsEdgeBand(LONG band, LONG* flag) override;
    STDMETHODIMP get_DspVersion(LONG* version) override;

private:
    // What has been learnt of one phone.
    struct CFindings {
        bool isStale = true;
        bool isVersionReadable = true;
        std::optional<LONG> dspVersion;
    };

    // Where a list that was built anew came from.
    enum class EBandSource {
        HostLists,
        ProductCode,
        None, // the host told neither its lists nor the product's code
    };

    HRESULT UpdateBandList() override;
    HRESULT UpdateBandListAndDspVersion() override;
    void OnProductChanged(const CProductNotice& notice) override;

    CFindings& GetFindings();
    // From the host's lists; when they fail or are empty, what they gave is followed by the bands of the product code.
    EBandSource RebuildBandList(IKvProduct& product);
    std::optional<LONG> ReadDspVersion();

    std::vector<std::int32_t> m_bands;
    CFindings m_findings;
    // All that a notice touches. One that arrives during a Refresh thus voids what that Refresh finds.
    std::atomic<bool> m_isAnotherPhone = false;
};
