#include "feature_igsmdxrtxtuning/dxr_data.h"

namespace {

constexpr CSourceUnit kUnit{R"(feature_igsmdxrtxtuning\dxr_data)"};

// What is stored under `key`; a key that holds nothing is E_FAIL without a description.
template <class Map>
HRESULT TellStored(const Map& stored, LONG key, LONG* value)
{
    if (value == nullptr)
        return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
    const auto found = stored.find(key);
    if (found == stored.end())
        return WithoutErrorInfo(E_FAIL);
    *value = found->second;
    return S_OK;
}

} // namespace

STDMETHODIMP CGsmDxrAmplPhaseData::Add(double controlVoltage, double amplitude, double phase)
{
    return ComCall(GlobalLog(), [&] {
        ComPtr<CGsmDxrAmplPhase> point;
        CheckHr(CreateInstance(point, controlVoltage, amplitude, phase), kUnit.Here());
        m_items.push_back(point);
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrCalculationParameters::put_TargetPowerLevels(SAFEARRAY** value)
{
    return PutDoubles(value, m_targetLevels, GSMRF_E_DXR_TARGET_LEVELS);
}

STDMETHODIMP CGsmDxrCalculationParameters::get_TargetPowerLevels(SAFEARRAY** value)
{
    return GetArray(value, m_targetLevels);
}

STDMETHODIMP CGsmDxrIqSamples::put_ISamples(SAFEARRAY** value)
{
    return PutDoubles(value, m_i, GSMRF_E_DXR_IQ_SAMPLES);
}

STDMETHODIMP CGsmDxrIqSamples::get_ISamples(SAFEARRAY** value)
{
    return GetArray(value, m_i);
}

STDMETHODIMP CGsmDxrIqSamples::put_QSamples(SAFEARRAY** value)
{
    return PutDoubles(value, m_q, GSMRF_E_DXR_IQ_SAMPLES);
}

STDMETHODIMP CGsmDxrIqSamples::get_QSamples(SAFEARRAY** value)
{
    return GetArray(value, m_q);
}

STDMETHODIMP CGsmDxrTxAdcValues::get_Values(LONG paMode, SAFEARRAY** readings)
{
    return ComCall(GlobalLog(), [&] {
        if (readings == nullptr)
            return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
        *readings = nullptr;
        if (paMode != 0 && paMode != 1)
            return SetGsmRfComError(GSMRF_E_DXR_PA_MODE);
        const auto& list = paMode == 0 ? m_readings.low : m_readings.high;
        if (list.empty())
            return SetGsmRfComError(GSMRF_E_DXR_NO_READINGS);
        return GetArray(readings, list);
    });
}

STDMETHODIMP CGsmDxrTxTuningParameters::put_Entry(LONG index, LONG value)
{
    return ComCall(GlobalLog(), [&] {
        if (index < 0 || index >= std::ssize(m_entries))
            return SetGsmRfComError(E_INVALIDARG);
        m_entries[index] = value;
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrTxTuningParameters::get_Entry(LONG index, LONG* value)
{
    return ComCall(GlobalLog(), [&] {
        if (value == nullptr)
            return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
        if (index < 0 || index >= std::ssize(m_entries))
            return SetGsmRfComError(E_INVALIDARG);
        *value = m_entries[index];
        return S_OK;
    });
}

HRESULT CGsmDxrTxTuningParameters::GetSetting(std::size_t setting, LONG* value) const
{
    return ComGet(value, m_settings[setting], kNullOut);
}

HRESULT CGsmDxrTxTuningParameters::PutSetting(std::size_t setting, LONG value)
{
    return ComPut(m_settings[setting], value);
}

STDMETHODIMP CGsmDxrPowerLevels::Add(LONG ramp, LONG amOffset, LONG paMode, LONG flag, LONG pscale)
{
    return ComCall(GlobalLog(), [&] {
        Append({ramp, amOffset, paMode, flag, pscale});
        return S_OK;
    });
}

void CGsmDxrPowerLevels::Append(const CDxrPowerLevel& level)
{
    ComPtr<CGsmDxrPowerLevel> item;
    CheckHr(CreateInstance(item, level), kUnit.Here());
    m_items.push_back(item);
}

STDMETHODIMP CGsmDxrTxTuningResults::GetAmAmTable(LONG position, LONG paMode, SAFEARRAY** table)
{
    return GetTable(m_amAm, {position, paMode}, table);
}

STDMETHODIMP CGsmDxrTxTuningResults::SetAmAmTable(LONG position, LONG paMode, SAFEARRAY** table)
{
    return SetTable(m_amAm, {position, paMode}, table);
}

STDMETHODIMP CGsmDxrTxTuningResults::GetAmPmTable(LONG position, LONG paMode, SAFEARRAY** table)
{
    return GetTable(m_amPm, {position, paMode}, table);
}

STDMETHODIMP CGsmDxrTxTuningResults::SetAmPmTable(LONG position, LONG paMode, SAFEARRAY** table)
{
    return SetTable(m_amPm, {position, paMode}, table);
}

HRESULT CGsmDxrTxTuningResults::GetTable(const Tables& tables, Key key, SAFEARRAY** table) const
{
    return ComCall(GlobalLog(), [&] {
        if (table == nullptr)
            return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
        *table = nullptr;
        const auto found = tables.find(key);
        if (found == tables.end())
            return WithoutErrorInfo(E_FAIL);
        return GetArray(table, found->second);
    });
}

HRESULT CGsmDxrTxTuningResults::SetTable(Tables& tables, Key key, SAFEARRAY** table)
{
    return ComCall(GlobalLog(), [&] {
        if (table == nullptr)
            return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
        auto codes = ReadLongs(*table);
        if (!codes)
            return SetGsmRfComError(E_FAIL);
        tables[key] = std::move(*codes);
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrTxTuningResults::GetPowerLevels(LONG position, LONG paMode, IGsmDxrPowerLevels** levels)
{
    return ComCall(GlobalLog(), COuts(levels), [&] {
        if (levels == nullptr)
            return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
        ComPtr<IGsmDxrPowerLevels>& stored = m_powerLevels[{position, paMode}];
        if (!stored) {
            ComPtr<CGsmDxrPowerLevels> created;
            CheckHr(CreateInstance(created), kUnit.Here());
            stored = created;
        }
        return stored->QueryInterface(IID_PPV_ARGS(levels));
    });
}

STDMETHODIMP CGsmDxrTxTuningResults::SetPowerLevels(LONG position, LONG paMode, IGsmDxrPowerLevels* levels)
{
    return ComCall(GlobalLog(), [&] {
        if (levels == nullptr)
            return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
        m_powerLevels[{position, paMode}] = levels;
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrTxTuningResults::SetPaModeSwitchLevel(LONG position, LONG level)
{
    return ComCall(GlobalLog(), [&] {
        m_switchLevels[position] = level;
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrTxTuningResults::GetPaModeSwitchLevel(LONG position, LONG* level)
{
    return ComCall(GlobalLog(), [&] { return TellStored(m_switchLevels, position, level); });
}

STDMETHODIMP CGsmDxrCommonTxData::GetWord(LONG key, LONG* value)
{
    return ComCall(GlobalLog(), [&] { return TellStored(m_words, key, value); });
}

STDMETHODIMP CGsmDxrCommonTxData::SetWord(LONG key, LONG value)
{
    return ComCall(GlobalLog(), [&] {
        m_words[key] = value;
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrCommonTxData::put_Byte3(LONG value)
{
    return ComPut(m_bytes[2], value);
}
