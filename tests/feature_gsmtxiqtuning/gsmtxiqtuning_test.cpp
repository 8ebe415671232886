// The Tx IQ modulator tuning: its settings in the Tx records, and transmitting while one setting steps.
#include "support/dll.h"

#include <cmath>

using namespace testing;
using namespace Simulator;

namespace {

using ISettings = IGsmTxIqModulatorParams;

constexpr const char* kStop = "F1: 0F";
// Twelve bytes, of which the last two belong to other features.
constexpr const char* kRecord = "11 11 22 22 33 33 44 44 55 55 EE FF";
constexpr const char* kNeutral = "00 00 00 00 40 00 40 00 00 00";

struct CSettings {
    double amplitude = 0;
    double phase = 90;
    double dcI = 0;
    double dcQ = 0;
};

// Whose getters fail.
class CBrokenSettings : public CForeign<ISettings> {
public:
    STDMETHODIMP get_AmplitudeDiff(double*) override { return E_UNEXPECTED; }
    STDMETHODIMP put_AmplitudeDiff(double) override { return S_OK; }
    STDMETHODIMP get_PhaseDiff(double*) override { return E_UNEXPECTED; }
    STDMETHODIMP put_PhaseDiff(double) override { return S_OK; }
    STDMETHODIMP get_DcOffsetI(double*) override { return E_UNEXPECTED; }
    STDMETHODIMP put_DcOffsetI(double) override { return S_OK; }
    STDMETHODIMP get_DcOffsetQ(double*) override { return E_UNEXPECTED; }
    STDMETHODIMP put_DcOffsetQ(double) override { return S_OK; }
};

// Destroyed with the test.
class CArray {
public:
    explicit CArray(std::initializer_list<double> values, VARTYPE type = VT_R8)
        : m_array(SafeArrayCreateVector(type, 0, static_cast<ULONG>(values.size())))
    {
        LONG i = 0;
        for (double value : values) {
            if (type == VT_R8)
                SafeArrayPutElement(m_array, &i, &value);
            ++i;
        }
    }

    explicit CArray(SAFEARRAY* array) : m_array(array) {}
    ~CArray() { SafeArrayDestroy(m_array); }
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    SAFEARRAY** operator&() { return &m_array; }

private:
    SAFEARRAY* m_array;
};

class IqTuning : public WithRoot {
protected:
    ComPtr<ISettings> NewSettings(const CSettings& settings = {})
    {
        const auto created = Get(m_tuning, &IGsmTxIqTuning::CreateModulatorParams);
        created->put_AmplitudeDiff(settings.amplitude);
        created->put_PhaseDiff(settings.phase);
        created->put_DcOffsetI(settings.dcI);
        created->put_DcOffsetQ(settings.dcQ);
        return created;
    }

    void Store(std::uint32_t record, const char* bytes) { m_host.Phone().Memory().SetRecord({1, record}, Hex(bytes)); }
    std::string Stored(std::uint32_t record) { return ToHex(m_host.Phone().Memory().GetRecords()[{1, record}]); }

    HRESULT Tune(LONG type, LONG control, CArray& values, const CSettings& settings, LONG* vbatDac)
    {
        return m_tuning->StartTuning(type, 0x1FF, control, 0x12345, &values, NewSettings(settings).Get(), vbatDac);
    }

    ComPtr<IGsmTxIqTuning> m_tuning = Get(As<IGsmRf2>(m_root), &IGsmRf2::get_GsmTxIqTuning);
};

TEST_F(IqTuning, IsOneObjectForBothRootInterfaces)
{
    EXPECT_EQ(As<IUnknown>(Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxIqTuning)), As<IUnknown>(m_tuning));
    ComPtr<IConnectionPoint> point;
    EXPECT_HR(As<IConnectionPointContainer>(m_tuning)->FindConnectionPoint(IID_IUnknown, point.GetAddressOf()),
              CONNECT_E_NOCONNECTION);
}

TEST_F(IqTuning, WritesTheRegistersOfTheBandsTxRecordAndReloads)
{
    const std::tuple<LONG, std::uint32_t, std::string> cases[] = {
        {0, 2, "00"}, {6, 2, "06"}, {1, 6, "01"}, {2, 6, "02"}};
    for (const auto& [band, record, code] : cases) {
        Store(record, kRecord);
        EXPECT_HR(m_tuning->WriteModulatorParams(band, NewSettings().Get()), S_OK);
        const std::string index = record == 2 ? "00 02" : "00 06";
        EXPECT_THAT(Sent(), ElementsAre("23: 0C 00 01 " + index + " 00 00",
                                        "23: 04 00 01 " + index + " 00 00 00 00 00 00 00 00 00 0C",
                                        "23: 02 00 01 " + index + " 00 00 00 00 00 0C " + kNeutral + " EE FF",
                                        "F1: 1D " + code + " 00"));
        EXPECT_EQ(Stored(record), std::string(kNeutral) + " EE FF");
    }
}

TEST_F(IqTuning, ConvertsEachSettingIntoItsRegisters)
{
    // DC I, DC Q, amplitude, phase as secant, phase as tangent.
    const std::pair<CSettings, std::string> cases[] = {
        {{7.5, 100, -33.3333, 120}, "DF 73 61 A8 20 13 40 FD 0B 49"},
        {{-1, 80, 50, -100}, "30 D4 9E 58 47 CF 40 FD F4 B7"},
        {{6, 20, 0.0039, -0.0039}, "00 00 00 00 20 13 8C F9 82 65"},
        {{-6, 160, 100, -120}, "61 A8 9E 58 7F B2 8C F9 7D 9B"},
    };
    for (const auto& [settings, registers] : cases) {
        Store(2, kRecord);
        EXPECT_HR(m_tuning->WriteModulatorParams(0, NewSettings(settings).Get()), S_OK);
        EXPECT_EQ(Stored(2), registers + " EE FF");
    }
}

TEST_F(IqTuning, ReadsTheSettingsBack)
{
    const auto read = [&](const char* record) {
        Store(6, record);
        ComPtr<ISettings> settings;
        EXPECT_HR(m_tuning->ReadModulatorParams(2, settings.GetAddressOf()), S_OK);
        return std::array{Get(settings, &ISettings::get_DcOffsetI), Get(settings, &ISettings::get_DcOffsetQ),
                          Get(settings, &ISettings::get_AmplitudeDiff), Get(settings, &ISettings::get_PhaseDiff)};
    };
    EXPECT_THAT(read("30 D4 CF 2C 4E 20 12 34 0B 49"),
                ElementsAre(50, -50, DoubleNear(-1.7322, 1e-4), DoubleNear(100.0002, 1e-4)));
    // The very doubles, worked out apart from this code, at registers where a constant off in its last digit or a
    // factor of 20 in place of 200 * 0.1 would give others.
    EXPECT_THAT(read("04 D2 CF C7 2A F9 12 34 22 D6"),
                ElementsAre(4.936, -49.38, 3.4597554923094322, 118.55996196978496));
    EXPECT_THAT(read("04 D2 CF C7 46 8A 12 34 DD 2A"),
                ElementsAre(4.936, -49.38, -0.8449941878299285, 61.440038030215035));
    EXPECT_THAT(read("80 00 7F FF 00 00 00 00 80 00 EE"), ElementsAre(-100, 100, 6, 27));
    EXPECT_THAT(read("FF FF FF FF FF FF FF FF FF FF"),
                ElementsAre(DoubleEq(-0.004), DoubleEq(-0.004), IsNan(), DoubleNear(89.9965, 1e-4)))
        << "an erased record: its amplitude register is negative";
    EXPECT_THAT(read("30 D4 CF 2C 4E 20 12 34 0B"), ElementsAre(0, 0, 0, 0)) << "too short, so not even 90 degrees";
    EXPECT_THAT(Sent(), Each(StartsWith("23: ")));
}

TEST_F(IqTuning, HandsOutNoSettingsWhenTheRecordCannotBeRead)
{
    SwitchLogOn();
    ComPtr<ISettings> settings;
    EXPECT_HR(m_tuning->ReadModulatorParams(0, settings.GetAddressOf()), 0x84060111);
    EXPECT_EQ(settings, nullptr);
    EXPECT_THAT(ObjectLog(), Contains(AllOf(StartsWith("3 Error in PMM operation. Error description: "),
                                            HasSubstr("permanentmemory"))));
    EXPECT_HR(m_tuning->ReadModulatorParams(3, settings.GetAddressOf()), 0x84060112);
    EXPECT_HR(m_tuning->ReadModulatorParams(0, nullptr), 0x84060110);
    EXPECT_EQ(settings, nullptr);
    EXPECT_THAT(Sent(), ElementsAre("23: 0C 00 01 00 02 00 00"));
}

TEST_F(IqTuning, StoresNothingThatItCannotConvertOrWhereThereIsNoRecord)
{
    Store(2, kRecord);
    Store(6, "11 11 22 22 33 33 44 44 55");
    CBrokenSettings broken;
    const std::tuple<LONG, ComPtr<ISettings>, HRESULT, int> cases[] = {
        {3, NewSettings(), 0x84060112, 0},
        {-1, NewSettings(), 0x84060112, 0},
        {0, nullptr, 0x84060110, 0},
        {0, &broken, E_UNEXPECTED, 0},
        {0, NewSettings({.amplitude = NAN}), 0x84060110, 0},
        {6, NewSettings({.dcQ = HUGE_VAL}), 0x84060110, 0},
        {1, NewSettings(), 0x8406000A, 2}, // a record too short for the registers
        {2, NewSettings(), 0x8406000A, 2},
    };
    for (const auto& [band, settings, code, exchanges] : cases) {
        EXPECT_HR(m_tuning->WriteModulatorParams(band, settings.Get()), code);
        EXPECT_THAT(Sent(), SizeIs(exchanges));
    }
    EXPECT_EQ(Stored(2), kRecord);

    // A missing record is not made.
    Script({MemoryStatus(17)});
    EXPECT_HR(m_tuning->WriteModulatorParams(0, NewSettings().Get()), 0x8406000A);
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("23: 0C")));
}

TEST_F(IqTuning, ReportsARecordWriteThatIsNotAnsweredAsItsOwnFailure)
{
    Store(2, kRecord);
    Script({AsUsual(), AsUsual(), Silence()});
    EXPECT_HR(m_tuning->WriteModulatorParams(0, NewSettings().Get()), 0x84060111);
    EXPECT_EQ(TakeDescription(), "{none}");
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("23: 0C"), StartsWith("23: 04"), StartsWith("23: 02")));

    Script({AsUsual(), AsUsual(), MemoryStatus(19)});
    EXPECT_HR(m_tuning->WriteModulatorParams(0, NewSettings().Get()), 0x84050301);
    EXPECT_THAT(TakeDescription(), HasSubstr("PMM_ACCESS_DENIED")) << "the description of the accessor";
    EXPECT_THAT(Sent(), SizeIs(3)) << "and no reload";
}

TEST_F(IqTuning, StopsAndThenTransmitsTheSettingsWithTheStepsConverted)
{
    const CSettings settings = {-1, 80, 50, -50};
    const std::string head = "F1: 13 0";
    const std::string registers = " FF 47 CF 40 FD F4 B7 30 D4 CF 2C ";
    const std::tuple<LONG, std::initializer_list<double>, std::string> cases[] = {
        {3, {}, "00 02 23 45"},
        {0, {50, -100, 0.003}, "03 02 23 45 30 D4 9E 58 00 00"},
        {1, {-50}, "01 02 23 45 CF 2C"},
        {2, {7.5, -1}, "02 02 23 45 20 13 47 CF"},
        {4, {100, 20}, "02 02 23 45 40 FD 0B 49 8C F9 82 65"},
    };
    for (const auto& [type, steps, rest] : cases) {
        CArray values(steps);
        LONG vbatDac = 0;
        EXPECT_HR(Tune(type, 0x102, values, settings, &vbatDac), S_OK);
        EXPECT_EQ(vbatDac, 2871);
        EXPECT_THAT(Sent(), ElementsAre(kStop, head + std::to_string(type) + registers + rest));
    }
    EXPECT_HR(m_tuning->StopTuning(), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(kStop));
}

TEST_F(IqTuning, ReadsOnlyAOneDimensionalArrayOfNumbersThatItCanConvert)
{
    CArray good({1});
    CArray none(nullptr);
    CArray integers({1, 2}, VT_I4);
    CArray tooMany(SafeArrayCreateVector(VT_R8, 0, 256));
    SAFEARRAYBOUND bounds[] = {{1, 0}, {1, 0}};
    CArray square(SafeArrayCreate(VT_R8, 2, bounds));
    CArray notANumber({1, NAN});
    LONG vbatDac = 7;
    const auto settings = NewSettings();
    const std::tuple<LONG, SAFEARRAY**, ISettings*, LONG*, bool> cases[] = {
        {0, &good, nullptr, &vbatDac, false},           {0, &good, settings.Get(), nullptr, false},
        {0, nullptr, settings.Get(), &vbatDac, false},  {0, &none, settings.Get(), &vbatDac, false},
        {0, &integers, settings.Get(), &vbatDac, true}, {0, &tooMany, settings.Get(), &vbatDac, true},
        {0, &square, settings.Get(), &vbatDac, true},   {0, &notANumber, settings.Get(), &vbatDac, true},
        {3, &good, settings.Get(), &vbatDac, true}, // no conversion for the type
    };
    for (const auto& row : cases) {
        const auto& [type, values, given, out, isDescribed] = row;
        SCOPED_TRACE(&row - cases);
        EXPECT_HR(m_tuning->StartTuning(type, 0, 1, 0, values, given, out), 0x84060110);
        EXPECT_EQ(TakeDescription() != "{none}", isDescribed);
    }
    CBrokenSettings broken;
    EXPECT_HR(m_tuning->StartTuning(0, 0, 1, 0, &good, &broken, &vbatDac), E_UNEXPECTED);
    EXPECT_HR(m_tuning->StartTuning(0, 0, 1, 0, &good, NewSettings({.phase = NAN}).Get(), &vbatDac), 0x84060110);
    EXPECT_EQ(vbatDac, 7);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(IqTuning, TakesNoAnswerAsSuccessOnlyWhenTheControlByteIsZero)
{
    CArray values({});
    const std::tuple<LONG, Reply, HRESULT> cases[] = {
        {0, Silence(), S_OK},
        {1, Silence(), 0x84060111},
        {0, Refusal(ERefusal::NotAuthenticated), 0x8403002E},
    };
    for (const auto& [control, reply, code] : cases) {
        LONG vbatDac = 7;
        Script({AsUsual(), reply});
        EXPECT_HR(Tune(0, control, values, {}, &vbatDac), code);
        EXPECT_EQ(vbatDac, 7);
        EXPECT_THAT(Sent(), ElementsAre(kStop, StartsWith("F1: 13")));
    }
}

TEST_F(IqTuning, HasSettingsThatKeepAnyValue)
{
    const auto settings = Get(m_tuning, &IGsmTxIqTuning::CreateModulatorParams);
    const std::pair<HRESULT (STDMETHODCALLTYPE ISettings::*)(double*), double> defaults[] = {
        {&ISettings::get_AmplitudeDiff, 0},
        {&ISettings::get_PhaseDiff, 90},
        {&ISettings::get_DcOffsetI, 0},
        {&ISettings::get_DcOffsetQ, 0}};
    for (const auto& [get, initial] : defaults) {
        EXPECT_EQ(Get(settings, get), initial);
        EXPECT_HR((settings.Get()->*get)(nullptr), 0x84060110);
    }
    EXPECT_HR(settings->put_PhaseDiff(-1e300), S_OK);
    EXPECT_EQ(Get(settings, &ISettings::get_PhaseDiff), -1e300);
    EXPECT_HR(m_tuning->CreateModulatorParams(nullptr), 0x84060110);
}

TEST_F(IqTuning, NeedsNeitherTheRootNorAnAccessRight)
{
    Store(2, kRecord);
    m_root.Reset();
    m_host.SetAccessLevel(0);
    EXPECT_HR(m_tuning->WriteModulatorParams(0, NewSettings({.phase = 100}).Get()), S_OK);
    EXPECT_EQ(Stored(2), "00 00 00 00 40 00 40 FD 0B 49 EE FF");
}

} // namespace
