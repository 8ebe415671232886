#include "feature_igsmdxrtxtuning/sweep.h"
#include "support/dll.h"
#include "support/safe_array.h"

#include <oleauto.h>

#include <cmath>
#include <cstring>

using namespace testing;
using namespace Simulator;

namespace {

using ByteView = std::span<const std::uint8_t>;

const CLSID kDxrClass = Guid(L"{b2139f01-3fad-4372-8612-cb30f134332c}");

// Readings that the host measured itself, the same in either PA mode.
class CHostReadings final : public CForeign<IGsmDxrTxAdcValues> {
public:
    explicit CHostReadings(const std::vector<std::int32_t>& readings) : m_readings(readings) {}

    STDMETHODIMP get_Values(LONG, SAFEARRAY** values) override
    {
        *values = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(m_readings.size()));
        for (LONG i = 0; i < static_cast<LONG>(m_readings.size()); ++i)
            SafeArrayPutElement(*values, &i, &m_readings[i]);
        return S_OK;
    }

private:
    std::vector<std::int32_t> m_readings;
};

void AddSweep(IGsmDxrAmplPhaseData& sweep, const CRealisticSweep& points = kSweep)
{
    for (std::size_t i = 0; i < points.controlVoltages.size(); ++i)
        EXPECT_HR(sweep.Add(points.controlVoltages[i], points.amplitudes[i], points.phases[i]), S_OK);
}

class DxrTxTuning : public WithRoot {
protected:
    ComPtr<IGsmDxrTxTuning> FromRoot() { return Get(As<IGsmRfProto>(m_root), &IGsmRfProto::get_GsmDxrTxTuning); }

    ComPtr<IGsmDxrTxTuning> Created()
    {
        ComPtr<IClassFactory> factory;
        ComPtr<IGsmDxrTxTuning> tuning;
        EXPECT_HR(m_dll.GetClassObject(kDxrClass, IID_PPV_ARGS(factory.GetAddressOf())), S_OK);
        EXPECT_HR(factory->CreateInstance(nullptr, IID_PPV_ARGS(tuning.GetAddressOf())), S_OK);
        EXPECT_HR(As<ISetSubsystemAccess>(tuning)->SetSubsystemAccess(m_host.Access()), S_OK);
        return tuning;
    }

    ComPtr<IGsmDxrTxTuningResults> Calculated(IGsmDxrTxTuning& tuning, LONG band)
    {
        EXPECT_HR(tuning.put_Band(band), S_OK);
        ComPtr<IGsmDxrTxTuningParameters> parameters;
        ComPtr<IGsmDxrTxAdcValues> readings;
        ComPtr<IGsmDxrAmplPhaseData> sweep;
        ComPtr<IGsmDxrTxTuningResults> results;
        EXPECT_HR(tuning.CreateTxTuningParameters(parameters.GetAddressOf()), S_OK);
        EXPECT_HR(tuning.MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), S_OK);
        EXPECT_HR(tuning.CreateAmplPhaseData(sweep.GetAddressOf()), S_OK);
        AddSweep(*sweep.Get());
        EXPECT_HR(tuning.CreateTxTuningResults(results.GetAddressOf()), S_OK);
        for (LONG position = 0; position < 3; ++position) {
            for (LONG paMode = 0; paMode < 2; ++paMode) {
                ComPtr<IGsmDxrCalculationParameters> calculation = Parameters(tuning, paMode);
                EXPECT_HR(tuning.Calculate(position, sweep.Get(), readings.Get(), calculation.Get(), results.Get()),
                          S_OK);
            }
        }
        return results;
    }

    static ComPtr<IGsmDxrCalculationParameters> Parameters(IGsmDxrTxTuning& tuning, LONG paMode)
    {
        ComPtr<IGsmDxrCalculationParameters> parameters;
        EXPECT_HR(tuning.CreateCalculationParameters(parameters.GetAddressOf()), S_OK);
        std::vector<double> levels;
        for (int j = 0; j < 23; ++j)
            levels.push_back(33 - 2 * j);
        CArray array(VT_R8, levels);
        EXPECT_HR(parameters->put_TargetPowerLevels(&array), S_OK);
        EXPECT_HR(parameters->put_PaMode(paMode), S_OK);
        EXPECT_HR(parameters->put_FeedbackScale(2.5), S_OK);
        return parameters;
    }

    Bytes Stored(std::uint32_t record) { return m_host.Phone().Memory().GetRecords()[{1, record}]; }
};

std::string Words(const std::vector<int>& values)
{
    Bytes bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return ToHex(bytes);
}

TEST_F(DxrTxTuning, StoresTheTablesOfASweepFromTheRootsObjectAndFromOneCreatedDirectly)
{
    const std::string lowPa = Words({0,  0,  0,   0,   0, 185, 180, 165, 144, 119, 92, 65, 40, 19, 4, 0,
                                     17, 69, 201, 965, 0, 0,   0,   0,   0,   0,   0,  0,  0,  0,  0, 0});
    const std::string highPa = Words({0,  0,  0,   0, 0, 122, 130, 124, 110, 90, 68, 46, 25, 8, 1023, 0,
                                      25, 88, 253, 0, 0, 0,   0,   0,   0,   0,  0,  0,  0,  0, 0,    0});
    const std::string phases = Words({113, 113, 112, 112, 111, 110, 109, 107, 106, 104, 102, 100, 97, 93, 90, 87,
                                      84,  80,  76,  71,  67,  62,  56,  51,  45,  40,  33,  27,  21, 13, 6,  0});
    m_host.SetAccessLevel(0);
    for (const auto& tuning : {FromRoot(), Created()}) {
        for (const std::uint32_t record : {10, 14, 6, 17}) // each pass reads only what it wrote itself
            m_host.Phone().Memory().SetRecord({1, record}, {});
        const auto results = Calculated(*tuning.Get(), 0);
        ASSERT_HR(tuning->WriteTuningTables(results.Get()), S_OK);
        ComPtr<IGsmDxrCommonTxData> common;
        ASSERT_HR(tuning->CreateCommonTxData(common.GetAddressOf()), S_OK);
        EXPECT_HR(common->SetWord(7, 0x1234), S_OK);
        EXPECT_HR(common->put_Byte2(0x1AB), S_OK);
        ASSERT_HR(tuning->WriteCommonTxData(common.Get()), S_OK);
        ASSERT_HR(tuning->ReloadTuningValues(), S_OK);

        const Bytes amAm = Stored(10);
        const Bytes amPm = Stored(14);
        const Bytes levels = Stored(6);
        ASSERT_EQ(amAm.size(), 384u);
        ASSERT_EQ(amPm.size(), 384u);
        ASSERT_EQ(levels.size(), 276u);
        for (std::size_t place = 0; place < 6; ++place) {
            EXPECT_EQ(ToHex(ByteView(amAm).subspan(64 * place, 64)), place % 2 == 0 ? lowPa : highPa) << place;
            EXPECT_EQ(ToHex(ByteView(amPm).subspan(64 * place, 64)), phases) << place;
        }
        for (std::size_t position = 0; position < 3; ++position) {
            // The high PA mode's ramps below the switch level, then the low PA mode's with their AM offset.
            const ByteView ramps = ByteView(levels).subspan(92 * position + 46, 46);
            EXPECT_EQ(ToHex(ramps.subspan(0, 2)), "FB 42") << position;
            EXPECT_EQ(ToHex(ramps.subspan(18, 2)), "20 85") << position;
            EXPECT_EQ(ToHex(ramps.subspan(32, 2)), "20 16") << position;
        }
        EXPECT_EQ(ToHex(Stored(17)), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 34 00 00 00 AB 00 00");
        const Lines sent = Sent();
        ASSERT_EQ(sent.size(), 6u);
        EXPECT_THAT(sent[0], StartsWith("F1: 93 00 7F FF FF 00 25 01 03 07 FF 01 00 00 00 01 01"));
        EXPECT_EQ(sent[5], "F1: 1D 00 00");
    }
}

TEST_F(DxrTxTuning, KeepsItsBandUntilTheDspReloads)
{
    const auto tuning = FromRoot();
    EXPECT_EQ(tuning.Get(), FromRoot().Get());
    ComPtr<IGsmDxrAmplPhaseData> sweep;
    ComPtr<IGsmDxrCommonTxData> common;
    EXPECT_HR(tuning->put_Band(3), 0x84060801);
    EXPECT_HR(tuning->put_Band(-1), 0x84060801);
    EXPECT_HR(tuning->CreateAmplPhaseData(sweep.GetAddressOf()), 0x84060802);
    EXPECT_THAT(TakeDescription(), HasSubstr("has not been set"));
    EXPECT_HR(tuning->CreateCommonTxData(common.GetAddressOf()), S_OK);
    EXPECT_HR(tuning->Reserved(0, 0, 0), E_NOTIMPL);

    ComPtr<IGsmDxrTxTuningParameters> parameters;
    const std::pair<LONG, LONG> channels[] = {{0, 37}, {1, 700}, {2, 661}, {6, 189}};
    for (const auto& [band, channel] : channels) {
        ASSERT_HR(tuning->put_Band(band), S_OK);
        ASSERT_HR(tuning->CreateTxTuningParameters(parameters.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(Get(parameters, &IGsmDxrTxTuningParameters::get_Band), band);
        EXPECT_EQ(Get(parameters, &IGsmDxrTxTuningParameters::get_Channel), channel);
    }
    ComPtr<IGsmDxrTxTuningResults> results;
    ASSERT_HR(tuning->CreateTxTuningResults(results.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(results, &IGsmDxrTxTuningResults::get_Band), 6);

    Script({Silence()});
    EXPECT_HR(tuning->ReloadTuningValues(), E_FAIL);
    EXPECT_HR(tuning->CreateTxTuningResults(results.ReleaseAndGetAddressOf()), 0x84060802);
    EXPECT_THAT(Sent(), ElementsAre("F1: 1D 06 00"));
}

TEST_F(DxrTxTuning, MeasuresTheSettingsItIsGiven)
{
    const auto tuning = Created();
    ComPtr<IGsmDxrTxTuningParameters> parameters;
    ComPtr<IGsmDxrTxAdcValues> readings;
    EXPECT_HR(tuning->MeasureTxAdcValues(nullptr, readings.GetAddressOf()), 0x84060800);
    EXPECT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), 0x84060800);
    const auto other = FromRoot();
    ASSERT_HR(other->put_Band(0), S_OK);
    ASSERT_HR(other->CreateTxTuningParameters(parameters.GetAddressOf()), S_OK);
    EXPECT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), 0x84060802);

    ASSERT_HR(tuning->put_Band(1), S_OK);
    ASSERT_HR(tuning->CreateTxTuningParameters(parameters.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_HR(parameters->put_Entry(0, 0), S_OK);
    EXPECT_HR(parameters->put_Entry(22, 2), S_OK);
    EXPECT_HR(parameters->put_Entry(24, 0), E_INVALIDARG);
    EXPECT_HR(parameters->put_Setting3(0x1234), S_OK);
    EXPECT_HR(parameters->put_Setting9(9), S_OK);
    ASSERT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), S_OK);
    EXPECT_THAT(Sent(), ElementsAre("F1: 93 01 3F FF FE 02 BC 01 03 12 34 01 00 00 00 09 01"));

    SAFEARRAY* values = nullptr;
    ASSERT_HR(readings->get_Values(1, &values), S_OK);
    const auto high = TakeArray<LONG>(values);
    EXPECT_THAT(high, SizeIs(32));
    EXPECT_EQ(high.front(), 22);
    EXPECT_HR(readings->get_Values(2, &values), 0x84060808);

    EXPECT_HR(parameters->put_Band(3), S_OK);
    EXPECT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.ReleaseAndGetAddressOf()), 0x84060801);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(DxrTxTuning, RefusesAReplyThatIsNotAMeasurement)
{
    const auto tuning = FromRoot();
    ASSERT_HR(tuning->put_Band(6), S_OK);
    ComPtr<IGsmDxrTxTuningParameters> parameters;
    ASSERT_HR(tuning->CreateTxTuningParameters(parameters.GetAddressOf()), S_OK);

    // A reply too short for what it says comes without a description, as a time-out of the stream does.
    const auto none = Eq("{none}");
    const struct {
        Reply reply;
        std::int64_t failure;
        Matcher<std::string> description;
    } cases[] = {
        {Answer(Hex("C3 00 05 00 00")), 0x84060806, StartsWith("GSM RF: The phone could not measure")},
        {Answer(Hex("C4 00 00 00 00")), E_FAIL, Not(none)},
        {Answer(Hex("C3 00")), E_FAIL, none},
        {Answer(Hex("C3 00 00 00 01 00 08 00 00 00 26")), E_FAIL, none},
        {Refusal(ERefusal::NotAuthenticated), 0x8403002E, StartsWith("Phone message: The phone refused")},
        {Silence(), 0x84009004, none},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(&refused - cases);
        Script({refused.reply});
        ComPtr<IGsmDxrTxAdcValues> readings;
        EXPECT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), refused.failure);
        EXPECT_EQ(readings.Get(), nullptr);
        EXPECT_THAT(TakeDescription(), refused.description);
    }
    Bytes block = Hex("00 08 00 00 00 26 00 00");
    block.resize(41, 0);
    Bytes wrongMarker = Hex("C3 00 00 00 01");
    wrongMarker.insert(wrongMarker.end(), block.begin(), block.end());
    wrongMarker[5 + 5] = 0x25;
    Script({Answer(wrongMarker)});
    ComPtr<IGsmDxrTxAdcValues> readings;
    EXPECT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), 0x84060809);
}

TEST_F(DxrTxTuning, LeavesTheResultsAloneWhenItCannotCalculate)
{
    const auto tuning = FromRoot();
    ComPtr<IGsmDxrAmplPhaseData> sweep;
    ComPtr<IGsmDxrTxTuningResults> results;
    ComPtr<IGsmDxrTxTuningParameters> parameters;
    ComPtr<IGsmDxrTxAdcValues> readings;
    EXPECT_HR(tuning->Calculate(0, nullptr, nullptr, nullptr, nullptr), 0x84060802);
    ASSERT_HR(tuning->put_Band(0), S_OK);
    ASSERT_HR(tuning->CreateAmplPhaseData(sweep.GetAddressOf()), S_OK);
    ASSERT_HR(tuning->CreateTxTuningResults(results.GetAddressOf()), S_OK);
    ASSERT_HR(tuning->CreateTxTuningParameters(parameters.GetAddressOf()), S_OK);
    ASSERT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), S_OK);
    const auto calculation = Parameters(*tuning.Get(), 1);
    EXPECT_HR(tuning->Calculate(0, sweep.Get(), readings.Get(), calculation.Get(), nullptr), 0x84060800);

    for (int i = 0; i < 31; ++i)
        EXPECT_HR(sweep->Add(0.1 * i, i, 0), S_OK);
    EXPECT_HR(tuning->Calculate(0, sweep.Get(), readings.Get(), calculation.Get(), results.Get()), E_INVALIDARG);
    EXPECT_HR(sweep->Add(3.1, NAN, 0), S_OK);
    EXPECT_HR(tuning->Calculate(0, sweep.Get(), readings.Get(), calculation.Get(), results.Get()), E_INVALIDARG);

    // Readings that the measurement did not give are named as such.
    const auto fullSweep = Get(tuning, &IGsmDxrTxTuning::CreateAmplPhaseData);
    AddSweep(*fullSweep.Get());
    Script({Answer(Hex("C3 00 00 00 00"))});
    ComPtr<IGsmDxrTxAdcValues> none;
    ASSERT_HR(tuning->MeasureTxAdcValues(parameters.Get(), none.GetAddressOf()), S_OK);
    EXPECT_HR(tuning->Calculate(0, fullSweep.Get(), none.Get(), calculation.Get(), results.Get()), 0x84060807);
    ASSERT_HR(calculation->put_PaMode(2), S_OK);
    EXPECT_HR(tuning->Calculate(0, fullSweep.Get(), readings.Get(), calculation.Get(), results.Get()), 0x84060808);
    ASSERT_HR(calculation->put_PaMode(1), S_OK);

    // One point too many for the records, though each has its reading.
    const auto longSweep = Get(tuning, &IGsmDxrTxTuning::CreateAmplPhaseData);
    AddSweep(*longSweep.Get());
    EXPECT_HR(longSweep->Add(3.2, 12.5, 0.5), S_OK);
    std::vector<std::int32_t> more = kReadings;
    more.push_back(250);
    CHostReadings enough(more);
    EXPECT_HR(tuning->Calculate(0, longSweep.Get(), &enough, calculation.Get(), results.Get()), 0x8406080A);
    EXPECT_THAT(TakeDescription(), HasSubstr("more points (33) than the 32"));

    SAFEARRAY* table = nullptr;
    EXPECT_HR(results->GetAmAmTable(0, 1, &table), E_FAIL);
    EXPECT_HR(results->GetAmPmTable(0, 1, &table), E_FAIL);
    LONG level = 0;
    EXPECT_HR(results->GetPaModeSwitchLevel(0, &level), E_FAIL);
}

TEST_F(DxrTxTuning, ReplacesTheResultsOfAnEarlierCalculation)
{
    const auto tuning = Created();
    const auto results = Calculated(*tuning.Get(), 1);
    ComPtr<IGsmDxrAmplPhaseData> sweep;
    ASSERT_HR(tuning->CreateAmplPhaseData(sweep.GetAddressOf()), S_OK);
    for (int i = 0; i < 32; ++i)
        EXPECT_HR(sweep->Add(0.1 * i, 0.4 * i, 0), S_OK);
    ComPtr<IGsmDxrTxTuningParameters> parameters;
    ComPtr<IGsmDxrTxAdcValues> readings;
    ASSERT_HR(tuning->CreateTxTuningParameters(parameters.GetAddressOf()), S_OK);
    ASSERT_HR(tuning->MeasureTxAdcValues(parameters.Get(), readings.GetAddressOf()), S_OK);
    const auto calculation = Parameters(*tuning.Get(), 0);
    ASSERT_HR(calculation->put_PaModeSwitchLevel(10), S_OK);
    ASSERT_HR(tuning->Calculate(2, sweep.Get(), readings.Get(), calculation.Get(), results.Get()), S_OK);

    SAFEARRAY* table = nullptr;
    ASSERT_HR(results->GetAmPmTable(2, 0, &table), S_OK);
    EXPECT_THAT(TakeArray<LONG>(table), Each(0)) << "a flat phase";
    ASSERT_HR(results->GetAmPmTable(1, 0, &table), S_OK);
    EXPECT_THAT(TakeArray<LONG>(table), Contains(113)) << "another position keeps its own";
    LONG level = 0;
    EXPECT_HR(results->GetPaModeSwitchLevel(2, &level), S_OK);
    EXPECT_EQ(level, 10);
}

TEST_F(DxrTxTuning, CalculatesWithReadingsOfAHostsOwnThatSpanThirtyTwoBits)
{
    const auto tuning = Created();
    ASSERT_HR(tuning->put_Band(0), S_OK);
    const auto sweep = Get(tuning, &IGsmDxrTxTuning::CreateAmplPhaseData);
    const auto results = Get(tuning, &IGsmDxrTxTuning::CreateTxTuningResults);
    AddSweep(*sweep.Get(), FarBelowItsTargets());
    CHostReadings readings(kSpanningReadings);
    const auto calculation = Parameters(*tuning.Get(), 1);
    ASSERT_HR(calculation->put_FeedbackScale(0.001), S_OK);
    ASSERT_HR(tuning->Calculate(0, sweep.Get(), &readings, calculation.Get(), results.Get()), S_OK);

    // At 0 V the line through the first two readings gives the second, 2^31 - 1, unless their difference wraps. The
    // power scale is then FS * (2^31 - 1) / (0 V - dDacFactor), with dDacFactor 1.7 * (128 / 2047 + 8008 / 65535), at
    // the high PA mode's levels below the switch level and at the top ones.
    std::vector<LONG> expected(23, -6838419);
    std::fill(expected.begin() + 9, expected.begin() + 16, 0);
    ComPtr<IGsmDxrPowerLevels> levels;
    ASSERT_HR(results->GetPowerLevels(0, 1, levels.GetAddressOf()), S_OK);
    std::vector<LONG> scales;
    for (LONG k = 1; k <= Get(levels, &IGsmDxrPowerLevels::get_Count); ++k) {
        ComPtr<IGsmDxrPowerLevel> level;
        ASSERT_HR(levels->get_Item(k, level.GetAddressOf()), S_OK);
        scales.push_back(Get(level, &IGsmDxrPowerLevel::get_Pscale));
    }
    EXPECT_EQ(scales, expected);
}

TEST_F(DxrTxTuning, IsCreatedOnlyOnItsOwn)
{
    ComPtr<IClassFactory> factory;
    void* out = &out;
    ASSERT_HR(m_dll.GetClassObject(kDxrClass, IID_PPV_ARGS(factory.GetAddressOf())), S_OK);
    EXPECT_HR(factory->CreateInstance(m_root.Get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DxrTxTuning, TracesOnlyTheCalculation)
{
    const auto tuning = FromRoot();
    SwitchLogOn();
    ObjectLog();
    JournalLog();
    const auto results = Calculated(*tuning.Get(), 6);
    Get(tuning, &IGsmDxrTxTuning::CreateIqSamples);
    ASSERT_HR(tuning->WriteTuningTables(results.Get()), S_OK);
    ASSERT_HR(tuning->WriteCommonTxData(Get(tuning, &IGsmDxrTxTuning::CreateCommonTxData).Get()), S_OK);
    ASSERT_HR(tuning->ReloadTuningValues(), S_OK);

    // The feature traces into the host's log, and its data objects would into the global one.
    const auto entries = [](const Lines& lines) {
        Lines entered;
        std::ranges::copy_if(lines, std::back_inserter(entered),
                             [](const std::string& line) { return line.starts_with("3 >CGsmDxr"); });
        return entered;
    };
    EXPECT_THAT(entries(ObjectLog()), AllOf(SizeIs(6), Each("3 >CGsmDxrTxTuning::Calculate")));
    EXPECT_THAT(entries(JournalLog()), IsEmpty());
}

TEST_F(DxrTxTuning, WritesZerosForResultsThatWereNeverCalculated)
{
    const auto tuning = FromRoot();
    ASSERT_HR(tuning->put_Band(2), S_OK);
    ComPtr<IGsmDxrTxTuningResults> results;
    ASSERT_HR(tuning->CreateTxTuningResults(results.GetAddressOf()), S_OK);
    ASSERT_HR(tuning->WriteTuningTables(results.Get()), S_OK);
    EXPECT_EQ(Stored(12), Bytes(384, 0));
    EXPECT_EQ(Stored(16), Bytes(384, 0));
    EXPECT_EQ(Stored(8), Bytes(276, 0));
    EXPECT_THAT(m_host.Phone().Memory().GetRecords(), SizeIs(3));
    ComPtr<IGsmDxrPowerLevels> levels;
    ASSERT_HR(results->GetPowerLevels(2, 1, levels.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(levels, &IGsmDxrPowerLevels::get_Count), 0);
}

// Its records go on its own stream, not through the root's permanent memory.
TEST_F(DxrTxTuning, WritesItsRecordsOnceItsRootHasGone)
{
    const auto tuning = FromRoot();
    m_root.Reset();
    ASSERT_HR(tuning->put_Band(2), S_OK);
    EXPECT_HR(tuning->WriteTuningTables(Get(tuning, &IGsmDxrTxTuning::CreateTxTuningResults).Get()), S_OK);
    EXPECT_HR(tuning->WriteCommonTxData(Get(tuning, &IGsmDxrTxTuning::CreateCommonTxData).Get()), S_OK);
    EXPECT_THAT(m_host.Phone().Memory().GetRecords(), SizeIs(4));
}

TEST_F(DxrTxTuning, LogsEachRecordJustBeforeItWritesIt)
{
    const auto tuning = FromRoot();
    ASSERT_HR(tuning->put_Band(2), S_OK);
    const auto results = Get(tuning, &IGsmDxrTxTuning::CreateTxTuningResults);
    ComPtr<IGsmDxrPowerLevels> levels;
    ASSERT_HR(results->GetPowerLevels(1, 0, levels.GetAddressOf()), S_OK);
    ASSERT_HR(levels->Add(300, 0xAB, 0, 0, 0x5C), S_OK);
    SwitchLogOn();
    ASSERT_HR(tuning->WriteTuningTables(results.Get()), S_OK);

    // Each record's own lines, then its write.
    Lines steps;
    for (const std::string& line : ObjectLog()) {
        std::string step = line.starts_with("3 AMAM") ? "AMAM" : line.starts_with("3 AMPM") ? "AMPM" : "";
        if (line.starts_with("3 [") || line.starts_with("3 PLEV"))
            step = "PLEV";
        if (line == "3 >CPermanentMemory<class CGsmDxrTxTuning>::WriteRecord")
            step = "write";
        if (!step.empty() && (steps.empty() || steps.back() != step))
            steps.push_back(step);
    }
    EXPECT_THAT(steps, ElementsAre("AMAM", "write", "AMPM", "write", "PLEV", "write"));
}

TEST_F(DxrTxTuning, WritesNothingThatHasNoPlace)
{
    const auto tuning = Created();
    ASSERT_HR(tuning->put_Band(0), S_OK);
    ComPtr<IGsmDxrTxTuningResults> results;
    ASSERT_HR(tuning->CreateTxTuningResults(results.GetAddressOf()), S_OK);
    EXPECT_HR(tuning->WriteTuningTables(nullptr), 0x84060800);
    EXPECT_HR(tuning->WriteCommonTxData(nullptr), 0x84060800);

    ASSERT_HR(results->put_Band(3), S_OK);
    EXPECT_HR(tuning->WriteTuningTables(results.Get()), 0x84060801);
    ASSERT_HR(results->put_Band(0), S_OK);
    ComPtr<IGsmDxrPowerLevels> levels;
    ASSERT_HR(results->GetPowerLevels(1, 0, levels.GetAddressOf()), S_OK);
    for (int k = 0; k < 24; ++k)
        EXPECT_HR(levels->Add(1, 0, 0, 0, 0), S_OK);
    EXPECT_HR(tuning->WriteTuningTables(results.Get()), E_INVALIDARG);
    levels.Reset();
    ASSERT_HR(tuning->CreateTxTuningResults(results.ReleaseAndGetAddressOf()), S_OK);
    CArray longTable(VT_I4, std::vector<LONG>(33, 0));
    ASSERT_HR(results->SetAmPmTable(2, 1, &longTable), S_OK);
    EXPECT_HR(tuning->WriteTuningTables(results.Get()), E_INVALIDARG);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(DxrTxTuning, KeepsTheRecordsWrittenBeforeOneFails)
{
    const auto tuning = FromRoot();
    ASSERT_HR(tuning->put_Band(6), S_OK);
    ComPtr<IGsmDxrTxTuningResults> results;
    ComPtr<IGsmDxrCommonTxData> common;
    ASSERT_HR(tuning->CreateTxTuningResults(results.GetAddressOf()), S_OK);
    ASSERT_HR(tuning->CreateCommonTxData(common.GetAddressOf()), S_OK);

    Script({AsUsual(), MemoryStatus(19)});
    EXPECT_HR(tuning->WriteTuningTables(results.Get()), E_FAIL);
    EXPECT_THAT(Sent(), SizeIs(2));
    const auto records = m_host.Phone().Memory().GetRecords();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(records.contains({1, 9}));

    Script({Silence()});
    EXPECT_HR(tuning->WriteCommonTxData(common.Get()), E_FAIL);
    EXPECT_FALSE(m_host.Phone().Memory().GetRecords().contains({1, 17}));
}

class DxrData : public DxrTxTuning {
protected:
    DxrData() { EXPECT_HR(m_tuning->put_Band(0), S_OK); }

    template <class Interface>
    ComPtr<Interface> Create(HRESULT (STDMETHODCALLTYPE IGsmDxrTxTuning::*factory)(Interface**))
    {
        return Get(m_tuning, factory);
    }

    ComPtr<IGsmDxrTxTuning> m_tuning = Created();
};

TEST_F(DxrData, StartsWithItsDefaults)
{
    const auto parameters = Create(&IGsmDxrTxTuning::CreateTxTuningParameters);
    using P = IGsmDxrTxTuningParameters;
    const std::pair<HRESULT (STDMETHODCALLTYPE P::*)(LONG*), LONG> settings[] = {
        {&P::get_Setting1, 1}, {&P::get_Setting2, 3}, {&P::get_Setting3, 2047},
        {&P::get_Setting4, 0}, {&P::get_Setting5, 0}, {&P::get_Setting6, 0},
        {&P::get_Setting7, 1}, {&P::get_Setting8, 1}, {&P::get_Setting9, 1}};
    for (const auto& [getter, value] : settings)
        EXPECT_EQ(Get(parameters, getter), value) << &getter - &settings[0].first;
    for (LONG e = 0; e < 24; ++e) {
        LONG entry = 0;
        EXPECT_HR(parameters->get_Entry(e, &entry), S_OK);
        EXPECT_EQ(entry, 1);
    }
    LONG entry = 5;
    EXPECT_HR(parameters->get_Entry(-1, &entry), E_INVALIDARG);
    EXPECT_HR(parameters->get_Entry(24, &entry), E_INVALIDARG);
    EXPECT_EQ(entry, 5);
    EXPECT_HR(parameters->get_Setting9(nullptr), 0x84060800);

    const auto calculation = Create(&IGsmDxrTxTuning::CreateCalculationParameters);
    EXPECT_EQ(Get(calculation, &IGsmDxrCalculationParameters::get_PaMode), 1);
    EXPECT_EQ(Get(calculation, &IGsmDxrCalculationParameters::get_PaModeSwitchLevel), 14);
    EXPECT_EQ(Get(calculation, &IGsmDxrCalculationParameters::get_FeedbackScale), 0.0);

    const auto common = Create(&IGsmDxrTxTuning::CreateCommonTxData);
    for (LONG key = 0; key < 8; ++key) {
        LONG word = 1;
        EXPECT_HR(common->GetWord(key, &word), S_OK);
        EXPECT_EQ(word, 0);
    }
    LONG word = 1;
    EXPECT_HR(common->GetWord(8, &word), E_FAIL);
    EXPECT_EQ(TakeDescription(), "{none}");
    EXPECT_HR(common->SetWord(8, 3), S_OK);
    EXPECT_HR(common->GetWord(8, &word), S_OK);
    EXPECT_EQ(word, 3);

    const auto levels = Create(&IGsmDxrTxTuning::CreateTxTuningResults);
    ComPtr<IGsmDxrPowerLevels> collection;
    ASSERT_HR(levels->GetPowerLevels(2, 1, collection.GetAddressOf()), S_OK);
    ASSERT_HR(collection->Add(300, 0xAB, 0, 1, 0x5C), S_OK);
    ComPtr<IGsmDxrPowerLevel> level;
    ASSERT_HR(collection->get_Item(1, level.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(level, &IGsmDxrPowerLevel::get_Ramp), 300);
    EXPECT_EQ(Get(level, &IGsmDxrPowerLevel::get_AmOffset), 0xAB);
    EXPECT_EQ(Get(level, &IGsmDxrPowerLevel::get_PaMode), 0);
    EXPECT_EQ(Get(level, &IGsmDxrPowerLevel::get_Flag), 1);
    EXPECT_EQ(Get(level, &IGsmDxrPowerLevel::get_Pscale), 0x5C);
    ComPtr<IGsmDxrPowerLevels> again;
    ASSERT_HR(levels->GetPowerLevels(2, 1, again.GetAddressOf()), S_OK);
    EXPECT_EQ(again.Get(), collection.Get());
}

TEST_F(DxrData, KeepsTheOrderOfASweep)
{
    const auto sweep = Create(&IGsmDxrTxTuning::CreateAmplPhaseData);
    EXPECT_HR(sweep->Add(1.2, 0.8, 0.1), S_OK);
    EXPECT_HR(sweep->Add(1.3, 0.9, 0.2), S_OK);
    ComPtr<IGsmDxrAmplPhase> point;
    ASSERT_HR(sweep->get_Item(1, point.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(point, &IGsmDxrAmplPhase::get_ControlVoltage), 1.2);
    EXPECT_EQ(Get(point, &IGsmDxrAmplPhase::get_Amplitude), 0.8);
    EXPECT_EQ(Get(point, &IGsmDxrAmplPhase::get_Phase), 0.1);
    EXPECT_HR(sweep->get_Item(3, point.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_HR(sweep->get_Item(0, point.ReleaseAndGetAddressOf()), E_INVALIDARG);
}

TEST_F(DxrData, RefusesAnArrayOfAnotherKindAndKeepsTheFormerList)
{
    const auto calculation = Create(&IGsmDxrTxTuning::CreateCalculationParameters);
    const auto samples = Create(&IGsmDxrTxTuning::CreateIqSamples);
    const auto results = Create(&IGsmDxrTxTuning::CreateTxTuningResults);
    CArray doubles(VT_R8, std::vector<double>{1.5, -2});
    CArray longs(VT_I4, std::vector<LONG>{7, 8});
    ASSERT_HR(calculation->put_TargetPowerLevels(&doubles), S_OK);
    ASSERT_HR(samples->put_QSamples(&doubles), S_OK);
    ASSERT_HR(results->SetAmAmTable(1, 0, &longs), S_OK);

    SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 0}};
    SAFEARRAY* square = SafeArrayCreate(VT_R8, 2, bounds);
    SAFEARRAY* missing = nullptr;
    for (SAFEARRAY** refused : {&longs, &square, &missing}) {
        EXPECT_HR(calculation->put_TargetPowerLevels(refused), 0x84060803);
        EXPECT_HR(samples->put_QSamples(refused), 0x84060804);
    }
    for (SAFEARRAY** refused : {&doubles, &missing})
        EXPECT_HR(results->SetAmAmTable(1, 0, refused), E_FAIL);
    SafeArrayDestroy(square);
    EXPECT_HR(calculation->put_TargetPowerLevels(nullptr), 0x84060800);
    EXPECT_HR(results->SetAmPmTable(1, 0, nullptr), 0x84060800);
    EXPECT_HR(results->SetPowerLevels(1, 0, nullptr), 0x84060800);

    SAFEARRAY* held = nullptr;
    ASSERT_HR(calculation->get_TargetPowerLevels(&held), S_OK);
    EXPECT_THAT(TakeArray<double>(held), ElementsAre(1.5, -2));
    ASSERT_HR(samples->get_QSamples(&held), S_OK);
    EXPECT_THAT(TakeArray<double>(held), ElementsAre(1.5, -2));
    ASSERT_HR(samples->get_ISamples(&held), S_OK);
    EXPECT_THAT(TakeArray<double>(held), IsEmpty());
    ASSERT_HR(results->GetAmAmTable(1, 0, &held), S_OK);
    EXPECT_THAT(TakeArray<LONG>(held), ElementsAre(7, 8));
    EXPECT_HR(results->GetAmAmTable(0, 0, &held), E_FAIL);
    EXPECT_EQ(TakeDescription(), "{none}");
    EXPECT_HR(results->GetAmAmTable(1, 0, nullptr), 0x84060800);
}

// An array as some hosts make it: it records the size of its elements, but not their type.
SAFEARRAY* Untyped(ULONG size, const void* elements, ULONG count, USHORT features = 0)
{
    SAFEARRAY* array = nullptr;
    EXPECT_HR(SafeArrayAllocDescriptor(1, &array), S_OK);
    array->fFeatures |= features;
    array->cbElements = size;
    array->rgsabound[0] = {count, 0};
    EXPECT_HR(SafeArrayAllocData(array), S_OK);
    if (elements != nullptr)
        std::memcpy(array->pvData, elements, std::size_t{size} * count);
    return array;
}

TEST_F(DxrData, TakesAnArrayThatRecordsNoTypeByTheSizeOfItsElements)
{
    const auto calculation = Create(&IGsmDxrTxTuning::CreateCalculationParameters);
    const auto samples = Create(&IGsmDxrTxTuning::CreateIqSamples);
    const auto results = Create(&IGsmDxrTxTuning::CreateTxTuningResults);
    const double doubles[] = {1.5, -2};
    const LONG longs[] = {7, 8};
    SAFEARRAY* eightBytes = Untyped(sizeof(double), doubles, 2);
    SAFEARRAY* fourBytes = Untyped(sizeof(LONG), longs, 2);
    EXPECT_HR(calculation->put_TargetPowerLevels(&eightBytes), S_OK);
    EXPECT_HR(samples->put_ISamples(&eightBytes), S_OK);
    EXPECT_HR(results->SetAmAmTable(0, 1, &fourBytes), S_OK);

    // The wrong size, or another type of the same size, recorded by its type or by the flags of its kind.
    SAFEARRAY* strings = Untyped(sizeof(BSTR), nullptr, 2, FADF_BSTR);
    CArray int64s(VT_I8, std::vector<LONGLONG>{1, 2});
    CArray floats(VT_R4, std::vector<float>{1, 2});
    for (SAFEARRAY** refused : {&fourBytes, &strings, &int64s}) {
        EXPECT_HR(calculation->put_TargetPowerLevels(refused), 0x84060803);
        EXPECT_HR(samples->put_ISamples(refused), 0x84060804);
    }
    for (SAFEARRAY** refused : {&eightBytes, &strings, &floats})
        EXPECT_HR(results->SetAmAmTable(0, 1, refused), E_FAIL);
    for (SAFEARRAY* array : {eightBytes, fourBytes, strings})
        SafeArrayDestroy(array);

    SAFEARRAY* held = nullptr;
    ASSERT_HR(calculation->get_TargetPowerLevels(&held), S_OK);
    EXPECT_THAT(TakeArray<double>(held), ElementsAre(1.5, -2));
    ASSERT_HR(samples->get_ISamples(&held), S_OK);
    EXPECT_THAT(TakeArray<double>(held), ElementsAre(1.5, -2));
    ASSERT_HR(results->GetAmAmTable(0, 1, &held), S_OK);
    EXPECT_THAT(TakeArray<LONG>(held), ElementsAre(7, 8));
}

TEST_F(DxrData, ReplacesASwitchLevel)
{
    const auto results = Create(&IGsmDxrTxTuning::CreateTxTuningResults);
    LONG level = 0;
    EXPECT_HR(results->GetPaModeSwitchLevel(1, &level), E_FAIL);
    EXPECT_HR(results->SetPaModeSwitchLevel(1, 14), S_OK);
    EXPECT_HR(results->SetPaModeSwitchLevel(1, 10), S_OK);
    EXPECT_HR(results->GetPaModeSwitchLevel(1, &level), S_OK);
    EXPECT_EQ(level, 10);
}

} // namespace
