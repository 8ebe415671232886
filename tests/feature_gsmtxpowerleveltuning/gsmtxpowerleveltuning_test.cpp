// Tx power coefficients, written to and read from the simulated phone's memory, and the features that go with them.
#include "feature_gsmtxpowerleveltuning/values.h"

#include <cmath>

using namespace testing;
using namespace Simulator;

namespace {

using ITuning = IGsmTxPowerLevelTuning3;

constexpr const char* kIndexQuery = "EC: 0F 00 00 00 00 00 03";

// Bytes at their offsets.
using Patches = std::map<std::size_t, const char*>;

Bytes Record(std::size_t length, const Patches& patches)
{
    Bytes record(length);
    for (const auto& [offset, bytes] : patches)
        std::ranges::copy(Hex(bytes), record.data() + offset);
    return record;
}

class TxPower : public WithRoot {
protected:
    // The feature for the chip of that code, as the root hands it out.
    ComPtr<ITuning> Tuning(const wchar_t* chip = L"04")
    {
        m_host.Product().rfChip = chip;
        return Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxPowerLevelTuning);
    }

    static HRESULT Write(ITuning& tuning, std::initializer_list<std::pair<LONG, double>> values)
    {
        CHostValues collection(values);
        return tuning.Write(&collection);
    }

    // The values, or the code of the failure as the only identifier.
    static ValueList Read(ITuning& tuning, LONG band, LONG edge, LONG paMode)
    {
        ComPtr<IDoubleValues> values;
        const HRESULT hr = tuning.Read(band, edge, paMode, values.GetAddressOf());
        return FAILED(hr) ? ValueList{{hr, 0}} : Contents(values.Get());
    }

    Bytes Stored(std::uint32_t record) { return m_host.Phone().Memory().GetRecords()[{1, record}]; }

    // Those to the DSP's servers; the memory's are left out.
    Lines SentToDsp()
    {
        Lines lines = Sent();
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("23:"); });
        return lines;
    }

    ComPtr<ITuning> m_tuning = Tuning();
};

TEST_F(TxPower, IsOneObjectOfTheClassThatFitsTheChip)
{
    const auto generic = Get(m_root, &IGsmRf::get_GsmTxPowerLevelTuning);
    EXPECT_EQ(As<IUnknown>(generic).Get(), As<IUnknown>(m_tuning).Get());
    const auto tarvo = Tuning(L"07");
    EXPECT_NE(As<IUnknown>(tarvo).Get(), As<IUnknown>(generic).Get());
    EXPECT_EQ(As<IUnknown>(Tuning(L"06")).Get(), As<IUnknown>(generic).Get()) << "the Dxr chip has no class of its own";
    EXPECT_EQ(As<IUnknown>(Tuning(L"07")).Get(), As<IUnknown>(tarvo).Get());

    const auto support = As<ISupportErrorInfo>(tarvo);
    for (const IID& iid : {IID_IGsmTxPowerLevelTuning, IID_IGsmTxPowerLevelTuning2, IID_IGsmTxPowerLevelTuning3})
        EXPECT_HR(support->InterfaceSupportsErrorInfo(iid), S_OK);
    EXPECT_HR(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

    EXPECT_HR(tarvo->get_IsFeatureSupported(nullptr), 0x84060301);
    Get(Tuning(L"05"), &ITuning::get_IsFeatureSupported);
    Get(tarvo, &ITuning::get_IsFeatureSupported);
    EXPECT_THAT(m_host.Connection().Clients(),
                ElementsAre(L"class CGsmMorabPlusTxPowerLevelTuning", L"class CGsmTarvoTxPowerLevelTuning"));

    SwitchLogOn();
    m_host.Log().Settings() = {3, 0x20};
    EXPECT_HR(tarvo->Start(), S_OK);
    EXPECT_THAT(ObjectLog(),
                ElementsAre("3 >CGsmTarvoTxPowerLevelTuning::Start", "3 <CGsmTarvoTxPowerLevelTuning::Start"));
}

TEST_F(TxPower, HandsOutTheTablesOfEachChip)
{
    const struct {
        const wchar_t* chip;
        LONG band, edge, paMode;
        LONG first, last;
    } cases[] = {
        {L"04", 6, 0, 1, 6200, 6224}, {L"04", 1, 1, 1, 7400, 7424}, {L"04", 2, 0, 0, 6700, 6718},
        {L"04", 0, 2, 7, 7200, 7221}, {L"06", 6, 0, 0, 6100, 6118}, {L"05", 6, 1, 0, 6200, 6220},
        {L"05", 1, 0, 0, 6600, 6623}, {L"07", 6, 1, 0, 6200, 6218}, {L"07", 2, 0, 1, 6800, 6820},
    };
    for (const auto& [chip, band, edge, paMode, first, last] : cases) {
        const auto tuning = Tuning(chip);
        ComPtr<IDoubleValues> values;
        ASSERT_HR(tuning->CreateDoubleValues(band, edge, paMode, values.GetAddressOf()), S_OK);
        EXPECT_HR(values->Add(first, 1), S_OK);
        EXPECT_HR(values->Add(last, 1), S_OK);
        EXPECT_HR(values->Add(first - 1, 1), 0x840E0C02);
        EXPECT_HR(values->Add(last + 1, 1), 0x840E0C02);
        EXPECT_EQ(Get(values, &IDoubleValues::get_Count), 2);

        SetErrorInfo(0, nullptr);
        EXPECT_HR(tuning->CreateDoubleValues(3, 0, 1, values.ReleaseAndGetAddressOf()), 0x8406031D);
        EXPECT_EQ(TakeDescription(), "{none}");
        EXPECT_HR(tuning->CreateDoubleValues(6, 0, 1, nullptr), 0x84060301);
    }
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(TxPower, StoresEachKindOfCoefficientInItsUnits)
{
    // 1023.5 / 1024 rounds up; a level below the base is stored as 0; a raw value goes as it is.
    EXPECT_HR(Write(*m_tuning.Get(), {{6200, 0.99951171875}, {6201, 0.5}, {6202, 1.5}, {6219, 7}}), S_OK);
    EXPECT_THAT(SentToDsp(), ElementsAre(kIndexQuery, "F1: 1D 06 00"));
    EXPECT_EQ(Stored(28), Record(98, {{4, "40 00 40"}, {10, "04 00"}, {52, "20 08"}, {86, "00 07"}}));

    SwitchLogOn();
    const ValueList read = Read(*m_tuning.Get(), 6, 0, 1);
    std::string oneByOne;
    for (int i = 0; i < 25; ++i)
        oneByOne += "read added ";
    EXPECT_EQ(ReadsAndAdds().substr(0, oneByOne.size()), oneByOne) << "each value is added as it is read";
    ASSERT_THAT(read, SizeIs(25));
    EXPECT_THAT(read[0], Pair(6200, 1.0));
    EXPECT_THAT(read[1], Pair(6201, 0.0));
    EXPECT_THAT(read[2], Pair(6202, 0.50048828125)) << "relative to the base";
    EXPECT_THAT(read[19], Pair(6219, 7.0));
    EXPECT_THAT(Read(*m_tuning.Get(), 6, 0, 0), Contains(Pair(6100, 1.0))) << "both tables share the base's field";
}

TEST_F(TxPower, ConvertsAllLevelsAgainstTheLastBase)
{
    EXPECT_HR(Write(*m_tuning.Get(), {{6100, 0.25}, {6300, 0.5}, {6101, 0.75}, {6301, 0.75}}), S_OK);
    EXPECT_THAT(SentToDsp(), ElementsAre(kIndexQuery, "F1: 1D 00 00"));
    EXPECT_EQ(Stored(28), Record(98, {{4, "40 00 40"}, {10, "01 00 00 00 10 00"}}));
    EXPECT_EQ(Stored(2), Record(98, {{4, "40 00 40"}, {10, "02 00 00 00 10 00"}}));

    EXPECT_HR(Write(*m_tuning.Get(), {{6102, 0.25}}), S_OK);
    EXPECT_EQ(Stored(28), Record(98, {{4, "40 00 40"}, {10, "01 00 00 00 10 00 10 00"}})) << "against 0";
}

TEST_F(TxPower, ReloadsTheBandOfTheLastValue)
{
    const std::pair<std::initializer_list<std::pair<LONG, double>>, const char*> cases[] = {
        {{}, "F1: 1D 00 00"},          {{{6101, 0}}, "F1: 1D 06 00"}, {{{6101, 0}, {6600, 0}}, "F1: 1D 01 00"},
        {{{7405, 0}}, "F1: 1D 04 00"}, {{{7000, 0}}, "F1: 1D 07 00"},
    };
    for (const auto& [values, reload] : cases) {
        EXPECT_HR(Write(*m_tuning.Get(), values), S_OK);
        EXPECT_THAT(SentToDsp(), Contains(reload).Times(1));
    }
}

TEST_F(TxPower, StoresBeforeItMeetsAValueOfNoTable)
{
    SwitchLogOn();
    m_host.Log().Settings() = {3, 0x20};
    EXPECT_HR(Write(*m_tuning.Get(), {{6100, 0.5}, {3000, 1}}), 0x8406031A);
    EXPECT_THAT(TakeDescription(), HasSubstr("could not be written"));
    // The value is named in the log, and the host is told the method's own failure.
    Lines errors = ObjectLog();
    std::erase_if(errors, [](const std::string& line) { return !line.starts_with("1 "); });
    EXPECT_THAT(errors, ElementsAre(HasSubstr("8406031E: GSM RF: A value (identifier 3000) belongs to no table"),
                                    StartsWith("1 8406031A: ")));
    EXPECT_THAT(SentToDsp(), ElementsAre(kIndexQuery));
    EXPECT_EQ(Stored(28), Record(98, {{4, "40 00 40"}, {10, "02 00"}}));
}

TEST_F(TxPower, RefusesCoefficientsThatAreNotFinite)
{
    for (const auto& [id, value] : {std::pair{6100, NAN}, {6101, -HUGE_VAL}, {6219, HUGE_VAL}}) {
        EXPECT_HR(Write(*m_tuning.Get(), {{6200, 0.5}, {id, value}}), E_INVALIDARG);
        EXPECT_THAT(Sent(), IsEmpty());
    }
    EXPECT_HR(m_tuning->Write(nullptr), 0x84060301);
}

struct CChipCase {
    const char* name;
    const wchar_t* chip;
    std::vector<std::string> sent;
    std::uint32_t record;
    Bytes stored;
    double belowBase;
    std::size_t count;
    ValueList edgeLowPa; // empty where the chip reads its GSM900 GMSK High-PA table instead
};

void PrintTo(const CChipCase& chipCase, std::ostream* out)
{
    *out << chipCase.name;
}

class TxPowerOfChip : public TxPower, public WithParamInterface<CChipCase> {};

// The same values on each chip: a level below the base, and a read of a table that the chip may not have.
TEST_P(TxPowerOfChip, KeepsToItsRecordsAndRules)
{
    const auto& [name, chip, sent, record, stored, belowBase, count, edgeLowPa] = GetParam();
    const auto tuning = Tuning(chip);
    EXPECT_HR(Write(*tuning.Get(), {{6200, 0.5}, {6201, 0.25}, {6202, 0.75}}), S_OK);
    EXPECT_EQ(SentToDsp(), sent);
    EXPECT_EQ(Stored(record), stored);

    const ValueList read = Read(*tuning.Get(), 6, 0, 1);
    ASSERT_THAT(read, SizeIs(count));
    EXPECT_THAT(read, IsSupersetOf({Pair(6200, 0.5), Pair(6201, belowBase), Pair(6202, 0.25)}));
    const ValueList other = Read(*tuning.Get(), 0, 1, 0);
    if (edgeLowPa.empty())
        EXPECT_THAT(other, IsSupersetOf({Pair(6400, 0.5), Pair(6401, belowBase), Pair(6402, 0.25)}));
    else
        EXPECT_EQ(other, edgeLowPa);
    EXPECT_THAT(Sent(), Not(Contains(kIndexQuery)));
}

INSTANTIATE_TEST_SUITE_P(
    Chips, TxPowerOfChip,
    Values(CChipCase{"Pelka",
                     L"04",
                     {kIndexQuery, "F1: 1D 06 00"},
                     28,
                     Record(98, {{4, "40 00 40"}, {10, "02 00"}, {52, "10 00"}}),
                     0,
                     25,
                     {{0x8406000B, 0}}},
           CChipCase{"MorabPlus",
                     L"05",
                     {"F1: 1D 06 00"},
                     2,
                     Record(90, {{4, "40 00 40"}, {10, "02 00"}, {50, "F0 00 10 00"}}),
                     3.75,
                     21,
                     {{0x84060005, 0}}},
           CChipCase{"Tarvo", L"07", {"F1: 1D 06 00"}, 2, Record(42, {{2, "02 00 00 00 F0 00 10 00"}}), 3.75, 19, {}}),
    [](const auto& chipCase) { return std::string(chipCase.param.name); });

TEST_F(TxPower, TakesRawValuesOnlyWhereTheChipHasThem)
{
    const Bytes stored = Record(90, {{4, "40 00 40"}, {86, "00 07"}});
    EXPECT_HR(Write(*Tuning(L"05").Get(), {{6219, 7}}), S_OK);
    EXPECT_EQ(Stored(2), stored);
    EXPECT_THAT(Read(*Tuning(L"05").Get(), 6, 0, 1), Contains(Pair(6219, 7.0)));
    EXPECT_HR(Write(*Tuning(L"07").Get(), {{6219, 7}}), 0x84060005);
    EXPECT_EQ(Stored(2), stored);
}

TEST_F(TxPower, AsksForTheRecordsAgainAfterAnotherPhone)
{
    const auto queries = [&] {
        EXPECT_HR(Write(*m_tuning.Get(), {{6101, 0}}), S_OK);
        return std::ranges::count(SentToDsp(), std::string(kIndexQuery));
    };
    EXPECT_EQ(queries(), 1);
    EXPECT_EQ(queries(), 0);
    m_host.AnnounceProduct(true, false, false);
    EXPECT_EQ(queries(), 0);
    m_host.AnnounceProduct(false, true, false);
    EXPECT_EQ(queries(), 1);
    m_host.AnnounceProduct(false, false, true);
    EXPECT_THAT(Read(*m_tuning.Get(), 6, 0, 0), SizeIs(19));
    EXPECT_THAT(SentToDsp(), Contains(kIndexQuery));
}

TEST_F(TxPower, ReportsAReadThatFails)
{
    SwitchLogOn();
    m_host.Log().Settings() = {3, 0x20};
    ComPtr<IDoubleValues> values;
    EXPECT_HR(m_tuning->Read(3, 0, 1, values.GetAddressOf()), 0x8406031D);
    EXPECT_THAT(TakeDescription(), HasSubstr("no collection of tuning values for this band"));
    EXPECT_THAT(ObjectLog(), Contains(StartsWith("3 Error in PMM operation. Error description: ")));
    EXPECT_HR(m_tuning->Read(6, 0, 1, nullptr), 0x84060301);
}

TEST_F(TxPower, DemandsAccessOnlyToTransmitAndToStore)
{
    m_host.SetAccessLevel(2);
    m_host.Phone().Memory().SetRecord({1, 28}, Bytes(98));
    CHostValues values({{6101, 0}});
    ComPtr<IGsmTxSequence> sequence;
    ASSERT_HR(m_tuning->CreateTxSequence(sequence.GetAddressOf()), S_OK);
    EXPECT_HR(m_tuning->Write(&values), E_ACCESSDENIED);
    EXPECT_HR(m_tuning->Send(sequence.Get()), E_ACCESSDENIED);
    EXPECT_HR(m_tuning->SendCoefficients(&values, 37, 0, 1, 1, 5), E_ACCESSDENIED);
    EXPECT_THAT(Sent(), IsEmpty());

    EXPECT_HR(m_tuning->Start(), S_OK);
    EXPECT_HR(m_tuning->Stop(), S_OK);
    EXPECT_THAT(Read(*m_tuning.Get(), 6, 0, 0), Contains(Pair(6101, 0.0)));
    EXPECT_TRUE(Get(m_tuning, &ITuning::get_IsFeatureSupported));
}

TEST_F(TxPower, CanStillSwitchTheRfOffWithoutItsRoot)
{
    m_root.Reset();
    EXPECT_HR(m_tuning->Stop(), S_OK);
    EXPECT_HR(Write(*m_tuning.Get(), {{6101, 0}}), 0x84060004);
    EXPECT_THAT(Read(*m_tuning.Get(), 6, 0, 0), ElementsAre(Pair(0x84060004, 0)));
    EXPECT_THAT(Sent(), ElementsAre("F1: 0F"));
}

TEST_F(TxPower, ReportsATransmitterThatMayStillBeOn)
{
    EXPECT_HR(m_tuning->Stop(), S_OK);
    Script({Silence()});
    EXPECT_HR(m_tuning->Stop(), 0x84009004);
    EXPECT_THAT(Sent(), ElementsAre("F1: 0F", "F1: 0F"));
}

TEST_F(TxPower, AsksTheDspForItsFeature)
{
    EXPECT_EQ(Get(m_tuning, &ITuning::get_IsFeatureSupported), VARIANT_TRUE);
    EXPECT_THAT(Sent(), ElementsAre("EC: 0F 00 00 00 00 00 10"));

    const std::pair<Reply, std::int64_t> cases[] = {
        {Answer(Hex("10 00 00 00 00 00 01 00 16 00 08 00 00 00 03")), VARIANT_TRUE},
        {Answer(Hex("10 00 00 00 00 00 01 00 16 00 08 00 00 00 02")), VARIANT_FALSE},
        {Answer(Hex("10 00 00 00 01 00 00")), VARIANT_FALSE},
        {Answer(Hex("10 00 00 00 00 00 02 00 16 00 08 00 00 00 01")), 0x8406030E},
        {Answer(Hex("10 00 00 00 00 00 01 00 15 00 08 00 00 00 01")), 0x8403000F},
        {Answer(Hex("10 00 00 00 00 00 01 00 16 00 08 00 00")), 0x84030016},
        {Answer(Hex("10 00 00")), 0x84030016},
        {Answer(Hex("10")), 0x8400A004},
        {Answer(Hex("11 00 00 00 00 00 01 00 16 00 08 00 00 00 01")), 0x8400A00C},
        {Refusal(ERefusal::NotAuthenticated), 0x8403002E},
        {Silence(), 0x84009004},
    };
    for (const auto& [reply, expected] : cases) {
        Script({reply});
        VARIANT_BOOL result = 5;
        const HRESULT hr = m_tuning->get_IsFeatureSupported(&result);
        EXPECT_HR(SUCCEEDED(hr) ? result : hr, expected);
    }
}

// The first and last level of each table, and the identifier after the last where the table goes on, show a level
// list that has moved; where a list turns over or skips a level, one that moved inside.
TEST_F(TxPower, DescribesTheCoefficientsInTheStringTable)
{
    const HMODULE dll = GetModuleHandleA((BinFolder() + "\\kv_gsmrf_impl.dll").c_str());
    const std::pair<UINT, const char*> cases[] = {
        {6100, "GSMK 850 Low Pa Base Coeficient"},
        {6101, "GSMK 850 Low Pa Power Level 2"},
        {6118, "GSMK 850 Low Pa Power Level 19"},
        {6200, "GSMK 850 High Pa Base Coeficient"},
        {6201, "GSMK 850 High Pa Power Level 2"},
        {6218, "GSMK 850 High Pa Power Level 19"},
        {6219, ""},
        {6300, "GSMK 900 Low Pa Base Coeficient"},
        {6301, "GSMK 900 Low Pa Power Level 2"},
        {6318, "GSMK 900 Low Pa Power Level 19"},
        {6401, "GSMK 900 High Pa Power Level 2"},
        {6418, "GSMK 900 High Pa Power Level 19"},
        {6419, ""},
        {6500, "GSMK 1800 Low Pa Base Coeficient"},
        {6501, "GSMK 1800 Low Pa Power Level 29"},
        {6504, "GSMK 1800 Low Pa Power Level 0"},
        {6519, "GSMK 1800 Low Pa Power Level 15"},
        {6601, "GSMK 1800 High Pa Power Level 29"},
        {6604, "GSMK 1800 High Pa Power Level 0"},
        {6619, "GSMK 1800 High Pa Power Level 15"},
        {6620, ""},
        {6701, "GSMK 1900 Low Pa Power Level 30"},
        {6703, "GSMK 1900 Low Pa Power Level 0"},
        {6718, "GSMK 1900 Low Pa Power Level 15"},
        {6801, "GSMK 1900 High Pa Power Level 30"},
        {6818, "GSMK 1900 High Pa Power Level 15"},
        {6819, ""},
        {6900, "8-PSK 850 Low Pa Base Coeficient"},
        {6901, "8-PSK 850 Low Pa Power Level 5"},
        {6915, "8-PSK 850 Low Pa Power Level 19"},
        {7001, "8-PSK 850 High Pa Power Level 5"},
        {7015, "8-PSK 850 High Pa Power Level 19"},
        {7016, ""},
        {7101, "8-PSK 900 Low Pa Power Level 5"},
        {7115, "8-PSK 900 Low Pa Power Level 19"},
        {7201, "8-PSK 900 High Pa Power Level 5"},
        {7215, "8-PSK 900 High Pa Power Level 19"},
        {7216, ""},
        {7301, "8-PSK 1800 Low Pa Power Level 5"},
        {7315, "8-PSK 1800 Low Pa Power Level 19"},
        {7316, ""},
        {7401, "8-PSK 1800 High Pa Power Level 6"},
        {7404, "8-PSK 1800 High Pa Power Level 9"},
        {7405, "8-PSK 1800 High Pa Power Level 11"},
        {7413, "8-PSK 1800 High Pa Power Level 19"},
        {7414, ""},
        {7501, "8-PSK 1900 Low Pa Power Level 5"},
        {7515, "8-PSK 1900 Low Pa Power Level 19"},
        {7516, ""},
        {7600, "8-PSK 1900 High Pa Base Coeficient"},
        {7601, "8-PSK 1900 High Pa Power Level 5"},
        {7615, "8-PSK 1900 High Pa Power Level 19"},
        {7616, ""},
    };
    for (const auto& [id, text] : cases) {
        char loaded[64] = {};
        LoadStringA(dll, id, loaded, sizeof loaded);
        EXPECT_STREQ(loaded, text) << id;
    }
}

} // namespace
