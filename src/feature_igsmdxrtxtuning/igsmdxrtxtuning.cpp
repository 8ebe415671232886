#include "feature_igsmdxrtxtuning/igsmdxrtxtuning.h"

#include "feature_hidden_gsmpermupdate/permanentmemory.h"
#include "feature_igsmdxrtxtuning/dxr_data.h"
#include "feature_igsmdxrtxtuning/dxr_records.h"
#include "feature_igsmdxrtxtuning/safe_arrays.h"
#include "kv_common/bands.h"

#include <wkm_gsm_dsp_test_kpl.h>

using namespace Oxv::Communication;
using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_igsmdxrtxtuning\igsmdxrtxtuning)"};

constexpr DWORD kMeasurementTimeOut = 5000; // ms

// The Dxr engine's own default channels, which differ from the middle of the band in GSM850 only.
LONG DefaultChannel(const CBand& band)
{
    return band.code == kGsm850.code ? kGsm850.midChannel - 1 : band.midChannel;
}

CDxrAdcSettings ReadAdcSettings(const CHeld<IGsmDxrTxTuningParameters>& parameters, LONG band)
{
    CDxrAdcSettings settings{};
    settings.band = band;
    for (std::size_t e = 0; e < settings.entries.size(); ++e)
        settings.entries[e] =
            parameters.Read(&IGsmDxrTxTuningParameters::get_Entry, static_cast<LONG>(e), kUnit.Here());
    settings.channel = parameters.Read(&IGsmDxrTxTuningParameters::get_Channel, kUnit.Here());
    using Getter = HRESULT (STDMETHODCALLTYPE IGsmDxrTxTuningParameters::*)(LONG*);
    constexpr Getter kSettings[] = {
        &IGsmDxrTxTuningParameters::get_Setting1, &IGsmDxrTxTuningParameters::get_Setting2,
        &IGsmDxrTxTuningParameters::get_Setting3, &IGsmDxrTxTuningParameters::get_Setting4,
        &IGsmDxrTxTuningParameters::get_Setting5, &IGsmDxrTxTuningParameters::get_Setting6,
        &IGsmDxrTxTuningParameters::get_Setting7, &IGsmDxrTxTuningParameters::get_Setting8,
        &IGsmDxrTxTuningParameters::get_Setting9,
    };
    for (std::size_t s = 0; s < settings.settings.size(); ++s)
        settings.settings[s] = parameters.Read(kSettings[s], kUnit.Here());
    return settings;
}

CDxrSweep ReadSweep(IGsmDxrAmplPhaseData& given)
{
    const CHeld data(given);
    CDxrSweep sweep;
    const LONG count = data.Read(&IGsmDxrAmplPhaseData::get_Count, kUnit.Here());
    for (LONG k = 1; k <= count; ++k) {
        const auto point = Require<IGsmDxrAmplPhase>([&](auto out) { return data->get_Item(k, out); }, kUnit.Here());
        sweep.controlVoltages.push_back(
            ReadProperty(*point.Get(), &IGsmDxrAmplPhase::get_ControlVoltage, kUnit.Here()));
        sweep.amplitudes.push_back(ReadProperty(*point.Get(), &IGsmDxrAmplPhase::get_Amplitude, kUnit.Here()));
        sweep.phases.push_back(ReadProperty(*point.Get(), &IGsmDxrAmplPhase::get_Phase, kUnit.Here()));
    }
    return sweep;
}

// Taken from the caller's arrays, which have to hold what they are for.
std::vector<double> ReadTargetLevels(const CHeld<IGsmDxrCalculationParameters>& parameters)
{
    SAFEARRAY* levels = nullptr;
    CheckHr(parameters->get_TargetPowerLevels(&levels), kUnit.Here());
    const SafeArrayPtr owner(levels);
    auto values = ReadDoubles(levels);
    Verify(values.has_value(), GSMRF_E_DXR_TARGET_LEVELS, kUnit.Here());
    return std::move(*values);
}

std::vector<std::int32_t> ReadReadings(IGsmDxrTxAdcValues& given, LONG paMode)
{
    const CHeld readings(given);
    SAFEARRAY* values = nullptr;
    CheckHr(readings->get_Values(paMode, &values), kUnit.Here());
    const SafeArrayPtr owner(values);
    auto list = ReadLongs(values);
    Verify(list.has_value(), E_INVALIDARG, kUnit.Here());
    return std::move(*list);
}

// GetAmAmTable, SetAmAmTable and their AM/PM twins.
using TableAccess = HRESULT (STDMETHODCALLTYPE IGsmDxrTxTuningResults::*)(LONG, LONG, SAFEARRAY**);

void StoreTable(const CHeld<IGsmDxrTxTuningResults>& results, TableAccess setter, LONG position, LONG paMode,
                const std::vector<std::int32_t>& codes)
{
    const SafeArrayPtr array = NewArray(std::span<const std::int32_t>(codes));
    SAFEARRAY* passed = array.get();
    CheckHr(CallOut([&] { return ((*results).*setter)(position, paMode, &passed); }), kUnit.Here());
}

// Written whole, for a reader on another thread.
void StoreResults(const CHeld<IGsmDxrTxTuningResults>& results, LONG position, const CDxrCalculationInput& input,
                  const CDxrTables& tables, IGsmDxrPowerLevels* levels)
{
    StoreTable(results, &IGsmDxrTxTuningResults::SetAmAmTable, position, input.paMode, tables.amAm);
    StoreTable(results, &IGsmDxrTxTuningResults::SetAmPmTable, position, input.paMode, tables.amPm);
    CheckHr(results->SetPowerLevels(position, input.paMode, levels), kUnit.Here());
    CheckHr(results->SetPaModeSwitchLevel(position, input.switchLevel), kUnit.Here());
}

// A key without a table answers E_FAIL.
CDxrTableSet ReadTables(const CHeld<IGsmDxrTxTuningResults>& results, TableAccess getter)
{
    CDxrTableSet tables;
    for (LONG position = 0; position < static_cast<LONG>(kDxrPositions); ++position) {
        for (LONG paMode = 0; paMode < static_cast<LONG>(kDxrPaModes); ++paMode) {
            SAFEARRAY* table = nullptr;
            const HRESULT hr = CallOut([&] { return ((*results).*getter)(position, paMode, &table); });
            const SafeArrayPtr owner(SUCCEEDED(hr) ? table : nullptr);
            if (hr == E_FAIL)
                continue;
            CheckHr(hr, kUnit.Here());
            auto codes = ReadLongs(table);
            Verify(codes.has_value(), E_INVALIDARG, kUnit.Here());
            tables[position][paMode] = std::move(*codes);
        }
    }
    return tables;
}

std::vector<CDxrPowerLevel> ReadPowerLevels(const CHeld<IGsmDxrTxTuningResults>& results, LONG position, LONG paMode)
{
    const auto levels = Require<IGsmDxrPowerLevels>(
        [&](auto out) { return results->GetPowerLevels(position, paMode, out); }, kUnit.Here());
    std::vector<CDxrPowerLevel> list;
    const LONG count = ReadProperty(*levels.Get(), &IGsmDxrPowerLevels::get_Count, kUnit.Here());
    for (LONG k = 1; k <= count; ++k) {
        const auto item = Require<IGsmDxrPowerLevel>([&](auto out) { return levels->get_Item(k, out); }, kUnit.Here());
        IGsmDxrPowerLevel& level = *item.Get();
        list.push_back({ReadProperty(level, &IGsmDxrPowerLevel::get_Ramp, kUnit.Here()),
                        ReadProperty(level, &IGsmDxrPowerLevel::get_AmOffset, kUnit.Here()),
                        ReadProperty(level, &IGsmDxrPowerLevel::get_PaMode, kUnit.Here()),
                        ReadProperty(level, &IGsmDxrPowerLevel::get_Flag, kUnit.Here()),
                        ReadProperty(level, &IGsmDxrPowerLevel::get_Pscale, kUnit.Here())});
    }
    return list;
}

} // namespace

STDMETHODIMP CGsmDxrTxTuning::put_Band(LONG value)
{
    return ComCall(Log(), [&] {
        if (FindBand(value) == nullptr)
            return Error(GSMRF_E_DXR_BAND);
        m_band = value;
        m_isBandSet = true;
        return S_OK;
    });
}

template <class Class, class IOut, class... Arguments>
HRESULT CGsmDxrTxTuning::CreateForBand(IOut** out, const Arguments&... arguments)
{
    return ComCall(Log(), COuts(out), [&] {
        if (!m_isBandSet)
            return Error(GSMRF_E_DXR_NO_BAND);
        Verify(out != nullptr, GSMRF_E_DXR_NULL_POINTER, kUnit.Here());
        CheckHr(CreateInstanceAs<Class>(__uuidof(IOut), reinterpret_cast<void**>(out), arguments...), kUnit.Here());
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrTxTuning::CreateTxTuningParameters(IGsmDxrTxTuningParameters** parameters)
{
    return ComCall(Log(), [&] {
        const CBand* band = FindBand(m_band);
        const LONG channel = band != nullptr ? DefaultChannel(*band) : 0;
        return CreateForBand<CGsmDxrTxTuningParameters>(parameters, m_band, channel);
    });
}

STDMETHODIMP CGsmDxrTxTuning::CreateCalculationParameters(IGsmDxrCalculationParameters** parameters)
{
    return CreateForBand<CGsmDxrCalculationParameters>(parameters);
}

STDMETHODIMP CGsmDxrTxTuning::CreateIqSamples(IGsmDxrIqSamples** samples)
{
    return CreateForBand<CGsmDxrIqSamples>(samples);
}

STDMETHODIMP CGsmDxrTxTuning::CreateAmplPhaseData(IGsmDxrAmplPhaseData** sweep)
{
    return CreateForBand<CGsmDxrAmplPhaseData>(sweep);
}

STDMETHODIMP CGsmDxrTxTuning::CreateTxTuningResults(IGsmDxrTxTuningResults** results)
{
    return CreateForBand<CGsmDxrTxTuningResults>(results, m_band);
}

STDMETHODIMP CGsmDxrTxTuning::CreateCommonTxData(IGsmDxrCommonTxData** data)
{
    return ComCall(Log(), COuts(data), [&] {
        Verify(data != nullptr, GSMRF_E_DXR_NULL_POINTER, kUnit.Here());
        CheckHr(CreateInstanceAs<CGsmDxrCommonTxData>(IID_PPV_ARGS(data)), kUnit.Here());
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrTxTuning::MeasureTxAdcValues(IGsmDxrTxTuningParameters* parameters, IGsmDxrTxAdcValues** readings)
{
    return ComCall(Log(), COuts(readings), [&] {
        Verify(parameters != nullptr, GSMRF_E_DXR_NULL_POINTER, kUnit.Here());
        if (!m_isBandSet)
            return Error(GSMRF_E_DXR_NO_BAND);
        Verify(readings != nullptr, GSMRF_E_DXR_NULL_POINTER, kUnit.Here());
        CDxrAdcSettings settings{};
        {
            // Parameters of ours are read under their lock, so that another thread's changes come wholly before or
            // wholly after.
            const CHeld held(*parameters);
            const LONG band = held.Read(&IGsmDxrTxTuningParameters::get_Band, kUnit.Here());
            if (FindBand(band) == nullptr)
                return Error(GSMRF_E_DXR_BAND);
            settings = ReadAdcSettings(held, band);
        }

        CKplMessage request(Log());
        CheckHr(request.SetHeaderByte(Frame::kResource, Oxv::ServerApi::GsmDspTest::kResource), kUnit.Here());
        CheckHr(request.SetHeaderByte(Frame::kMessageId, kDxrAdcRequestId), kUnit.Here());
        for (const std::uint8_t byte : DxrAdcPayload(settings))
            request.AppendByte(byte);
        CKplMessage reply(Log());
        CheckHr(reply.SetHeaderByte(Frame::kResource, Oxv::ServerApi::GsmDspTest::kResource), kUnit.Here());
        CheckHr(reply.SetHeaderByte(Frame::kMessageId, kDxrAdcReplyId), kUnit.Here());

        const auto stream = GetDefaultStream();
        CheckHr(stream->SetTimeOut(ETimeOut::Receive, kMeasurementTimeOut), kUnit.Here());
        CheckHr(stream->MsgIO(request, reply), kUnit.At(376));
        CheckHr(CheckServiceNotAuthenticated(reply), kUnit.At(378));

        CDxrAdcReply measured = ParseDxrAdcReply(reply.GetReceived());
        switch (measured.fault) {
        case EDxrAdcFault::None:
            break;
        case EDxrAdcFault::Truncated:
            return WithoutErrorInfo(E_FAIL);
        case EDxrAdcFault::WrongMessage:
            return Error(E_FAIL);
        case EDxrAdcFault::Refused:
            return Error(GSMRF_E_DXR_MEASUREMENT);
        case EDxrAdcFault::Layout:
            return Error(GSMRF_E_DXR_READINGS_LAYOUT);
        }
        return CreateInstanceAs<CGsmDxrTxAdcValues>(IID_PPV_ARGS(readings), std::move(measured.readings));
    });
}

STDMETHODIMP CGsmDxrTxTuning::Calculate(LONG position, IGsmDxrAmplPhaseData* sweep, IGsmDxrTxAdcValues* readings,
                                        IGsmDxrCalculationParameters* parameters, IGsmDxrTxTuningResults* results)
{
    return ComCall("CGsmDxrTxTuning::Calculate", Log(), [&] {
        if (!m_isBandSet)
            return Error(GSMRF_E_DXR_NO_BAND);
        Verify(sweep != nullptr && readings != nullptr && parameters != nullptr && results != nullptr,
               GSMRF_E_DXR_NULL_POINTER, kUnit.Here());

        CDxrCalculationInput input{};
        input.sweep = ReadSweep(*sweep);
        const std::size_t points = input.sweep.controlVoltages.size();
        if (points > kDxrMostSweepPoints)
            return Error(GSMRF_E_DXR_SWEEP_POINTS, {points});
        {
            const CHeld held(*parameters);
            input.paMode = held.Read(&IGsmDxrCalculationParameters::get_PaMode, kUnit.Here());
            input.switchLevel = held.Read(&IGsmDxrCalculationParameters::get_PaModeSwitchLevel, kUnit.Here());
            input.feedbackScale = held.Read(&IGsmDxrCalculationParameters::get_FeedbackScale, kUnit.Here());
            input.targetLevels = ReadTargetLevels(held);
        }
        input.readings = ReadReadings(*readings, input.paMode);
        input.band = m_band;
        const auto calculated = CalculateDxrTables(input, Log());
        Verify(calculated.has_value(), E_INVALIDARG, kUnit.Here());
        const CDxrTables& tables = *calculated;

        // A new calculation for the same position and PA mode replaces every result of the last one.
        ComPtr<CGsmDxrPowerLevels> levels;
        CheckHr(CreateInstance(levels), kUnit.Here());
        for (const CDxrPowerLevel& level : tables.powerLevels)
            levels->Append(level);
        StoreResults(CHeld(*results), position, input, tables, levels.Get());
        return S_OK;
    });
}

STDMETHODIMP CGsmDxrTxTuning::WriteTuningTables(IGsmDxrTxTuningResults* results)
{
    return ComCall(Log(), [&] {
        Verify(results != nullptr, GSMRF_E_DXR_NULL_POINTER, kUnit.Here());
        // Everything is read and checked before the first record is written, under the results' lock where they are
        // ours, so that another thread's changes come wholly before or wholly after.
        const CDxrBandRecords* records = nullptr;
        CDxrLevelSet levels;
        CDxrTableSet amAm;
        CDxrTableSet amPm;
        {
            const CHeld held(*results);
            records = FindDxrBandRecords(held.Read(&IGsmDxrTxTuningResults::get_Band, kUnit.Here()));
            if (records == nullptr)
                return Error(GSMRF_E_DXR_BAND);
            for (LONG position = 0; position < static_cast<LONG>(kDxrPositions); ++position) {
                for (LONG paMode = 0; paMode < static_cast<LONG>(kDxrPaModes); ++paMode)
                    levels[position][paMode] = ReadPowerLevels(held, position, paMode);
            }
            amAm = ReadTables(held, &IGsmDxrTxTuningResults::GetAmAmTable);
            amPm = ReadTables(held, &IGsmDxrTxTuningResults::GetAmPmTable);
        }
        Verify(FitsDxrTableRecord(amAm) && FitsDxrTableRecord(amPm) && FitsDxrPowerLevelRecord(levels), E_INVALIDARG,
               kUnit.Here());
        // A record that cannot be written fails the call as a whole.
        const auto unwritten = [&](const Oxv::CHrException&) { return Error(E_FAIL); };
        const auto write = [&] {
            WriteRecord(records->amAm, PackDxrTableRecord(amAm, "AMAM", Log()));
            WriteRecord(records->amPm, PackDxrTableRecord(amPm, "AMPM", Log()));
            WriteRecord(records->powerLevels, PackDxrPowerLevelRecord(levels, Log()));
            return S_OK;
        };
        return AnswerFailure(write, unwritten);
    });
}

STDMETHODIMP CGsmDxrTxTuning::WriteCommonTxData(IGsmDxrCommonTxData* data)
{
    return ComCall(Log(), [&] {
        Verify(data != nullptr, GSMRF_E_DXR_NULL_POINTER, kUnit.Here());
        CDxrCommonTxData common{};
        {
            const CHeld held(*data);
            for (std::size_t key = 0; key < common.words.size(); ++key)
                common.words[key] = held.Read(&IGsmDxrCommonTxData::GetWord, static_cast<LONG>(key), kUnit.Here());
            common.bytes = {held.Read(&IGsmDxrCommonTxData::get_Byte1, kUnit.Here()),
                            held.Read(&IGsmDxrCommonTxData::get_Byte2, kUnit.Here()),
                            held.Read(&IGsmDxrCommonTxData::get_Byte3, kUnit.Here())};
        }
        // A record that cannot be written fails the call as a whole.
        const auto unwritten = [&](const Oxv::CHrException&) { return Error(E_FAIL); };
        const auto write = [&] {
            WriteRecord(kDxrCommonTxRecord, PackDxrCommonTxRecord(common));
            return S_OK;
        };
        return AnswerFailure(write, unwritten);
    });
}

void CGsmDxrTxTuning::WriteRecord(std::uint32_t index, const Bytes& content)
{
    const CRecordsLock::CHeld held(GetRecords(), kUnit.Here());
    CPermanentMemory memory(*this, Log(), held);
    memory.SetGroupID(kDxrRecordGroup);
    memory.SetIndex(index);
    memory.SetOffset(0);
    memory.WriteRecord(content);
}

STDMETHODIMP CGsmDxrTxTuning::ReloadTuningValues()
{
    return ComCall(Log(), [&] {
        m_isBandSet = false;
        // The DSP that cannot be told to read its values again fails the call as a whole.
        const auto unreloaded = [&](const Oxv::CHrException&) { return Error(E_FAIL); };
        const auto reload = [&] {
            CTestTuningValsRead request;
            request.SetBand(m_band);
            CTestTuningValsReadResp reply;
            CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.At(246));
            return S_OK;
        };
        return AnswerFailure(reload, unreloaded);
    });
}
