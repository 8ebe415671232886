// The bursts that a station has the phone transmit one after the other, and the settings that they share.
#pragma once

#include "com/collection.h"

// The settings of a burst, which never change once it is made.
struct CTxBurstValues {
    LONG channel;
    double level;
    LONG txPowerClass;
    LONG paMode;
};

class CGsmTxBurst final : public CComObject<IGsmTxBurst> {
public:
    // Once, by the sequence that makes the burst.
    void InitValues(const CTxBurstValues& values);

    STDMETHODIMP get_ChannelNumber(LONG* value) override;
    STDMETHODIMP get_LevelData(double* value) override;
    STDMETHODIMP get_TxPowerClass(LONG* value) override;
    STDMETHODIMP get_PaMode(LONG* value) override;

private:
    HRESULT Get(const char* getter, LONG* out, const LONG& value, HRESULT ifNotSet, int site) const;

    // -1 until set.
    CTxBurstValues m_values{-1, -1.0, -1, -1};
};

// A setting of a sequence: its code when it is not set, and how a new value is logged.
struct CTxSetting {
    const char* name;
    HRESULT ifNotSet; // and for a negative value
    const char* note;
    EValueTag tag;
    int getSite;
    int putSite;
};

inline constexpr CTxSetting kTxBand{"Band", GSMRF_E_TXSEQ_BAND, "New Band: ", EValueTag::Code, 167, 207};
inline constexpr CTxSetting kTxEdge{"Edge", GSMRF_E_TXSEQ_EDGE, "New Edge mode: ", EValueTag::Code, 246, 286};
inline constexpr CTxSetting kTxSelection{
    "Selection", GSMRF_E_TXSEQ_SELECTION, "New Selection mode: ", EValueTag::Code, 326, 374};
inline constexpr CTxSetting kTxBaseLevel{"BaseLevel", GSMRF_E_TXSEQ_LEVEL, "New Base Level: ", EValueTag::Quantity, 414,
                                         457};
inline constexpr CTxSetting kTxRepeatCount{
    "RepeatCount", GSMRF_E_TXSEQ_REPEAT_COUNT, "New Repeat count: ", EValueTag::Quantity, 501, 540};
inline constexpr CTxSetting kTxOnCount{"OnCount", GSMRF_E_TXSEQ_ON_COUNT, "New On count: ", EValueTag::Quantity, 580,
                                       620};
inline constexpr CTxSetting kTxOffTime{"OffTime", GSMRF_E_TXSEQ_OFF_TIME, "New Off Time: ", EValueTag::Quantity, 660,
                                       700};

class CGsmTxSequence final : public CComObject<CCollection<IGsmTxSequence, IGsmTxBurst, CGsmTxBurst>> {
public:
    STDMETHODIMP get_Band(LONG* value) override { return GetSetting(kTxBand, value, m_band); }
    STDMETHODIMP put_Band(LONG value) override { return PutSetting(kTxBand, m_band, value); }
    STDMETHODIMP get_Edge(LONG* value) override { return GetSetting(kTxEdge, value, m_edge); }
    STDMETHODIMP put_Edge(LONG value) override { return PutSetting(kTxEdge, m_edge, value); }
    STDMETHODIMP get_Selection(LONG* value) override { return GetSetting(kTxSelection, value, m_selection); }
    STDMETHODIMP put_Selection(LONG value) override;
    STDMETHODIMP get_BaseLevel(double* value) override { return GetSetting(kTxBaseLevel, value, m_baseLevel); }
    STDMETHODIMP put_BaseLevel(double value) override;
    STDMETHODIMP get_RepeatCount(LONG* value) override { return GetSetting(kTxRepeatCount, value, m_repeatCount); }
    STDMETHODIMP put_RepeatCount(LONG value) override { return PutSetting(kTxRepeatCount, m_repeatCount, value); }
    STDMETHODIMP get_OnCount(LONG* value) override { return GetSetting(kTxOnCount, value, m_onCount); }
    STDMETHODIMP put_OnCount(LONG value) override { return PutSetting(kTxOnCount, m_onCount, value); }
    STDMETHODIMP get_OffTime(LONG* value) override { return GetSetting(kTxOffTime, value, m_offTime); }
    STDMETHODIMP put_OffTime(LONG value) override { return PutSetting(kTxOffTime, m_offTime, value); }

    STDMETHODIMP Add(LONG channel, double level, LONG txPowerClass, LONG paMode) override;
    STDMETHODIMP Clear() override;

private:
    template <class T>
    HRESULT GetSetting(const CTxSetting& setting, T* out, const T& value) const;
    HRESULT PutSetting(const CTxSetting& setting, LONG& field, LONG value);

    // -1 until set; a setter takes no negative value.
    LONG m_band = -1;
    double m_baseLevel = -1.0;
    LONG m_edge = -1;
    LONG m_offTime = -1;
    LONG m_onCount = -1;
    LONG m_repeatCount = -1;
    LONG m_selection = -1;
};
