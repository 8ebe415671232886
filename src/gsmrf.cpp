#include "gsmrf.h"

#include "kv_common/create_object.h"
#include "kv_productinformation_clientimpl/product_information.h"

namespace {

constexpr CSourceUnit kUnit{"gsmrf"};

} // namespace

// A feature that is made but cannot be initialised stays cached, and the next call tries again; this one hands
// out nothing.
template <class Class, class IFeature>
HRESULT CGsmRf::GetFeature(CChip& chip, ComPtr<Class>& cache, IFeature** feature, EInit init)
{
    return ComCall(chip.trace, Log(), COuts(feature), [&] {
        const auto share = [this](CGsmFeatureBase& made) { made.ShareRecords(m_records); };
        CheckHr(GetOrCreateObject(feature, cache, GetSubsystemAccess(), share), kUnit.At(chip.site));
        if (init == EInit::FeatureBase)
            InitFeature(*cache.Get(), chip);
        return S_OK;
    });
}

void CGsmRf::InitFeature(CGsmFeatureBase& feature, CChip& chip)
{
    // Should this fail, Init refuses, and the next getter tries again.
    if (ComPtr<IGsmRfControl> created; !m_rfControl)
        get_GsmRfControl(created.GetAddressOf());
    feature.Init(m_parts.To<IGsmPermUpdate>(chip.memory), m_rfControl.Get());
}

// The same object, through its newer interface.
template <class IFeature, class INewer>
HRESULT CGsmRf::GetNewer(const char* trace, HRESULT (STDMETHODCALLTYPE CGsmRf::*getter)(IFeature**), INewer** feature)
{
    return ComCall(trace, Log(), COuts(feature), [&] {
        ComPtr<IFeature> first;
        CheckHr((this->*getter)(first.GetAddressOf()), kUnit.Here());
        return first->QueryInterface(IID_PPV_ARGS(feature));
    });
}

STDMETHODIMP CGsmRf::get_GsmRfControl(IGsmRfControl** feature)
{
    return ComCall("CGsmRf::get_GsmRfControl", Log(),
                   [&] { return GetFeature(m_pelka, m_rfControl, feature, EInit::No); });
}

STDMETHODIMP CGsmRf::get_GsmMultiSlot(IGsmMultiSlot** feature)
{
    return ComCall("CGsmRf::get_GsmMultiSlot", Log(), [&] { return GetFeature(m_pelka, m_multiSlot, feature); });
}

STDMETHODIMP CGsmRf::get_GsmRssi(IGsmRssi** feature)
{
    return ComCall("CGsmRf::get_GsmRssi", Log(), [&] { return GetFeature(m_pelka, m_rssi, feature); });
}

STDMETHODIMP CGsmRf::get_GsmRfInfo(IGsmRfInfo** feature)
{
    return ComCall("CGsmRf::get_GsmRfInfo", Log(), [&] { return GetFeature(m_pelka, m_rfInfo, feature); });
}

STDMETHODIMP CGsmRf::get_GsmRxSequence(IGsmRxSequence** feature)
{
    return ComCall("CGsmRf::get_GsmRxSequence", Log(), [&] {
        switch (ReadRfChip(GetSubsystemAccess())) {
        case ERfChip::Sorvel:
            return GetFeature(m_sorvel, m_dxrRxSequence, feature);
        case ERfChip::Tarvo:
            return GetFeature(m_tarvo, m_tarvoRxSequence, feature);
        case ERfChip::MorabPlus:
            return GetFeature(m_morabPlus, m_morabRxSequence, feature);
        case ERfChip::Pelka:
            break;
        }
        return GetFeature(m_pelka, m_rxSequence, feature);
    });
}

STDMETHODIMP CGsmRf::get_GsmRxSequence(IGsmRxSequence3** feature)
{
    return GetNewer<IGsmRxSequence>("CGsmRf::get_GsmRxSequence", &CGsmRf::get_GsmRxSequence, feature);
}

STDMETHODIMP CGsmRf::get_GsmDxrTxTuning(IGsmDxrTxTuning** feature)
{
    return ComCall("CGsmRf::get_GsmDxrTxTuning", Log(), [&] { return GetFeature(m_pelka, m_dxrTxTuning, feature); });
}

// The class that fits the phone's RF chip. Each class keeps its own object, so a change of chip leaves the other
// cached.
STDMETHODIMP CGsmRf::get_GsmTxPowerLevelTuning(IGsmTxPowerLevelTuning** feature)
{
    return ComCall("CGsmRf::get_GsmTxPowerLevelTuning", Log(), [&] {
        switch (ReadRfChip(GetSubsystemAccess())) {
        case ERfChip::MorabPlus:
            return GetFeature(m_morabPlus, m_morabPlusTxPowerLevelTuning, feature);
        case ERfChip::Tarvo:
            return GetFeature(m_tarvo, m_tarvoTxPowerLevelTuning, feature);
        default:
            return GetFeature(m_pelka, m_txPowerLevelTuning, feature);
        }
    });
}

STDMETHODIMP CGsmRf::get_GsmTxPowerLevelTuning(IGsmTxPowerLevelTuning3** feature)
{
    return GetNewer<IGsmTxPowerLevelTuning>("CGsmRf::get_GsmTxPowerLevelTuning", &CGsmRf::get_GsmTxPowerLevelTuning,
                                            feature);
}

STDMETHODIMP CGsmRf::get_GsmTxIqTuning(IGsmTxIqTuning** feature)
{
    return ComCall("CGsmRf::get_GsmTxIqTuning", Log(), [&] { return GetFeature(m_pelka, m_txIqTuning, feature); });
}

STDMETHODIMP CGsmRf::get_GsmTxIqSelfTuning(IGsmTxIqSelfTuning** feature)
{
    return ComCall("CGsmRf::get_GsmTxIqSelfTuning", Log(),
                   [&] { return GetFeature(m_pelka, m_txIqSelfTuning, feature); });
}

STDMETHODIMP CGsmRf::get_GsmTxIqSelfTuning(IGsmTxIqSelfTuning2** feature)
{
    return GetNewer<IGsmTxIqSelfTuning>("CGsmRf::get_GsmTxIqSelfTuning", &CGsmRf::get_GsmTxIqSelfTuning, feature);
}
