// The settings of an Rx tuning sequence: which tunings the DSP runs, how long its reply may take, and five groups.
// Only a sequence makes them; it fills every group with the defaults of one band.
#pragma once

#include "com/weak_ref.h"
#include "feature_gsmrfcontrol/gsmparameters.h"
#include "kv_common/gsm_feature_base.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

// A property that traces under `scope` and its own name on the global log. A null out-pointer has its own code.
template <class T>
class CRxGroupProperty {
public:
    CRxGroupProperty(const char* scope, const char* getter, const char* putter, T initial)
        : m_scope(scope), m_getter(getter), m_putter(putter), m_value(initial)
    {
    }

    HRESULT Get(T* out) const;
    HRESULT Put(T value);
    T Value() const { return m_value; }

private:
    const char* m_scope;
    const char* m_getter;
    const char* m_putter;
    T m_value;
};

// The properties of every group but the Rx group, which traces under the name of this base.
template <class I>
class CGsmRxSeqParametersBase : public CDual<I> {
public:
    STDMETHODIMP get_Channel(LONG* value) override { return this->GetOf(m_channel, value); }
    STDMETHODIMP put_Channel(LONG value) override { return this->PutTo(m_channel, value); }
    STDMETHODIMP get_Level(double* value) override { return this->GetOf(m_level, value); }
    STDMETHODIMP put_Level(double value) override { return this->PutTo(m_level, value); }
    STDMETHODIMP get_Accuracy(double* value) override { return this->GetOf(m_accuracy, value); }
    STDMETHODIMP put_Accuracy(double value) override { return this->PutTo(m_accuracy, value); }
    STDMETHODIMP get_Timeout(LONG* value) override { return this->GetOf(m_timeout, value); }
    STDMETHODIMP put_Timeout(LONG value) override { return this->PutTo(m_timeout, value); }

private:
    static const char* const kScope;

    CRxGroupProperty<LONG> m_channel{kScope, "::get_Channel", "::put_Channel", -1};
    CRxGroupProperty<double> m_level{kScope, "::get_Level", "::put_Level", -1.0};
    CRxGroupProperty<double> m_accuracy{kScope, "::get_Accuracy", "::put_Accuracy", -1.0};
    CRxGroupProperty<LONG> m_timeout{kScope, "::get_Timeout", "::put_Timeout", -1};
};

template <>
const char* const CGsmRxSeqParametersBase<IGsmSnrParameters>::kScope;
template <>
const char* const CGsmRxSeqParametersBase<IGsmRssiParameters>::kScope;
template <>
const char* const CGsmRxSeqParametersBase<IGsmBandFilterParameters>::kScope;
template <>
const char* const CGsmRxSeqParametersBase<IGsmRxCalibrationParameters>::kScope;

// The AGC choice of a group. With the default AGC selected (1), some groups have no value of their own to tell.
class CAgcChoice {
public:
    CAgcChoice(const char* scope, LONG initial, bool hidesValueForDefault)
        : selection(scope, "::get_AgcSelection", "::put_AgcSelection", initial),
          value(scope, "::get_AgcSelectionValue", "::put_AgcSelectionValue", -1), m_scope(scope),
          m_hidesValueForDefault(hidesValueForDefault)
    {
    }

    CRxGroupProperty<LONG> selection;
    CRxGroupProperty<LONG> value;

    HRESULT GetValue(LONG* out) const;

private:
    const char* m_scope;
    bool m_hidesValueForDefault;
};

// A group that chooses its AGC; `Initial` is its choice before any defaults.
template <class I, const char* Scope, LONG Initial, bool HidesValueForDefault>
class CGroupWithAgc : public CGsmRxSeqParametersBase<I> {
public:
    STDMETHODIMP get_AgcSelection(LONG* value) override { return this->GetOf(m_agc.selection, value); }
    STDMETHODIMP put_AgcSelection(LONG value) override { return this->PutTo(m_agc.selection, value); }
    STDMETHODIMP get_AgcSelectionValue(LONG* value) override
    {
        return this->ComCall([&] { return m_agc.GetValue(value); });
    }
    STDMETHODIMP put_AgcSelectionValue(LONG value) override { return this->PutTo(m_agc.value, value); }

private:
    CAgcChoice m_agc{Scope, Initial, HidesValueForDefault};
};

inline constexpr char kSnrScope[] = "CGsmSnrParameters";
inline constexpr char kRssiScope[] = "CGsmRssiParameters";
inline constexpr char kRxCalibrationScope[] = "CGsmRxCalibrationParameters";

class CGsmSnrParameters final : public CComObject<CGroupWithAgc<IGsmSnrParameters, kSnrScope, 0, false>> {};

class CGsmRssiParameters final : public CComObject<CGroupWithAgc<IGsmRssiParameters, kRssiScope, 0, true>> {
public:
    STDMETHODIMP get_Channel2(LONG* value) override { return GetOf(m_channel2, value); }
    STDMETHODIMP put_Channel2(LONG value) override { return PutTo(m_channel2, value); }
    STDMETHODIMP get_Channel3(LONG* value) override { return GetOf(m_channel3, value); }
    STDMETHODIMP put_Channel3(LONG value) override { return PutTo(m_channel3, value); }

private:
    CRxGroupProperty<LONG> m_channel2{kRssiScope, "::get_Channel2", "::put_Channel2", -1};
    CRxGroupProperty<LONG> m_channel3{kRssiScope, "::get_Channel3", "::put_Channel3", -1};
};

class CGsmBandFilterParameters final : public CComObject<CGsmRxSeqParametersBase<IGsmBandFilterParameters>> {};

class CGsmRxCalibrationParameters final
    : public CComObject<CGroupWithAgc<IGsmRxCalibrationParameters, kRxCalibrationScope, -1, true>> {
public:
    STDMETHODIMP get_DoAfc(VARIANT_BOOL* value) override { return GetOf(m_doAfc, value); }
    STDMETHODIMP put_DoAfc(VARIANT_BOOL value) override;

private:
    CRxGroupProperty<VARIANT_BOOL> m_doAfc{kRxCalibrationScope, "::get_DoAfc", "::put_DoAfc", VARIANT_TRUE};
};

class CGsmRxSeqParameters;

// The Rx group. A new band resets the whole set, as long as the set is there.
class CGsmRxSeqRxParameters final : public CGsmRxParameters {
public:
    STDMETHODIMP put_Band(LONG band) override;
    // Stores the band and touches nothing else.
    HRESULT SetBand(LONG band);

    void SetOwner(CWeakRef<CGsmRxSeqParameters> owner)
    {
        const CReentrantHold serving = Hold(CallLock());
        m_owner = std::move(owner);
    }

private:
    CWeakRef<CGsmRxSeqParameters> m_owner;
};

// Shared by a sequence and the sets it makes, so that either may go first.
using CAfcInit = std::shared_ptr<std::atomic<LONG>>;

class CGsmRxSeqParameters final : public CComObject<IGsmRxSequenceParameters>, public CGsmFeatureBase {
public:
    HRESULT FinalConstruct() override;

    STDMETHODIMP EnableTuning(LONG flag) override;
    STDMETHODIMP DisableTuning(LONG flag) override;
    STDMETHODIMP put_Timeout(LONG value) override;
    STDMETHODIMP get_Timeout(LONG* value) override;
    STDMETHODIMP get_RxParameters(IGsmRxParameters** group) override;
    STDMETHODIMP get_SnrParameters(IGsmSnrParameters** group) override;
    STDMETHODIMP get_RssiParameters(IGsmRssiParameters** group) override;
    STDMETHODIMP get_BandFilterParameters(IGsmBandFilterParameters** group) override;
    STDMETHODIMP get_RxCalibrationParameters(IGsmRxCalibrationParameters** group) override;

    // Every group gets the defaults of the band, the Rx group the AFC value that the sequence has at that moment.
    HRESULT SetDefaultValues(LONG band);
    // For the Rx sequence, which reads the set directly: each takes the set's lock itself.
    std::uint32_t GetEnabledTunings() const
    {
        const CReentrantHold serving = Hold(CallLock());
        return m_enabledTunings;
    }
    // Every group's lock, always in one order, so that a band's defaults are written whole and a sequence that reads
    // the groups sees them whole.
    std::array<CReentrantHold, 5> HoldGroups() const;
    void SetAfcInit(CAfcInit afcInit)
    {
        const CReentrantHold serving = Hold(CallLock());
        m_afcInit = std::move(afcInit);
    }

private:
    HRESULT ChangeTunings(const char* name, LONG flag, bool enable);
    template <class Group, class Out>
    HRESULT HandOut(const char* name, const ComPtr<Group>& group, Out** out, int site) const;

    static constexpr std::uint32_t kAlwaysRun = 0x80;
    static constexpr LONG kDefaultTimeout = 15000; // ms

    std::atomic<std::uint32_t> m_enabledTunings = kAlwaysRun;
    CAfcInit m_afcInit = std::make_shared<std::atomic<LONG>>(0);
    LONG m_timeout = kDefaultTimeout;
    ComPtr<CGsmRxSeqRxParameters> m_rx;
    ComPtr<CGsmSnrParameters> m_snr;
    ComPtr<CGsmRssiParameters> m_rssi;
    ComPtr<CGsmBandFilterParameters> m_bandFilter;
    ComPtr<CGsmRxCalibrationParameters> m_rxCalibration;
    CWeakRefSource m_parts{*this};
};
