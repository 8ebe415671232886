#include "feature_gsmtxpowerleveltuning/gsmtxsequence.h"

#include <cmath>

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmtxpowerleveltuning\gsmtxsequence)"};
constexpr CSourceUnit kBurstUnit{R"(feature_gsmtxpowerleveltuning\gsmtxburst)"};

// Base levels lie below 1. The highest that is taken is a little below 1023/1024.
constexpr double kHighestBaseLevel = 0.999023;

bool IsSet(LONG value)
{
    return value >= 0;
}

bool IsSet(double baseLevel)
{
    return baseLevel >= 0.0 && baseLevel <= kHighestBaseLevel;
}

void Note(const CTxSetting& setting, LONG value)
{
    if (IsLogged(ELogLevel::Trace))
        GlobalLog().Write(ELogLevel::Trace, CDLogTextRecord(setting.note).AppendValue(setting.tag, value));
}

void Note(const CTxSetting& setting, double value)
{
    if (IsLogged(ELogLevel::Trace))
        GlobalLog().Write(ELogLevel::Trace, CDLogTextRecord(setting.note).AppendDouble(value));
}

} // namespace

HRESULT CGsmTxBurst::Get(const char* getter, LONG* out, const LONG& value, HRESULT ifNotSet, int site) const
{
    return ComCall({"CGsmTxBurst::", getter}, GlobalLog(), [&] {
        Verify(out != nullptr, GSMRF_E_TX_NULL_POINTER, kBurstUnit.At(site));
        if (value == -1)
            return WithoutErrorInfo(ifNotSet);
        *out = value;
        return S_OK;
    });
}

template <class T>
HRESULT CGsmTxSequence::GetSetting(const CTxSetting& setting, T* out, const T& value) const
{
    return ComCall({"CGsmTxSequence::get_", setting.name}, GlobalLog(), [&] {
        Verify(out != nullptr, GSMRF_E_TX_NULL_POINTER, kUnit.At(setting.getSite));
        if (!IsSet(value))
            return WithoutErrorInfo(setting.ifNotSet);
        *out = value;
        return S_OK;
    });
}

template HRESULT CGsmTxSequence::GetSetting(const CTxSetting&, LONG*, const LONG&) const;
template HRESULT CGsmTxSequence::GetSetting(const CTxSetting&, double*, const double&) const;

HRESULT CGsmTxSequence::PutSetting(const CTxSetting& setting, LONG& field, LONG value)
{
    return ComCall({"CGsmTxSequence::put_", setting.name}, GlobalLog(), [&] {
        Verify(value >= 0, setting.ifNotSet, kUnit.At(setting.putSite));
        Note(setting, value);
        field = value;
        return S_OK;
    });
}

void CGsmTxBurst::InitValues(const CTxBurstValues& values)
{
    const CDLogFunctionTrace trace("CGsmTxBurst::InitValues", GlobalLog());
    m_values = values;
}

STDMETHODIMP CGsmTxBurst::get_ChannelNumber(LONG* value)
{
    return Get("get_ChannelNumber", value, m_values.channel, GSMRF_E_TXSEQ_CHANNEL, 161);
}

STDMETHODIMP CGsmTxBurst::get_LevelData(double* value)
{
    return ComCall("CGsmTxBurst::get_LevelData", GlobalLog(), [&] {
        Verify(value != nullptr, GSMRF_E_TX_NULL_POINTER, kBurstUnit.At(202));
        if (m_values.level == -1.0)
            return WithoutErrorInfo(GSMRF_E_TXSEQ_LEVEL);
        *value = m_values.level;
        return S_OK;
    });
}

STDMETHODIMP CGsmTxBurst::get_TxPowerClass(LONG* value)
{
    return Get("get_TxPowerClass", value, m_values.txPowerClass, GSMRF_E_TXSEQ_POWER_CLASS, 243);
}

STDMETHODIMP CGsmTxBurst::get_PaMode(LONG* value)
{
    return Get("get_PaMode", value, m_values.paMode, GSMRF_E_TXSEQ_PA_MODE, 284);
}

// The bursts' levels were given for the selection that they were added under.
STDMETHODIMP CGsmTxSequence::put_Selection(LONG value)
{
    return ComCall([&] {
        if (value != m_selection && !m_items.empty()) {
            const CDLogFunctionTrace trace("CGsmTxSequence::put_Selection", GlobalLog());
            return WithoutErrorInfo(GSMRF_E_TXSEQ_SELECTION_FIXED);
        }
        return PutSetting(kTxSelection, m_selection, value);
    });
}

STDMETHODIMP CGsmTxSequence::put_BaseLevel(double value)
{
    return ComCall("CGsmTxSequence::put_BaseLevel", GlobalLog(), [&] {
        Verify(value >= 0.0 && std::isfinite(value), GSMRF_E_TXSEQ_LEVEL, kUnit.At(kTxBaseLevel.putSite));
        Note(kTxBaseLevel, value);
        if (value > kHighestBaseLevel)
            return WithoutErrorInfo(GSMRF_E_TXSEQ_LEVEL);
        m_baseLevel = value;
        return S_OK;
    });
}

STDMETHODIMP CGsmTxSequence::Add(LONG channel, double level, LONG txPowerClass, LONG paMode)
{
    return ComCall("CGsmTxSequence::Add", GlobalLog(), [&] {
        Verify(channel >= 0, GSMRF_E_TXSEQ_CHANNEL, kUnit.At(744));
        Verify(level >= 0.0 && std::isfinite(level), GSMRF_E_TXSEQ_LEVEL, kUnit.At(745));
        Verify(paMode >= 0, GSMRF_E_TXSEQ_PA_MODE, kUnit.At(746));
        Verify(txPowerClass >= 0, GSMRF_E_TXSEQ_POWER_CLASS, kUnit.At(747));

        ComPtr<CGsmTxBurst> burst;
        CheckHr(CreateInstance(burst), kUnit.At(751));
        burst->InitValues({channel, level, txPowerClass, paMode});
        m_items.push_back(burst);
        return S_OK;
    });
}

STDMETHODIMP CGsmTxSequence::Clear()
{
    return ComCall("CGsmTxSequence::Clear", GlobalLog(), [&] {
        m_items.clear();
        return S_OK;
    });
}
