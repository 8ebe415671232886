#include "feature_gsmrxsequence/gsmrxseqparameters.h"

#include "kv_common/bands.h"
#include "kv_common/create_object.h"

#include <algorithm>
#include <array>

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmrxsequence\gsmrxseqparameters)"};
constexpr CSourceUnit kBaseUnit{R"(feature_gsmrxsequence\gsmrxseqparametersbase)"};
constexpr CSourceUnit kRxUnit{R"(feature_gsmrxsequence\gsmrxseqrxparameters)"};

// The tunings that a host may switch on and off, one at a time.
constexpr std::array<LONG, 8> kTunings = {1, 2, 4, 8, 16, 32, 512, 1024};

constexpr LONG kDefaultAgc = 1;
constexpr LONG kGroupTimeout = 20; // ms
constexpr double kSnrLevel = -90.0;
constexpr double kLevel = -60.0;
constexpr double kSnrAccuracy = 4.0;
constexpr double kRssiAccuracy = 1.0;

struct CBandChannels {
    LONG low;
    LONG mid;
    LONG high;
};

// A band that the phone does not know has no channels: all are 0.
CBandChannels ChannelsOf(LONG band)
{
    const CBand* known = FindBand(band);
    return known != nullptr ? CBandChannels{known->lowChannel, known->midChannel, known->highChannel}
                            : CBandChannels{0, 0, 0};
}

} // namespace

template <class T>
HRESULT CRxGroupProperty<T>::Get(T* out) const
{
    return UnlockedCall({m_scope, m_getter}, GlobalLog(), GSMRF_E_RX_SEQUENCE_FAILED, [&] {
        Verify(out != nullptr, GSMRF_E_RX_NULL_POINTER, kBaseUnit.Here());
        *out = m_value;
        return S_OK;
    });
}

template <class T>
HRESULT CRxGroupProperty<T>::Put(T value)
{
    const CDLogFunctionTrace trace({m_scope, m_putter}, GlobalLog());
    m_value = value;
    return S_OK;
}

template class CRxGroupProperty<LONG>;
template class CRxGroupProperty<double>;
template class CRxGroupProperty<VARIANT_BOOL>;

template <>
const char* const CGsmRxSeqParametersBase<IGsmSnrParameters>::kScope =
    "CGsmRxSeqParametersBase<struct IGsmSnrParameters,&struct _GUID const LIBID_KvGsmRfLib>";
template <>
const char* const CGsmRxSeqParametersBase<IGsmRssiParameters>::kScope =
    "CGsmRxSeqParametersBase<struct IGsmRssiParameters,&struct _GUID const LIBID_KvGsmRfLib>";
template <>
const char* const CGsmRxSeqParametersBase<IGsmBandFilterParameters>::kScope =
    "CGsmRxSeqParametersBase<struct IGsmBandFilterParameters,&struct _GUID const LIBID_KvGsmRfLib>";
template <>
const char* const CGsmRxSeqParametersBase<IGsmRxCalibrationParameters>::kScope =
    "CGsmRxSeqParametersBase<struct IGsmRxCalibrationParameters,&struct _GUID const LIBID_KvGsmRfLib>";

HRESULT CAgcChoice::GetValue(LONG* out) const
{
    return UnlockedCall({m_scope, "::get_AgcSelectionValue"}, GlobalLog(), GSMRF_E_RX_SEQUENCE_FAILED, [&] {
        Verify(out != nullptr, GSMRF_E_RX_NULL_POINTER, kBaseUnit.Here());
        if (m_hidesValueForDefault && selection.Value() == kDefaultAgc) {
            LogText(GlobalLog(), "The default AGC value is specified to be used in AgcSelection. A specific AGC "
                                 "value is thus not available.");
            return SetGsmRfComError(GSMRF_E_RX_AGC_DEFAULT);
        }
        *out = value.Value();
        return S_OK;
    });
}

STDMETHODIMP CGsmRxCalibrationParameters::put_DoAfc(VARIANT_BOOL value)
{
    return PutTo(m_doAfc, value != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE);
}

STDMETHODIMP CGsmRxSeqRxParameters::put_Band(LONG band)
{
    return ComCall("CGsmRxSeqRxParameters::put_Band", Log(), [&] {
        CheckHr(SetBand(band), kRxUnit.Here());
        // A group that has outlived its set is only a group.
        if (const auto owner = m_owner.Lock())
            CheckHr(owner->SetDefaultValues(band), kRxUnit.Here());
        return S_OK;
    });
}

HRESULT CGsmRxSeqRxParameters::SetBand(LONG band)
{
    return ComCall("CGsmRxSeqRxParameters::SetBand", Log(), [&] { return CGsmRxParameters::put_Band(band); });
}

HRESULT CGsmRxSeqParameters::FinalConstruct()
{
    return ComCall(GlobalLog(), GSMRF_E_RX_PARAMETERS_FAILED, [&] {
        CheckHr(CreateInstance(m_rx), kUnit.Here());
        m_rx->SetOwner(m_parts.To(*this));
        CheckHr(CreateInstance(m_snr), kUnit.Here());
        CheckHr(CreateInstance(m_rssi), kUnit.Here());
        CheckHr(CreateInstance(m_bandFilter), kUnit.Here());
        CheckHr(CreateInstance(m_rxCalibration), kUnit.Here());
        return S_OK;
    });
}

STDMETHODIMP CGsmRxSeqParameters::EnableTuning(LONG flag)
{
    return ChangeTunings("CGsmRxSeqParameters::EnableTuning", flag, true);
}

STDMETHODIMP CGsmRxSeqParameters::DisableTuning(LONG flag)
{
    return ChangeTunings("CGsmRxSeqParameters::DisableTuning", flag, false);
}

HRESULT CGsmRxSeqParameters::ChangeTunings(const char* name, LONG flag, bool enable)
{
    return ComCall(name, GlobalLog(), GSMRF_E_RX_TUNING_FLAG_FAILED, [&] {
        if (std::ranges::find(kTunings, flag) == kTunings.end()) {
            LogText(GlobalLog(), enable ? "Unable to enable tuning, as it is not supported."
                                        : "Unable to disable the tuning, as it is not supported.");
            return SetGsmRfComError(GSMRF_E_RX_TUNING_FLAG);
        }
        const auto bit = static_cast<std::uint32_t>(flag);
        if (enable)
            m_enabledTunings |= bit;
        else
            m_enabledTunings &= ~bit;
        return S_OK;
    });
}

STDMETHODIMP CGsmRxSeqParameters::put_Timeout(LONG value)
{
    return ComCall("CGsmRxSeqParameters::put_Timeout", GlobalLog(), GSMRF_E_RX_SEQUENCE_FAILED, [&] {
        Verify(value >= 1, GSMRF_E_RX_TIMEOUT, kUnit.Here());
        m_timeout = value;
        return S_OK;
    });
}

STDMETHODIMP CGsmRxSeqParameters::get_Timeout(LONG* value)
{
    return ComCall("CGsmRxSeqParameters::get_Timeout", GlobalLog(), GSMRF_E_RX_SEQUENCE_FAILED, [&] {
        Verify(value != nullptr, GSMRF_E_RX_NULL_POINTER, kUnit.Here());
        *value = m_timeout;
        return S_OK;
    });
}

STDMETHODIMP CGsmRxSeqParameters::get_RxParameters(IGsmRxParameters** group)
{
    return HandOut("get_RxParameters", m_rx, group, 11);
}

STDMETHODIMP CGsmRxSeqParameters::get_SnrParameters(IGsmSnrParameters** group)
{
    return HandOut("get_SnrParameters", m_snr, group, 12);
}

STDMETHODIMP CGsmRxSeqParameters::get_RssiParameters(IGsmRssiParameters** group)
{
    return HandOut("get_RssiParameters", m_rssi, group, 13);
}

STDMETHODIMP CGsmRxSeqParameters::get_BandFilterParameters(IGsmBandFilterParameters** group)
{
    return HandOut("get_BandFilterParameters", m_bandFilter, group, 14);
}

STDMETHODIMP CGsmRxSeqParameters::get_RxCalibrationParameters(IGsmRxCalibrationParameters** group)
{
    return HandOut("get_RxCalibrationParameters", m_rxCalibration, group, 15);
}

template <class Group, class Out>
HRESULT CGsmRxSeqParameters::HandOut(const char* name, const ComPtr<Group>& group, Out** out, int site) const
{
    return ComCall({"CGsmRxSeqParameters::", name}, GlobalLog(), GSMRF_E_RX_PARAMETERS_FAILED, [&] {
        Verify(out != nullptr, GSMRF_E_RX_NULL_POINTER, kUnit.At(site));
        return group.CopyTo(out);
    });
}

std::array<CReentrantHold, 5> CGsmRxSeqParameters::HoldGroups() const
{
    return {Hold(m_rx->CallLock()), Hold(m_snr->CallLock()), Hold(m_rssi->CallLock()), Hold(m_bandFilter->CallLock()),
            Hold(m_rxCalibration->CallLock())};
}

// The results of the puts do not matter: none of them can fail.
HRESULT CGsmRxSeqParameters::SetDefaultValues(LONG band)
{
    const CDLogFunctionTrace trace("CGsmRxSeqParameters::SetDefaultValues", GlobalLog());
    const auto held = HoldGroups();
    const auto [low, mid, high] = ChannelsOf(band);

    m_rx->SetBand(band);
    m_rx->put_Channel(mid);
    m_rx->put_MonitorChannel(mid);
    m_rx->put_Afc(m_afcInit->load());
    m_rx->put_Agc(0);
    m_rx->put_OperationMode(0);

    m_snr->put_Channel(mid);
    m_snr->put_Level(kSnrLevel);
    m_snr->put_AgcSelection(0);
    m_snr->put_AgcSelectionValue(0);
    m_snr->put_Accuracy(kSnrAccuracy);
    m_snr->put_Timeout(kGroupTimeout);

    m_rssi->put_Channel(mid);
    m_rssi->put_Channel2(high);
    m_rssi->put_Channel3(low);
    m_rssi->put_Level(kLevel);
    m_rssi->put_AgcSelection(kDefaultAgc);
    m_rssi->put_AgcSelectionValue(0);
    m_rssi->put_Accuracy(kRssiAccuracy);
    m_rssi->put_Timeout(kGroupTimeout);

    m_bandFilter->put_Level(kLevel);
    m_bandFilter->put_Timeout(kGroupTimeout);

    m_rxCalibration->put_Channel(mid);
    m_rxCalibration->put_Level(kLevel);
    m_rxCalibration->put_AgcSelection(kDefaultAgc);
    m_rxCalibration->put_AgcSelectionValue(0);
    m_rxCalibration->put_Timeout(kGroupTimeout);
    m_rxCalibration->put_DoAfc(VARIANT_FALSE);
    return S_OK;
}
