// The root object, which a host creates by class id. It makes each feature once, and owns what the features share.
#pragma once

#include "com/connection_points.h"
#include "feature_gsmmultislot/gsmmultislot.h"
#include "feature_gsmrfcontrol/gsmrfcontrol.h"
#include "feature_gsmrfinfo/gsmrfinfo.h"
#include "feature_gsmrssi/gsmrssi.h"
#include "feature_gsmrxsequence/gsmrxsequence.h"
#include "feature_gsmtxiqselftuning/gsmtxiqselftuning.h"
#include "feature_gsmtxiqtuning/gsmtxiqtuning.h"
#include "feature_gsmtxpowerleveltuning/gsmtxpowerleveltuning.h"
#include "feature_hidden_gsmpermupdate/gsmpermupdate.h"
#include "feature_igsmdxrtxtuning/igsmdxrtxtuning.h"

class CGsmRf final : public CProductApiFeature<CGsmRf, IGsmRf, IGsmRf2, IGsmRf3, CDualWithoutErrorInfo<IGsmRfProto>,
                                               CEventSource<IGsmRfEvents>> {
public:
    static constexpr const char* kTypeName = "class CGsmRf";

    STDMETHODIMP get_GsmRfControl(IGsmRfControl** feature) override;
    STDMETHODIMP get_GsmMultiSlot(IGsmMultiSlot** feature) override;
    STDMETHODIMP get_GsmRssi(IGsmRssi** feature) override;
    STDMETHODIMP get_GsmRfInfo(IGsmRfInfo** feature) override;
    STDMETHODIMP get_GsmDxrTxTuning(IGsmDxrTxTuning** feature) override;
    STDMETHODIMP get_GsmTxPowerLevelTuning(IGsmTxPowerLevelTuning** feature) override;
    STDMETHODIMP get_GsmTxPowerLevelTuning(IGsmTxPowerLevelTuning3** feature) override;
    STDMETHODIMP get_GsmTxIqTuning(IGsmTxIqTuning** feature) override;
    STDMETHODIMP get_GsmTxIqSelfTuning(IGsmTxIqSelfTuning** feature) override;
    STDMETHODIMP get_GsmTxIqSelfTuning(IGsmTxIqSelfTuning2** feature) override;

    // The class of the phone's RF chip; IGsmRf3 hands out the newest interface of the same object.
    STDMETHODIMP get_GsmRxSequence(IGsmRxSequence** feature) override;
    STDMETHODIMP get_GsmRxSequence(IGsmRxSequence3** feature) override;

private:
    // What the features of one RF chip get, and how handing one of them out is logged.
    struct CChip {
        IGsmPermUpdateImpl memory;
        const char* trace;
        int site;
    };

    enum class EInit : bool { No, FeatureBase };

    template <class Class, class IFeature>
    HRESULT GetFeature(CChip& chip, ComPtr<Class>& cache, IFeature** feature, EInit init = EInit::FeatureBase);
    void InitFeature(CGsmFeatureBase& feature, CChip& chip);
    template <class IFeature, class INewer>
    HRESULT GetNewer(const char* trace, HRESULT (STDMETHODCALLTYPE CGsmRf::*getter)(IFeature**), INewer** feature);

    // The caches are the root's own state, which its one call at a time keeps whole. The features end in the reverse
    // of this order, the RF control last.
    ComPtr<CGsmRfControl> m_rfControl;
    ComPtr<CGsmRxSequence> m_rxSequence;
    ComPtr<CGsmTarvoRxSequence> m_tarvoRxSequence;
    ComPtr<CGsmMorabRxSequence> m_morabRxSequence;
    ComPtr<CGsmDxrRxSequence> m_dxrRxSequence;
    ComPtr<CGsmTxPowerLevelTuning> m_txPowerLevelTuning;
    ComPtr<CGsmMorabPlusTxPowerLevelTuning> m_morabPlusTxPowerLevelTuning;
    ComPtr<CGsmTarvoTxPowerLevelTuning> m_tarvoTxPowerLevelTuning;
    ComPtr<CGsmTxIqSelfTuning> m_txIqSelfTuning;
    ComPtr<CGsmMultiSlot> m_multiSlot;
    ComPtr<CGsmRssi> m_rssi;
    ComPtr<CGsmRfInfo> m_rfInfo;
    ComPtr<CGsmDxrTxTuning> m_dxrTxTuning;
    ComPtr<CGsmTxIqTuning> m_txIqTuning;

    // The records are used by all features, each on its own thread perhaps, outside the root's calls and after it.
    const std::shared_ptr<CRecordsLock> m_records = std::make_shared<CRecordsLock>();
    CChip m_pelka{{*this, *m_records, kPmmPelka2}, "CGsmRf::get_GsmFeatureT", 179};
    CChip m_sorvel{{*this, *m_records, kPmmSorvelRf}, "CGsmRf::get_GsmDxrFeatureT", 209};
    CChip m_morabPlus{{*this, *m_records, kPmmMorabPlusRf}, "CGsmRf::get_GsmMorabPlusFeatureT", 240};
    CChip m_tarvo{{*this, *m_records, kPmmTarvoRf}, "CGsmRf::get_GsmTarvoFeatureT", 272};
    CWeakRefSource m_parts{*this};
};
