// The objects in which a host hands the Dxr Tx tuning its settings and sweeps, and gets the readings and tables back.
// A host gets them empty from the feature and fills them; their setters take any value.
#pragma once

#include "com/collection.h"
#include "feature_igsmdxrtxtuning/dxr_adc.h"
#include "feature_igsmdxrtxtuning/dxr_calculation.h"
#include "feature_igsmdxrtxtuning/safe_arrays.h"

#include <map>

// What the data objects share: their getters trace nothing, and a list crosses the boundary as a SAFEARRAY.
template <class... Faces>
class CDxrData : public CComObject<Faces...> {
protected:
    static constexpr HRESULT kNullOut = GSMRF_E_DXR_NULL_POINTER;

    template <class Value>
    HRESULT GetArray(SAFEARRAY** out, const std::vector<Value>& values) const noexcept
    {
        return this->ComCall(GlobalLog(), [&] {
            if (out == nullptr)
                return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
            *out = nullptr; // should there be no memory for the copy
            *out = NewArray(std::span<const Value>(values)).release();
            return S_OK;
        });
    }

    // A list that cannot be read is refused with `unreadable`, and the former one stays.
    HRESULT PutDoubles(SAFEARRAY** array, std::vector<double>& list, HRESULT unreadable) const noexcept
    {
        return this->ComCall(GlobalLog(), [&] {
            if (array == nullptr)
                return SetGsmRfComError(GSMRF_E_DXR_NULL_POINTER);
            auto values = ReadDoubles(*array);
            if (!values)
                return SetGsmRfComError(unreadable);
            list = std::move(*values);
            return S_OK;
        });
    }
};

class CGsmDxrAmplPhase final : public CDxrData<IGsmDxrAmplPhase> {
public:
    CGsmDxrAmplPhase(double controlVoltage, double amplitude, double phase)
        : m_amplitude(amplitude), m_phase(phase), m_controlVoltage(controlVoltage)
    {
    }

    STDMETHODIMP put_Amplitude(double value) override { return ComPut(m_amplitude, value); }
    STDMETHODIMP get_Amplitude(double* value) override { return ComGet(value, m_amplitude, kNullOut); }
    STDMETHODIMP put_Phase(double value) override { return ComPut(m_phase, value); }
    STDMETHODIMP get_Phase(double* value) override { return ComGet(value, m_phase, kNullOut); }
    STDMETHODIMP put_ControlVoltage(double value) override { return ComPut(m_controlVoltage, value); }
    STDMETHODIMP get_ControlVoltage(double* value) override { return ComGet(value, m_controlVoltage, kNullOut); }

private:
    double m_amplitude;
    double m_phase; // radians
    double m_controlVoltage;
};

class CGsmDxrAmplPhaseData final
    : public CComObject<CCollection<IGsmDxrAmplPhaseData, IGsmDxrAmplPhase, CGsmDxrAmplPhase>> {
public:
    STDMETHODIMP Add(double controlVoltage, double amplitude, double phase) override;
};

class CGsmDxrCalculationParameters final : public CDxrData<IGsmDxrCalculationParameters> {
public:
    STDMETHODIMP put_TargetPowerLevels(SAFEARRAY** value) override;
    STDMETHODIMP get_TargetPowerLevels(SAFEARRAY** value) override;
    STDMETHODIMP put_PaMode(LONG value) override { return ComPut(m_paMode, value); }
    STDMETHODIMP get_PaMode(LONG* value) override { return ComGet(value, m_paMode, kNullOut); }
    STDMETHODIMP put_PaModeSwitchLevel(LONG value) override { return ComPut(m_switchLevel, value); }
    STDMETHODIMP get_PaModeSwitchLevel(LONG* value) override { return ComGet(value, m_switchLevel, kNullOut); }
    STDMETHODIMP put_FeedbackScale(double value) override { return ComPut(m_feedbackScale, value); }
    STDMETHODIMP get_FeedbackScale(double* value) override { return ComGet(value, m_feedbackScale, kNullOut); }

private:
    std::vector<double> m_targetLevels; // dBm
    LONG m_paMode = 1;
    LONG m_switchLevel = 14;
    double m_feedbackScale = 0.0;
};

class CGsmDxrIqSamples final : public CDxrData<IGsmDxrIqSamples> {
public:
    STDMETHODIMP put_ISamples(SAFEARRAY** value) override;
    STDMETHODIMP get_ISamples(SAFEARRAY** value) override;
    STDMETHODIMP put_QSamples(SAFEARRAY** value) override;
    STDMETHODIMP get_QSamples(SAFEARRAY** value) override;

private:
    std::vector<double> m_i;
    std::vector<double> m_q;
};

class CGsmDxrTxAdcValues final : public CDxrData<IGsmDxrTxAdcValues> {
public:
    explicit CGsmDxrTxAdcValues(CDxrAdcReadings readings) : m_readings(std::move(readings)) {}

    STDMETHODIMP get_Values(LONG paMode, SAFEARRAY** readings) override;

private:
    const CDxrAdcReadings m_readings;
};

class CGsmDxrTxTuningParameters final : public CDxrData<IGsmDxrTxTuningParameters> {
public:
    CGsmDxrTxTuningParameters(LONG band, LONG channel) : m_band(band), m_channel(channel) {}

    STDMETHODIMP get_Band(LONG* value) override { return ComGet(value, m_band, kNullOut); }
    STDMETHODIMP put_Band(LONG value) override { return ComPut(m_band, value); }
    STDMETHODIMP put_Channel(LONG value) override { return ComPut(m_channel, value); }
    STDMETHODIMP get_Channel(LONG* value) override { return ComGet(value, m_channel, kNullOut); }
    STDMETHODIMP put_Setting1(LONG value) override { return PutSetting(0, value); }
    STDMETHODIMP get_Setting1(LONG* value) override { return GetSetting(0, value); }
    STDMETHODIMP put_Setting2(LONG value) override { return PutSetting(1, value); }
    STDMETHODIMP get_Setting2(LONG* value) override { return GetSetting(1, value); }
    STDMETHODIMP put_Setting3(LONG value) override { return PutSetting(2, value); }
    STDMETHODIMP get_Setting3(LONG* value) override { return GetSetting(2, value); }
    STDMETHODIMP put_Entry(LONG index, LONG value) override;
    STDMETHODIMP get_Entry(LONG index, LONG* value) override;
    STDMETHODIMP get_Setting4(LONG* value) override { return GetSetting(3, value); }
    STDMETHODIMP put_Setting4(LONG value) override { return PutSetting(3, value); }
    STDMETHODIMP get_Setting5(LONG* value) override { return GetSetting(4, value); }
    STDMETHODIMP put_Setting5(LONG value) override { return PutSetting(4, value); }
    STDMETHODIMP get_Setting6(LONG* value) override { return GetSetting(5, value); }
    STDMETHODIMP put_Setting6(LONG value) override { return PutSetting(5, value); }
    STDMETHODIMP get_Setting7(LONG* value) override { return GetSetting(6, value); }
    STDMETHODIMP put_Setting7(LONG value) override { return PutSetting(6, value); }
    STDMETHODIMP get_Setting8(LONG* value) override { return GetSetting(7, value); }
    STDMETHODIMP put_Setting8(LONG value) override { return PutSetting(7, value); }
    STDMETHODIMP get_Setting9(LONG* value) override { return GetSetting(8, value); }
    STDMETHODIMP put_Setting9(LONG value) override { return PutSetting(8, value); }

private:
    HRESULT GetSetting(std::size_t setting, LONG* value) const;
    HRESULT PutSetting(std::size_t setting, LONG value);

    LONG m_band;
    LONG m_channel;
    std::array<LONG, 9> m_settings = {1, 3, 2047, 0, 0, 0, 1, 1, 1}; // Setting1 to Setting9
    std::array<LONG, 24> m_entries = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

class CGsmDxrPowerLevel final : public CDxrData<IGsmDxrPowerLevel> {
public:
    CGsmDxrPowerLevel() = default;
    explicit CGsmDxrPowerLevel(const CDxrPowerLevel& level) : m_level(level) {}

    STDMETHODIMP get_Ramp(LONG* value) override { return ComGet(value, m_level.ramp, kNullOut); }
    STDMETHODIMP put_Ramp(LONG value) override { return ComPut(m_level.ramp, value); }
    STDMETHODIMP get_AmOffset(LONG* value) override { return ComGet(value, m_level.amOffset, kNullOut); }
    STDMETHODIMP put_AmOffset(LONG value) override { return ComPut(m_level.amOffset, value); }
    STDMETHODIMP get_PaMode(LONG* value) override { return ComGet(value, m_level.paMode, kNullOut); }
    STDMETHODIMP put_PaMode(LONG value) override { return ComPut(m_level.paMode, value); }
    STDMETHODIMP get_Flag(LONG* value) override { return ComGet(value, m_level.flag, kNullOut); }
    STDMETHODIMP put_Flag(LONG value) override { return ComPut(m_level.flag, value); }
    STDMETHODIMP get_Pscale(LONG* value) override { return ComGet(value, m_level.pscale, kNullOut); }
    STDMETHODIMP put_Pscale(LONG value) override { return ComPut(m_level.pscale, value); }

private:
    CDxrPowerLevel m_level{0, 0, 1, 0, 0};
};

class CGsmDxrPowerLevels final
    : public CComObject<CCollection<IGsmDxrPowerLevels, IGsmDxrPowerLevel, CGsmDxrPowerLevel>> {
public:
    STDMETHODIMP Add(LONG ramp, LONG amOffset, LONG paMode, LONG flag, LONG pscale) override;

    void Append(const CDxrPowerLevel& level);
};

class CGsmDxrTxTuningResults final : public CDxrData<IGsmDxrTxTuningResults> {
public:
    explicit CGsmDxrTxTuningResults(LONG band = 0) : m_band(band) {}

    STDMETHODIMP get_Band(LONG* value) override { return ComGet(value, m_band, kNullOut); }
    STDMETHODIMP put_Band(LONG value) override { return ComPut(m_band, value); }
    STDMETHODIMP GetAmAmTable(LONG position, LONG paMode, SAFEARRAY** table) override;
    STDMETHODIMP SetAmAmTable(LONG position, LONG paMode, SAFEARRAY** table) override;
    STDMETHODIMP GetAmPmTable(LONG position, LONG paMode, SAFEARRAY** table) override;
    STDMETHODIMP SetAmPmTable(LONG position, LONG paMode, SAFEARRAY** table) override;
    STDMETHODIMP GetPowerLevels(LONG position, LONG paMode, IGsmDxrPowerLevels** levels) override;
    STDMETHODIMP SetPowerLevels(LONG position, LONG paMode, IGsmDxrPowerLevels* levels) override;
    STDMETHODIMP SetPaModeSwitchLevel(LONG position, LONG level) override;
    STDMETHODIMP GetPaModeSwitchLevel(LONG position, LONG* level) override;

private:
    using Key = std::pair<LONG, LONG>; // position, PA mode
    using Tables = std::map<Key, std::vector<std::int32_t>>;

    HRESULT GetTable(const Tables& tables, Key key, SAFEARRAY** table) const;
    HRESULT SetTable(Tables& tables, Key key, SAFEARRAY** table);

    LONG m_band;
    Tables m_amAm;
    Tables m_amPm;
    std::map<Key, ComPtr<IGsmDxrPowerLevels>> m_powerLevels;
    std::map<LONG, LONG> m_switchLevels; // by position
};

class CGsmDxrCommonTxData final : public CDxrData<IGsmDxrCommonTxData> {
public:
    STDMETHODIMP GetWord(LONG key, LONG* value) override;
    STDMETHODIMP SetWord(LONG key, LONG value) override;
    STDMETHODIMP get_Byte1(LONG* value) override { return ComGet(value, m_bytes[0], kNullOut); }
    STDMETHODIMP put_Byte1(LONG value) override { return ComPut(m_bytes[0], value); }
    STDMETHODIMP get_Byte2(LONG* value) override { return ComGet(value, m_bytes[1], kNullOut); }
    STDMETHODIMP put_Byte2(LONG value) override { return ComPut(m_bytes[1], value); }
    STDMETHODIMP get_Byte3(LONG* value) override { return ComGet(value, m_bytes[2], kNullOut); }
    STDMETHODIMP put_Byte3(LONG value) override;

private:
    std::map<LONG, LONG> m_words = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
    std::array<LONG, 3> m_bytes = {0, 0, 0};
};
