// The phone's IQ self tuning: its request, the parts of its answer and their statuses, the version query, and the
// stored registers as values.
#include "support/dll.h"

using namespace testing;
using namespace Simulator;

namespace {

using IParameters = IGsmTxIqSelfTuningParameters;
using IValue = IGsmTxIqSelfTuningResultValue;
using IDcValue = IGsmTxIqSelfTuningDcOffsetResultValue;

constexpr const char* kGsm900Reload = "F1: 1D 00 00";

// Parts of an answer, each with the status "ss": amplitude 0.5 dB, DC offsets 0.1 % and -0.2 %, phase 88°.
constexpr const char* kAmplitude = "00 05 00 0C 00 ss 00 05 FE 64 00 18";
constexpr const char* kDcOffset = "00 04 00 10 00 ss 00 19 FE 75 FF CE FE 7C 00 00";
constexpr const char* kPhase = "00 06 00 0C 00 ss FF FC FE 6F 00 12";

std::string WithStatus(std::string part, const char* status)
{
    return part.replace(part.find("ss"), 2, status);
}

// The answer with these parts.
Reply Parts(const std::vector<std::string>& parts)
{
    std::string message = "04 00 " + ToHex(std::vector{static_cast<std::uint8_t>(parts.size())});
    for (const std::string& part : parts)
        message += ' ' + part;
    return Answer(Hex(message));
}

class SelfTuning : public WithRoot {
protected:
    ComPtr<IParameters> NewParameters(LONG band = 0)
    {
        ComPtr<IParameters> parameters;
        EXPECT_HR(m_tuning->CreateSelfTuneParameters(band, parameters.GetAddressOf()), S_OK);
        return parameters;
    }

    // Nothing is missing.
    ComPtr<IParameters> Ready(LONG band = 0)
    {
        auto parameters = NewParameters(band);
        parameters->put_PowerLevel(5);
        parameters->put_Channel(62);
        return parameters;
    }

    HRESULT Tune(const ComPtr<IParameters>& parameters, ComPtr<IGsmTxIqSelfTuningResult>& result)
    {
        return m_tuning->Tune(parameters.Get(), result.ReleaseAndGetAddressOf());
    }

    VARIANT_BOOL IsSupported(HRESULT expected = S_OK)
    {
        VARIANT_BOOL supported = 7;
        EXPECT_HR(m_tuning->get_IsSupported(&supported), expected);
        return supported;
    }

    std::vector<DWORD> ReceiveTimeOuts()
    {
        std::vector<DWORD> timeOuts;
        for (const CSentFrame& frame : m_host.Connection().TakeSent())
            timeOuts.push_back(frame.receiveTimeOut.value_or(0));
        return timeOuts;
    }

    ComPtr<IGsmTxIqSelfTuning2> m_tuning = Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxIqSelfTuning);
};

template <class Value, class Field>
std::pair<std::string, Field> Read(const ComPtr<Value>& value, HRESULT (STDMETHODCALLTYPE Value::*getter)(Field*))
{
    Field field{};
    const HRESULT hr = (value.Get()->*getter)(&field);
    return {Code(hr), field};
}

TEST_F(SelfTuning, IsOneObjectForBothRootInterfaces)
{
    const auto first = Get(m_root, &IGsmRf::get_GsmTxIqSelfTuning);
    EXPECT_EQ(As<IUnknown>(first), As<IUnknown>(m_tuning));
    EXPECT_EQ(As<ISupportErrorInfo>(m_tuning)->InterfaceSupportsErrorInfo(IID_IGsmTxIqSelfTuning), S_OK);
    EXPECT_EQ(As<ISupportErrorInfo>(m_tuning)->InterfaceSupportsErrorInfo(IID_IGsmTxIqSelfTuning2), S_FALSE);
    EXPECT_HR(m_tuning->Reserved1(), S_OK);
    EXPECT_HR(first->Reserved2(), S_OK);
}

TEST_F(SelfTuning, SendsOneSetUpAndThenHasTheBandReloaded)
{
    const auto parameters = Ready();
    parameters->put_Edge(1);
    ComPtr<IGsmTxIqSelfTuningResult> result;
    EXPECT_HR(Tune(parameters, result), S_OK);
    EXPECT_THAT(Sent(), ElementsAre("EC: 03 FF FF 00 00 00 01 00 02 00 14 80 02 00 02 00 05 00 3E FF FF FF FF FF FF 00 "
                                    "00",
                                    kGsm900Reload));

    const auto amplitude = Get(result, &IGsmTxIqSelfTuningResult::get_AmplitudeResult);
    const auto phase = Get(result, &IGsmTxIqSelfTuningResult::get_PhaseResult);
    const auto dcOffset = Get(result, &IGsmTxIqSelfTuningResult::get_DcResult);
    EXPECT_THAT(std::tuple(Get(amplitude, &IValue::get_Value), Get(amplitude, &IValue::get_Result),
                           Get(amplitude, &IValue::get_Length)),
                FieldsAre(DoubleEq(0.5), -412, 24));
    EXPECT_THAT(
        std::tuple(Get(phase, &IValue::get_Value), Get(phase, &IValue::get_Result), Get(phase, &IValue::get_Length)),
        FieldsAre(88, -401, 18));
    EXPECT_THAT(std::tuple(Get(dcOffset, &IDcValue::get_IValue), Get(dcOffset, &IDcValue::get_IResult),
                           Get(dcOffset, &IDcValue::get_QValue), Get(dcOffset, &IDcValue::get_QResult)),
                FieldsAre(DoubleEq(0.1), -395, DoubleEq(-0.2), -388));
    EXPECT_HR(amplitude->get_Value(nullptr), 0x84060400);
    EXPECT_HR(result->get_PhaseResult(nullptr), 0x84060400);
}

// A station's log shows each property read, in the order of the request's fields.
TEST_F(SelfTuning, ReadsTheParametersAsTheLogShows)
{
    const auto parameters = Ready();
    SwitchLogOn();
    ComPtr<IGsmTxIqSelfTuningResult> result;
    EXPECT_HR(Tune(parameters, result), S_OK);
    std::vector<std::string> reads;
    for (const std::string& line : JournalLog()) {
        if (line.find("CGsmTxIqSelfTuningParameters::") != std::string::npos)
            reads.push_back(line);
    }
    std::vector<std::string> expected;
    for (const char* name : {"get_Band", "get_Edge", "get_PaMode", "get_PowerLevel", "get_Channel", "get_DcIOffset",
                             "get_DcQOffset", "get_AmplitudeOffset"}) {
        for (const char* event : {"3 >", "3 <"})
            expected.push_back(event + std::string("CGsmTxIqSelfTuningParameters::") + name);
    }
    EXPECT_EQ(reads, expected);
}

TEST_F(SelfTuning, GivesTheDspItsOwnBandAndPaModeCodes)
{
    // Band, edge, PA mode; then the band and PA mode fields, and the band of the reload.
    const std::tuple<LONG, LONG, LONG, std::string, std::string> cases[] = {
        {6, 0, 1, "00 01 00 01", "06"},
        {1, 1, 2, "80 03 00 03", "01"},
        {2, 2, 5, "00 04 00 FF", "02"},
        {0, -1, -2, "00 02 00 FF", "00"},
    };
    for (const auto& [band, edge, paMode, fields, reloaded] : cases) {
        const auto parameters = Ready(band);
        parameters->put_Edge(edge);
        parameters->put_PaMode(paMode);
        ComPtr<IGsmTxIqSelfTuningResult> result;
        EXPECT_HR(Tune(parameters, result), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(HasSubstr("00 02 00 14 " + fields + " 00 05"), "F1: 1D " + reloaded + " 00"));
    }
}

TEST_F(SelfTuning, RefusesParametersThatLackWhatTheDspNeeds)
{
    const std::tuple<LONG, HRESULT (STDMETHODCALLTYPE IParameters::*)(LONG), LONG, HRESULT> cases[] = {
        {-1, nullptr, 0, 0x84060407},
        {3, nullptr, 0, 0x84060407},
        {0, &IParameters::put_PaMode, -1, 0x84060408},
        {0, &IParameters::put_PowerLevel, -1, 0x84060409},
        {0, &IParameters::put_Channel, -1, 0x8406040A},
        {0, &IParameters::RemoveTunings, 0xFFFF, 0x84060404},
        {0, &IParameters::RemoveTunings, 1, 0x84060404},
        {0, &IParameters::RemoveTunings, 2, 0x84060406},
    };
    for (const auto& [band, put, value, code] : cases) {
        const auto parameters = Ready(band);
        if (put != nullptr)
            (parameters.Get()->*put)(value);
        ComPtr<IGsmTxIqSelfTuningResult> result;
        EXPECT_HR(Tune(parameters, result), code);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(TakeDescription(), "{none}");
    }

    // With the offsets set, no tuning needs to be asked for.
    const auto parameters = Ready();
    parameters->RemoveTunings(0xFFFF);
    for (const auto put : {&IParameters::put_DcIOffset, &IParameters::put_DcQOffset})
        (parameters.Get()->*put)(-2);
    ComPtr<IGsmTxIqSelfTuningResult> result;
    EXPECT_HR(Tune(parameters, result), 0x84060406);
    parameters->put_AmplitudeOffset(-2);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_HR(Tune(parameters, result), S_OK);
    EXPECT_THAT(Sent(),
                ElementsAre(HasSubstr("03 00 00 00 00 00 01 00 02 00 14 00 02 00 02 00 05 00 3E FF FE FF FE FF FE"),
                            kGsm900Reload));
}

TEST_F(SelfTuning, SendsTheMaskThatAddingAndRemovingLeave)
{
    using Step = HRESULT (STDMETHODCALLTYPE IParameters::*)(LONG);
    const auto add = &IParameters::AddTunings;
    const auto remove = &IParameters::RemoveTunings;
    const std::pair<std::vector<std::pair<Step, LONG>>, std::string> cases[] = {
        {{{remove, 1}}, "FF FE"},
        {{{remove, 0xFFFF}, {add, 1}, {add, 3}}, "00 03"}, // every bit given, also when one is set already
        {{{remove, 0xFFFF}, {add, 3}, {remove, 6}}, "00 01"},
        {{{remove, 0xFFF0}, {add, 0xFFFF}}, "FF FF"},
        {{{remove, 0xFFFF}, {add, 0x10}, {remove, 0x8001}}, "00 10"},
    };
    for (const auto& [steps, mask] : cases) {
        const auto parameters = Ready();
        for (const auto put :
             {&IParameters::put_DcIOffset, &IParameters::put_DcQOffset, &IParameters::put_AmplitudeOffset})
            (parameters.Get()->*put)(0);
        for (const auto& [step, tunings] : steps)
            EXPECT_HR((parameters.Get()->*step)(tunings), S_OK);
        ComPtr<IGsmTxIqSelfTuningResult> result;
        EXPECT_HR(Tune(parameters, result), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(StartsWith("EC: 03 " + mask + " 00"), kGsm900Reload));
    }
}

TEST_F(SelfTuning, GivesEachStatusOfEachPartItsCode)
{
    const std::tuple<const char*, const char*, HRESULT> cases[] = {
        {kAmplitude, "01", 0x8406041A}, {kAmplitude, "02", 0x8406041B}, {kAmplitude, "03", 0x8406041C},
        {kAmplitude, "FF", 0x8406041D}, {kAmplitude, "04", 0x84060410}, {kDcOffset, "01", 0x84060416},
        {kDcOffset, "02", 0x84060417},  {kDcOffset, "03", 0x84060418},  {kDcOffset, "FF", 0x84060419},
        {kDcOffset, "80", 0x84060410},  {kPhase, "01", 0x84060412},     {kPhase, "02", 0x84060413},
        {kPhase, "03", 0x84060414},     {kPhase, "FF", 0x84060415},     {kPhase, "FE", 0x84060410},
    };
    for (const auto& [part, status, code] : cases) {
        SCOPED_TRACE(WithStatus(part, status));
        Script({Parts({WithStatus(part, status)})});
        ComPtr<IGsmTxIqSelfTuningResult> result;
        EXPECT_HR(Tune(Ready(), result), code);
        EXPECT_THAT(TakeDescription(), HasSubstr("(server common DSP test server, request 00,00,10,ec,"));
        EXPECT_THAT(Sent(), ElementsAre(StartsWith("EC: 03"))) << "no reload";
        EXPECT_TRUE(result) << "the result tells which part failed";
    }
}

// The code tells the last part that failed, and the result the status of each.
TEST_F(SelfTuning, ReportsTheLastPartThatFailedAndTellsOfThoseThatItDidNotGet)
{
    ComPtr<IGsmTxIqSelfTuningResult> result;
    Script({Parts({WithStatus(kAmplitude, "01"), WithStatus(kDcOffset, "02")})});
    EXPECT_HR(Tune(Ready(), result), 0x84060417);
    ASSERT_TRUE(result);
    EXPECT_EQ(Read(Get(result, &IGsmTxIqSelfTuningResult::get_AmplitudeResult), &IValue::get_Length).first, "8406041A");
    EXPECT_EQ(Read(Get(result, &IGsmTxIqSelfTuningResult::get_DcResult), &IDcValue::get_IResult).first, "84060417");

    // A part that comes twice is not taken; one of zeros is a tuning that found nothing to change.
    const std::string zeros = "00 06 00 0C 00 00 00 00 00 00 00 00";
    Script({Parts({WithStatus(kPhase, "03"), WithStatus(kDcOffset, "01"), WithStatus(kPhase, "03"),
                   WithStatus(kAmplitude, "00")})});
    EXPECT_HR(Tune(Ready(), result), 0x84060416);
    ASSERT_TRUE(result);
    ComPtr<IValue> untaken;
    EXPECT_HR(result->get_PhaseResult(untaken.GetAddressOf()), 0x84060401);
    Script({Parts({zeros, WithStatus(kAmplitude, "00")})});
    EXPECT_HR(Tune(Ready(), result), S_OK);
    const auto phase = Get(result, &IGsmTxIqSelfTuningResult::get_PhaseResult);
    EXPECT_THAT(
        std::tuple(Get(phase, &IValue::get_Value), Get(phase, &IValue::get_Result), Get(phase, &IValue::get_Length)),
        FieldsAre(90, 0, 0));
    ComPtr<IDcValue> dc;
    EXPECT_HR(result->get_DcResult(dc.GetAddressOf()), 0x84060401);
    EXPECT_THAT(TakeDescription(), HasSubstr("no result"));
    EXPECT_HR(result->get_DcResult(nullptr), 0x84060400);
}

// Once the DSP has answered, the result is the caller's whatever the outcome: with a part that failed, and with a
// reload that failed.
TEST_F(SelfTuning, HandsOutWhatTheDspFoundAlsoWithAFailure)
{
    Script({Parts({WithStatus(kAmplitude, "02"), WithStatus(kDcOffset, "00"), WithStatus(kPhase, "00")})});
    ComPtr<IGsmTxIqSelfTuningResult> result;
    EXPECT_HR(Tune(Ready(), result), 0x8406041B);
    ASSERT_TRUE(result);
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("EC: 03"))) << "no reload";
    const auto amplitude = Get(result, &IGsmTxIqSelfTuningResult::get_AmplitudeResult);
    const auto dcOffset = Get(result, &IGsmTxIqSelfTuningResult::get_DcResult);
    const auto phase = Get(result, &IGsmTxIqSelfTuningResult::get_PhaseResult);
    EXPECT_THAT(Read(amplitude, &IValue::get_Value), FieldsAre("8406041B", DoubleEq(0.5)));
    EXPECT_THAT(std::tuple(Read(dcOffset, &IDcValue::get_IValue), Read(dcOffset, &IDcValue::get_QResult)),
                FieldsAre(FieldsAre("00000000", DoubleEq(0.1)), FieldsAre("00000000", -388)));
    EXPECT_THAT(Read(phase, &IValue::get_Value), FieldsAre("00000000", 88));

    Script({Parts({WithStatus(kPhase, "00")}), Silence()});
    EXPECT_HR(Tune(Ready(), result), 0x84009004);
    ASSERT_TRUE(result);
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("EC: 03"), kGsm900Reload));
    EXPECT_THAT(Read(Get(result, &IGsmTxIqSelfTuningResult::get_PhaseResult), &IValue::get_Result),
                FieldsAre("00000000", -401));
}

TEST_F(SelfTuning, HandsOutNoResultForAnAnswerCutShort)
{
    Script({Parts({WithStatus(kAmplitude, "00"), "00 04 00 0A 00 00 00 19 FE 75"})});
    ComPtr<IGsmTxIqSelfTuningResult> result;
    EXPECT_HR(Tune(Ready(), result), 0x84030016);
    EXPECT_EQ(result, nullptr);
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("EC: 03")));
}

TEST_F(SelfTuning, RefusesWhatItHasNotMadeAndWorksOnlyWithAccess)
{
    const auto parameters = Ready();
    ComPtr<IGsmTxIqSelfTuningResult> result;
    CForeign<IDispatch> foreign;
    EXPECT_HR(m_tuning->Tune(nullptr, result.GetAddressOf()), 0x84060400);
    EXPECT_HR(m_tuning->Tune(parameters.Get(), nullptr), 0x84060400);
    EXPECT_HR(m_tuning->Tune(reinterpret_cast<IParameters*>(&m_host.Products().product), result.GetAddressOf()),
              0x84060400);
    EXPECT_HR(m_tuning->Tune(reinterpret_cast<IParameters*>(&foreign), result.GetAddressOf()), 0x84060400);
    EXPECT_HR(m_tuning->CreateSelfTuneParameters(0, nullptr), 0x84060400);
    m_host.SetAccessLevel(2);
    EXPECT_HR(m_tuning->Tune(parameters.Get(), result.GetAddressOf()), E_ACCESSDENIED);
    EXPECT_EQ(result, nullptr);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(SelfTuning, HasParametersWithTheirDefaults)
{
    const auto parameters = NewParameters(2);
    const std::pair<HRESULT (STDMETHODCALLTYPE IParameters::*)(LONG*), LONG> defaults[] = {
        {&IParameters::get_Band, 2},       {&IParameters::get_Edge, 0},
        {&IParameters::get_PaMode, 0},     {&IParameters::get_PowerLevel, -1},
        {&IParameters::get_Channel, -1},   {&IParameters::get_DcIOffset, -1},
        {&IParameters::get_DcQOffset, -1}, {&IParameters::get_AmplitudeOffset, -1},
    };
    for (const auto& [get, initial] : defaults) {
        EXPECT_EQ(Get(parameters, get), initial);
        EXPECT_HR((parameters.Get()->*get)(nullptr), 0x84060400);
        EXPECT_THAT(TakeDescription(), Not("{none}"));
    }

    // Without a band there is no modulation either.
    const auto bandless = NewParameters(-1);
    LONG value = 7;
    EXPECT_HR(bandless->get_Band(&value), 0x84060411);
    EXPECT_HR(bandless->get_Edge(&value), 0x84060411);
    EXPECT_HR(bandless->put_Edge(1), 0x84060411);
    EXPECT_HR(bandless->get_Edge(nullptr), 0x84060411);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(TakeDescription(), "{none}");
}

TEST_F(SelfTuning, AsksForTheServersVersionWithinAQuarterOfASecond)
{
    const std::pair<const char*, VARIANT_BOOL> cases[] = {
        {"F0 13 00 06 00 00 00", VARIANT_FALSE},
        {"F0 13 00 07 00 00 00", VARIANT_TRUE},
        {"F0 13 01 00 00 00 00", VARIANT_TRUE},
    };
    for (const auto& [answer, supported] : cases) {
        Script({Answer(Hex(answer))});
        EXPECT_EQ(IsSupported(), supported);
    }
    EXPECT_EQ(IsSupported(), VARIANT_TRUE) << "the phone's own answer";
    EXPECT_THAT(Sent(), Each("EC: F0 12 00"));

    // The time-out comes back after a success and after a failure.
    Script({Silence()});
    EXPECT_EQ(IsSupported(0x84009004), VARIANT_FALSE);
    Script({Refusal(ERefusal::NotIdentified)});
    EXPECT_EQ(IsSupported(0x8403002C), VARIANT_FALSE);
    IsSupported();
    ComPtr<IGsmTxIqSelfTuningResult> result;
    EXPECT_HR(Tune(Ready(), result), S_OK);
    EXPECT_THAT(ReceiveTimeOuts(), ElementsAre(250, 250, 250, 5000, 5000));
    EXPECT_HR(m_tuning->get_IsSupported(nullptr), 0x84060400);
}

TEST_F(SelfTuning, ReadsTheStoredRegistersOfAValueSet)
{
    m_host.Phone().Memory().SetRecord({1, 28}, Hex("30 D4 CF 2C 40 00 40 FD 0B 49 EE FF"));
    ComPtr<IDoubleValues> values;
    SwitchLogOn();
    EXPECT_HR(m_tuning->Read(6, values.GetAddressOf()), S_OK);
    EXPECT_EQ(ReadsAndAdds(), "read added read added read added read added ") << "each value is added as it is read";
    std::vector<std::tuple<LONG, std::string, double>> items;
    for (LONG i = 1; i <= Get(values, &IDoubleValues::get_Count); ++i) {
        ComPtr<IDoubleValue> item;
        values->get_Item(i, item.GetAddressOf());
        BSTR name = nullptr;
        EXPECT_HR(item->get_Name(&name), S_OK);
        items.emplace_back(Get(item, &IDoubleValue::get_Identifier), TakeText(name),
                           Get(item, &IDoubleValue::get_Value));
    }
    EXPECT_THAT(items, ElementsAre(FieldsAre(8100, "", DoubleEq(50)), FieldsAre(8101, "", DoubleEq(-50)),
                                   FieldsAre(8102, "", 0), FieldsAre(8103, "", DoubleNear(100.0002, 1e-4))));
    EXPECT_THAT(Sent(), ElementsAre("EC: 0F 00 00 00 00 00 03", StartsWith("23: 0C 00 01 00 1C"),
                                    StartsWith("23: 04 00 01 00 1C")));
    // The collection takes the identifiers of its own set only.
    for (const LONG outside : {8099, 8104})
        EXPECT_HR(values->Add(outside, 0), 0x840E0C02) << outside;

    // Only the first read asks where the records are. A register of 0 is no amplitude at all.
    m_host.Phone().Memory().SetRecord({1, 2}, Hex("FF FF 00 01 00 00 00 00 80 00"));
    EXPECT_HR(m_tuning->Read(0, values.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("23: 0C 00 01 00 02"), StartsWith("23: 04 00 01 00 02")));
    EXPECT_EQ(Get(values, &IDoubleValues::get_Count), 4);
    const auto value = [&](LONG id) {
        double found = 0;
        EXPECT_HR(values->GetValue(id, &found), S_OK);
        return found;
    };
    EXPECT_THAT(std::tuple(value(8200), value(8201), value(8202), value(8203)),
                FieldsAre(DoubleEq(-0.004), DoubleEq(0.004), HUGE_VAL, DoubleNear(26.5651, 1e-4)));
}

TEST_F(SelfTuning, ReadsNoValueSetThatItDoesNotKnow)
{
    for (const LONG valueSet : {8, -1}) {
        ComPtr<IDoubleValues> values;
        EXPECT_HR(m_tuning->Read(valueSet, values.GetAddressOf()), 0x8406031D);
        EXPECT_EQ(values, nullptr);
    }
    EXPECT_HR(m_tuning->Read(0, nullptr), 0x84060301);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(SelfTuning, ReadsNoMemoryOnceTheRootIsGoneButStillTunes)
{
    m_root.Reset();
    ComPtr<IDoubleValues> values;
    EXPECT_HR(m_tuning->Read(0, values.GetAddressOf()), 0x84060004);
    ComPtr<IGsmTxIqSelfTuningResult> result;
    EXPECT_HR(Tune(Ready(), result), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(StartsWith("EC: 03"), kGsm900Reload));
}

} // namespace
