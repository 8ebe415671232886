// Reading and writing tuning values, against the simulated phone's memory.
#include "support/memory_owner.h"

#include "com_collections/double_values.h"
#include "support/hosted.h"
#include "support/recording_log.h"

#include <cmath>
#include <functional>
#include <thread>

using namespace testing;
using namespace Simulator;

namespace {

using Values = std::vector<std::pair<LONG, double>>;
// Bytes at their offsets.
using Patches = std::map<std::size_t, const char*>;

constexpr const char* kIndexQuery = "EC: 0F 00 00 00 00 00 03";

bool IsNoMarker(LONG identifier, std::wstring&)
{
    return identifier < 1200000;
}

Bytes Record(std::size_t length, std::uint8_t filling, const Patches& patches = {})
{
    Bytes record(length, filling);
    for (const auto& [offset, bytes] : patches)
        std::ranges::copy(Hex(bytes), record.data() + offset);
    return record;
}

// The frames for a record of group 1.
std::string SizeQuery(std::uint8_t record)
{
    return "23: 0C 00 01 00 " + ToHex({&record, 1}) + " 00 00";
}

std::string ReadOf(std::uint8_t record, std::uint8_t length, std::uint8_t offset = 0)
{
    return "23: 04 00 01 00 " + ToHex(Bytes{record, 0, 0, 0, 0, 0, offset, 0, 0, 0, length});
}

auto WriteOf(std::uint8_t record, std::uint8_t length)
{
    return StartsWith("23: 02 00 01 00 " + ToHex(Bytes{record, 0, 0, 0, 0, 0, length}));
}

class PermUpdate : public Hosted {
protected:
    PermUpdate()
    {
        m_root->SetSubsystemAccess(m_host.Access());
        m_pelka.UpdatePmmIndexes(false);
    }

    static HRESULT Write(IGsmPermUpdate& memory, const Values& values)
    {
        const ComPtr<IDoubleValues> collection = new CDoubleValuesImpl<IsNoMarker>;
        for (const auto& [id, value] : values)
            EXPECT_HR(collection->Add(id, value), S_OK);
        return Try([&] { memory.Write(*collection.Get()); });
    }

    HRESULT Write(const Values& values) { return Write(m_pelka, values); }

    static ComPtr<IDoubleValues> CreateValues() { return new CDoubleValuesImpl<IsNoMarker>; }

    // Into m_read.
    HRESULT Read(LONG id)
    {
        const ComPtr<IDoubleValues> collection = new CDoubleValuesImpl<IsNoMarker>;
        const HRESULT hr = Try([&] { m_pelka.Read(id, *collection.Get()); });
        m_read.clear();
        ComPtr<IDoubleValue> item;
        while (SUCCEEDED(collection->get_Item(static_cast<LONG>(m_read.size() + 1), item.ReleaseAndGetAddressOf()))) {
            item->get_Identifier(&m_read.emplace_back().first);
            item->get_Value(&m_read.back().second);
        }
        return hr;
    }

    void QueryIndexes()
    {
        m_pelka.UpdatePmmIndexes(true);
        EXPECT_THAT(Sent(), ElementsAre(kIndexQuery));
    }

    void Store(std::uint32_t record, const Bytes& content) { m_host.Phone().Memory().SetRecord({1, record}, content); }
    Bytes Stored(std::uint32_t record) { return m_host.Phone().Memory().GetRecords()[{1, record}]; }

    ComPtr<CMemoryOwner> m_root = new CMemoryOwner;
    IGsmPermUpdate& m_pelka = m_root->pelka;
    CCommonDspServer& m_dsp = m_host.Phone().CommonDsp();
    Values m_read;
};

TEST_F(PermUpdate, PatchesEachRecordOnceAndChangesNothingElse)
{
    Store(1, Record(11, 0xA1));
    Store(2, Record(98, 0xA2));
    Store(28, Record(98, 0xA3));
    EXPECT_HR(Write({}), S_OK);
    EXPECT_HR(Write({{6224, 0x0102}, {6200, 1}, {201, -2}, {8103, 0x03040506}, {5106, 7.9}, {6100, 0x0809}}), S_OK);

    EXPECT_THAT(Sent(), ElementsAre(ReadOf(1, 11), WriteOf(1, 11), ReadOf(28, 98), WriteOf(28, 98)));
    EXPECT_EQ(Stored(1), Record(11, 0xA1, {{1, "FE"}, {10, "07"}}));
    EXPECT_EQ(Stored(2), Record(98, 0xA2));
    EXPECT_EQ(Stored(28), Record(98, 0xA3, {{6, "03 04 05 06 08 09"}, {96, "01 02"}}));
}

TEST_F(PermUpdate, ChecksEveryValueBeforeItSendsAnything)
{
    const std::tuple<LONG, double, std::uint32_t> cases[] = {
        {100, 256, 0x84060006},  {100, -129, 0x84060006}, {3000, 65536, 0x84060007},     {3000, -32769, 0x84060007},
        {3000, NAN, 0x84060007}, {8103, 5e9, 0x84060008}, {8103, -HUGE_VAL, 0x84060008}, {4001, 0, 0x84060005},
    };
    for (const auto& [id, value, code] : cases) {
        EXPECT_HR(Write({{200, 1}, {id, value}}), code);
        EXPECT_THAT(TakeDescription(), HasSubstr("(identifier " + std::to_string(id) + ')'));
    }
    EXPECT_HR(Write(m_root->tarvo, {{3000, 1}}), 0x84060005) << "its indexes have not been updated";
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(PermUpdate, CreatesMissingRecords)
{
    EXPECT_HR(Write({{6102, 0x0102}, {3100, 0x0304}, {3200, 0x0506}, {301, 7}}), S_OK);
    EXPECT_EQ(Stored(28), Record(98, 0, {{4, "40 00 40"}, {16, "01 02"}}));
    EXPECT_EQ(Stored(0), Record(114, 0, {{30, "03 04"}}));
    EXPECT_EQ(Stored(4), Record(110, 0, {{30, "05 06"}}));
    EXPECT_EQ(ToHex(Stored(5)), "00 07");

    m_root->tarvo.UpdatePmmIndexes(false);
    EXPECT_HR(Write(m_root->tarvo, {{6200, 0x0102}}), S_OK);
    EXPECT_EQ(Stored(2), Record(42, 0, {{2, "01 02"}})) << "this chip has no low-PA base";

    // The Rx records have their own lengths whatever the DSP says; a Tx record is at least long enough for its marks.
    m_dsp.bands = {{1, {26, 3}, {27, 11}, {40, 3}, {29, 64}, {31, 98}}};
    Sent();
    QueryIndexes();
    EXPECT_HR(Write({{8100, 0x0102}, {4000, 0x0304}}), S_OK);
    EXPECT_EQ(ToHex(Stored(40)), "01 02 00 00 40 00 40");
    EXPECT_EQ(Stored(26), Record(110, 0, {{0, "03 04"}}));
}

TEST_F(PermUpdate, LengthensAShortRecordAndThenAsksTheDspAgain)
{
    QueryIndexes();
    Store(0, Record(31, 0xAA));
    Store(1, Record(11, 0xBB));
    EXPECT_HR(Write({{3101, 0x0102}}), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(ReadOf(0, 114), SizeQuery(0), ReadOf(0, 31), WriteOf(0, 34)));
    EXPECT_EQ(Stored(0), Record(34, 0xAA, {{31, "00 01 02"}}));

    // Only the last record of a write calls for the query.
    EXPECT_HR(Write({{3102, 1}, {200, 1}}), S_OK);
    EXPECT_THAT(Sent(), AllOf(Contains(kIndexQuery).Times(1), Contains(WriteOf(0, 36))));
    EXPECT_HR(Read(200), S_OK);
    EXPECT_THAT(Sent(), Not(Contains(kIndexQuery)));
}

TEST_F(PermUpdate, FollowsTheDspsNumberingAndLengths)
{
    m_dsp.bands = {{2, {40, 120}, {41, 12}, {28, 100}, {42, 9}, {43, 102}},
                   {1, {44, 112}, {45, 13}, {2, 104}, {46, 9}, {47, 106}},
                   {2, {50, 1}, {51, 1}, {52, 1}, {53, 1}, {54, 1}}};
    m_dsp.common = {{{55, 1}, {56, 1}, {48, 14}}};
    QueryIndexes();

    const std::tuple<LONG, std::uint8_t, std::uint8_t, std::size_t> cases[] = {
        {3108, 40, 120, 46}, {5101, 41, 12, 4}, {6401, 28, 100, 50}, {7221, 43, 102, 96}, {4000, 44, 112, 0},
        {5000, 45, 13, 2},   {8102, 2, 104, 4}, {6901, 47, 106, 20}, {4318, 48, 14, 6},
    };
    for (const auto& [id, record, length, offset] : cases) {
        Store(record, Record(length, 0xAA));
        EXPECT_HR(Write({{id, 0x0102}}), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(ReadOf(record, length), WriteOf(record, length)));
        EXPECT_EQ(Stored(record), Record(length, 0xAA, {{offset, "01 02"}})) << id;
    }
    EXPECT_HR(Write({{4200, 1}}), 0x84060005) << "its band was not reported";
}

TEST_F(PermUpdate, ReadsARecordWholeWhoseLengthIsReportedAsZero)
{
    m_dsp.bands[2].rxCal = {40, 0};
    m_dsp.bands[3].rxCal = {41, 0};
    QueryIndexes();
    Store(40, Record(116, 0xAA));
    EXPECT_HR(Write({{4200, 0x0102}, {4300, 0x0304}}), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(SizeQuery(40), ReadOf(40, 116), WriteOf(40, 116), SizeQuery(41), WriteOf(41, 2)));
    EXPECT_EQ(Stored(40), Record(116, 0xAA, {{0, "01 02"}}));
}

TEST_F(PermUpdate, TakesTheStaticTableAfterAFailedQuery)
{
    m_dsp.bands[0].rxCal.index = 40;
    const auto setByte = [](std::size_t offset, std::uint8_t value) {
        return Altered([=](Bytes& frame) { frame[offset] = value; });
    };
    const Reply withStatus = setByte(13, 1);
    const Reply withBand5 = setByte(49, 5);
    const Reply withBand0 = setByte(49, 0);
    for (const Reply& failure : {Silence(), Refusal(ERefusal::NotIdentified), withStatus, withBand5, withBand0}) {
        QueryIndexes();
        Script({failure});
        QueryIndexes();
        Read(4000);
        EXPECT_THAT(Sent(), ElementsAre(SizeQuery(26)));
    }
}

TEST_F(PermUpdate, CannotRenumberATableWithoutTheBaseIdentifiersAndKeepsTheOneInUse)
{
    m_root->tarvo.UpdatePmmIndexes(false);
    const CScopedTraceSettings settings(3);
    EXPECT_HR(Try([&] { m_root->tarvo.UpdatePmmIndexes(true); }), 0x84060005);
    const std::string unit = R"(Error description: feature_hidden_gsmpermupdate\gsmpermupdate)";
    EXPECT_THAT(ReadLog(FindJournal()->Take()),
                IsSupersetOf<std::string>({"3 >IGsmPermUpdateImpl<class CGsmRf>::ConvertIndexes",
                                           "3 Error in PMM operation. " + unit + "(864) : Warning: ",
                                           "3 Error in update PMM indexes. " + unit + "(887) : Warning: "}));

    Store(4, Record(110, 0xAA));
    EXPECT_HR(Write(m_root->tarvo, {{4201, 0x0304}}), S_OK) << "the failed renumbering left no half of a table";
    EXPECT_EQ(Stored(4), Record(110, 0xAA, {{2, "03 04"}}));
}

TEST_F(PermUpdate, StopsWritingAtTheFirstFailureAndNamesItsStatus)
{
    const Reply twoBlocks =
        Answer(Hex("05 00 02  00 00 00 00 00 00 00 0C 00 00 00 00  00 00 00 00 00 00 00 0C 00 00 00 00"));
    const std::tuple<std::vector<Reply>, std::uint32_t, const char*> cases[] = {
        {{MemoryStatus(19)}, 0x84050300, "(PMM_ACCESS_DENIED)"},
        {{MemoryStatus(0)}, 0x84050300, "(PMM_OK)"},
        {{twoBlocks}, 0x84050300, "(PMM_OK)"},
        {{MemoryStatus(10), MemoryStatus(24)}, 0x84050302, "(PMM_OUT_OF_DEVICE)"},
        {{MemoryStatus(10), AsUsual(), MemoryStatus(17)}, 0x84050300, "(PMM_RECORD_NOT_FOUND)"},
        {{AsUsual(), MemoryStatus(25)}, 0x84050301, "(Error - Unknown status code from Perm server)"},
        {{Silence()}, 0x84009004, ""},
    };
    Store(5, Hex("AA AA"));
    std::uint8_t value = 0;
    for (const auto& [replies, code, status] : cases) {
        // The first record is missing, so that its status could be mistaken for the second's.
        Script({MemoryStatus(17), AsUsual()});
        for (const Reply& reply : replies)
            Script({reply});
        EXPECT_HR(Write({{400, 1}, {300, 1}, {200, ++value}}), code);
        EXPECT_THAT(TakeDescription(), HasSubstr(status));
        EXPECT_EQ(Stored(1).at(0), value);
        EXPECT_EQ(ToHex(Stored(5)) + ToHex(Stored(15)), "AA AA");
    }
}

TEST_F(PermUpdate, ReadsEveryValueOfARecordAsFarAsItGoes)
{
    Store(0, Record(113, 0, {{0, "FF FE"}, {46, "01 00"}, {110, "02 03 04"}}));
    EXPECT_HR(Read(4116), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(SizeQuery(0), ReadOf(0, 113)));
    EXPECT_EQ(m_read, (Values{{3100, 0},
                              {3101, 0},
                              {3102, 0},
                              {3103, 0},
                              {3104, 0},
                              {3105, 0},
                              {3106, 0},
                              {3107, 0},
                              {3108, 256},
                              {4100, 65534},
                              {4115, 515},
                              {4116, 0}}));

    EXPECT_EQ(m_pelka.ReadValue(3108), 256);
    EXPECT_THAT(Sent(), ElementsAre(ReadOf(0, 2, 46)));
}

TEST_F(PermUpdate, TellsAMissingRecordFromOneThatCannotBeRead)
{
    Store(5, Hex("01 02"));
    Store(15, {});
    EXPECT_HR(Read(4001), 0x84060005);
    EXPECT_HR(Read(200), 0x8406000B);
    EXPECT_THAT(TakeDescription(), HasSubstr("PMM_RECORD_NOT_FOUND"));
    EXPECT_HR(Read(400), 0x8406000A);
    EXPECT_HR(Try([&] { m_pelka.ReadValue(4001); }), 0x84060005);
    EXPECT_HR(Try([&] { m_pelka.ReadValue(200); }), 0x8406000B);
    EXPECT_HR(Try([&] { m_pelka.ReadValue(400); }), 0x8406000A);

    Script({Silence(), AsUsual(), MemoryStatus(10), MemoryStatus(17), AsUsual(), MemoryStatus(10)});
    EXPECT_HR(Read(300), 0x8406000A);
    EXPECT_HR(Read(300), 0x8406000A) << "the second try is the last";
    EXPECT_HR(Read(300), S_OK);
    EXPECT_EQ(m_read, (Values{{300, 1}, {301, 2}}));
}

// Where a failed read is told shows in the failure's text, which the features log.
TEST_F(PermUpdate, TellsEachFailedReadFromItsOwnPlace)
{
    Store(5, Hex("01 02"));
    const auto textOf = [](auto&& operation) -> std::string {
        try {
            operation();
        } catch (const Oxv::CHrException& failure) {
            return failure.GetText();
        }
        return "no failure";
    };
    const auto read = [&](LONG id) { return [this, id] { m_pelka.Read(id, *CreateValues().Get()); }; };
    const auto readValue = [&](LONG id) { return [this, id] { m_pelka.ReadValue(id); }; };
    const std::tuple<std::vector<Reply>, std::function<void()>, const char*> cases[] = {
        {{}, read(200), "(544)"},
        {{Silence()}, read(300), "(562)"},
        {{AsUsual(), MemoryStatus(10), MemoryStatus(17)}, read(300), "(562)"},
        {{}, readValue(200), "(645)"},
        {{Silence()}, readValue(300), "(647)"},
    };
    for (const auto& [replies, operation, site] : cases) {
        for (const Reply& reply : replies)
            Script({reply});
        EXPECT_EQ(textOf(operation),
                  std::string(R"(feature_hidden_gsmpermupdate\gsmpermupdate)") + site + " : Warning: ");
    }
}

TEST_F(PermUpdate, RunsTheOperationsOfOneRootOneAtATime)
{
    Store(4, Record(110, 0xAA));
    m_root->tarvo.UpdatePmmIndexes(false);
    std::thread other;
    Script({Meanwhile([&] {
        other = std::thread([&] { EXPECT_HR(Write(m_root->tarvo, {{4201, 0x0304}}), S_OK); });
        Sleep(100); // time for it to break in, if it could
    })});
    EXPECT_HR(Write({{4200, 0x0102}}), S_OK);
    other.join();
    EXPECT_EQ(Stored(4), Record(110, 0xAA, {{0, "01 02 03 04"}}));
}

} // namespace
