#include "feature_gsmmultislot/gsmmultislotbursts.h"

#include "kv_common/bands.h"

namespace {

constexpr CSourceUnit kBurstUnit{R"(feature_gsmmultislot\gsmmultislotburst)"};
constexpr CSourceUnit kUnit{R"(feature_gsmmultislot\gsmmultislotbursts)"};

constexpr LONG kLastTimingAdvance = 63;

// Where the default burst of each slot is made: the first slot, the fourth, and every other.
constexpr std::array<int, kDefaultBursts.size()> kDefaultBurstSites = {680, 701, 701, 688, 701, 701, 701, 701};

} // namespace

HRESULT CGsmMultiSlotBursts::Get(const char* getter, LONG* out, const LONG& value) const
{
    return ComGet({"CGsmMultiSlotBursts::", getter}, out, value, GSMRF_E_MULTISLOT_NULL_POINTER);
}

STDMETHODIMP CGsmMultiSlotBurst::get_BurstType(LONG* value)
{
    return ComGet("CGsmMultiSlotBurst::get_BurstType", value, m_burst.type, GSMRF_E_MULTISLOT_NULL_POINTER);
}

STDMETHODIMP CGsmMultiSlotBurst::get_AgcOrPower(LONG* value)
{
    return ComGet("CGsmMultiSlotBurst::get_AgcOrPower", value, m_burst.agcOrPower, GSMRF_E_MULTISLOT_NULL_POINTER);
}

STDMETHODIMP CGsmMultiSlotBursts::get_Band(LONG* value)
{
    return ComCall("CGsmMultiSlotBursts::get_Band", GlobalLog(), [&] {
        if (m_settings.band == CBurstSettings::kNotSet)
            return WithoutErrorInfo(GSMRF_E_MULTISLOT_NO_BAND);
        Verify(value != nullptr, GSMRF_E_MULTISLOT_NULL_POINTER, kUnit.At(160));
        *value = m_settings.band;
        return S_OK;
    });
}

STDMETHODIMP CGsmMultiSlotBursts::get_RxChannel(LONG* value)
{
    return Get("get_RxChannel", value, m_settings.rxChannel);
}

STDMETHODIMP CGsmMultiSlotBursts::get_TxChannel(LONG* value)
{
    return Get("get_TxChannel", value, m_settings.txChannel);
}

STDMETHODIMP CGsmMultiSlotBursts::get_MonitorChannel(LONG* value)
{
    return Get("get_MonitorChannel", value, m_settings.monitorChannel);
}

STDMETHODIMP CGsmMultiSlotBursts::get_AfcDac(LONG* value)
{
    return Get("get_AfcDac", value, m_settings.afcDac);
}

STDMETHODIMP CGsmMultiSlotBursts::get_TxControlDataType(LONG* value)
{
    return Get("get_TxControlDataType", value, m_settings.txControlDataType);
}

STDMETHODIMP CGsmMultiSlotBursts::get_TxTimingAdvance(LONG* value)
{
    return ComCall("CGsmMultiSlotBursts::get_TxTimingAdvance", GlobalLog(), [&] {
        Verify(value != nullptr, GSMRF_E_MULTISLOT_NULL_POINTER, kUnit.At(473));
        if (m_settings.txTimingAdvance == CBurstSettings::kNotSet)
            return WithoutErrorInfo(GSMRF_E_MULTISLOT_TIMING_ADVANCE);
        *value = m_settings.txTimingAdvance;
        return S_OK;
    });
}

STDMETHODIMP CGsmMultiSlotBursts::put_TxTimingAdvance(LONG value)
{
    return ComCall("CGsmMultiSlotBursts::put_TxTimingAdvance", GlobalLog(), [&] {
        if (value < 0 || value > kLastTimingAdvance)
            return WithoutErrorInfo(GSMRF_E_MULTISLOT_TIMING_ADVANCE);
        m_settings.txTimingAdvance = value;
        return S_OK;
    });
}

STDMETHODIMP CGsmMultiSlotBursts::AddBurst(LONG burstType, LONG agcOrPower)
{
    return ComCall("CGsmMultiSlotBursts::AddBurst", GlobalLog(), [&] {
        Verify(burstType >= 1, GSMRF_E_MULTISLOT_BURST_TYPE, kUnit.At(545));
        Verify(agcOrPower >= 0, GSMRF_E_MULTISLOT_AGC_OR_POWER, kUnit.At(546));
        if (IsFull())
            return SetGsmRfComError(GSMRF_E_MULTISLOT_FULL);
        Append({burstType, agcOrPower}, 555);
        return S_OK;
    });
}

STDMETHODIMP CGsmMultiSlotBursts::ClearBursts()
{
    return ComCall("CGsmMultiSlotBursts::ClearBursts", GlobalLog(), [&] {
        m_items.clear();
        return S_OK;
    });
}

STDMETHODIMP CGsmMultiSlotBursts::SetBandDefaults(LONG band)
{
    return ComCall("CGsmMultiSlotBursts::SetBandDefaults", GlobalLog(), [&] {
        m_settings.band = band; // even one that is refused
        const CBand* known = FindBand(band) != nullptr ? FindBand(band) : FindBand(band, &CBand::edgeCode);
        if (known == nullptr)
            return SetGsmRfComError(GSMRF_E_MULTISLOT_BAND);

        m_settings.rxChannel = m_settings.txChannel = m_settings.monitorChannel = known->midChannel;
        m_settings.afcDac = m_settings.txControlDataType = m_settings.txTimingAdvance = 0;
        if (!IsFull()) {
            m_items.clear();
            for (std::size_t slot = 0; slot < kDefaultBursts.size(); ++slot)
                Append(kDefaultBursts[slot], kDefaultBurstSites[slot]);
        }
        return S_OK;
    });
}

void CGsmMultiSlotBursts::Append(CBurst burst, int site)
{
    ComPtr<CGsmMultiSlotBurst> item;
    CheckHr(CreateInstance(item, burst), kUnit.At(site));
    m_items.push_back(item);
}
