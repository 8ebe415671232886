/*
 * Pins down the byte layout of log records, the conditions under which a level is logged, and the
 * trace objects that log a function's entry and exit. Records are compared as hex or read back as
 * text. The tests also count allocations, since small records and a switched-off log must not use
 * the heap.
 */
#include "diagnostics/log.h"

#include "support/allocations.h"
#include "support/recording_log.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

std::string BytesOf(const CDLogRecord& record)
{
    return ToHex({record.Bytes(), record.Length()});
}

TEST(LogRecord, PacksEachKindOfItem)
{
    // A null text adds no item at all, while an empty one adds its tag 01 and a length of 0.
    EXPECT_EQ(BytesOf(CDLogRecord().AppendString(nullptr).AppendString("")), "01 00 00 00 00");
    // A text is its tag, a four-byte length with the low byte first, and the characters without a
    // terminator; a value is its tag and four bytes in the same order.
    EXPECT_EQ(BytesOf(CDLogTextRecord("A").AppendValue(EValueTag::Code, 6)), "01 01 00 00 00 41 02 06 00 00 00");
    EXPECT_EQ(BytesOf(CDLogRecord().AppendValue(EValueTag::Index, 0x01020304).AppendValue(EValueTag::Quantity, -2)),
              "10 04 03 02 01 11 FE FF FF FF");
    EXPECT_EQ(BytesOf(CDLogRecord().AppendDouble(-1.5)), "16 00 00 00 00 00 00 F8 BF");

    EXPECT_EQ(BytesOf(CDLogErrorRecord(0x04060005, "Ab")), "03 05 00 06 04 01 02 00 00 00 41 62");
    EXPECT_EQ(BytesOf(CDLogErrorRecord(-1, nullptr)), "03 FF FF FF FF");
    EXPECT_EQ(BytesOf(CDLogEventRecord(ELogEvent::Entered, "Ab")), "04 01 01 02 00 00 00 41 62");
    EXPECT_EQ(BytesOf(CDLogEventRecord(ELogEvent::Left, nullptr)), "04 02");
    EXPECT_EQ(BytesOf(CDLogObjectRecord(true, "A")), "04 03 01 01 00 00 00 41");
    EXPECT_EQ(BytesOf(CDLogObjectRecord(false, "A")), "04 04 01 01 00 00 00 41");
    // The frame's bytes come first with their own length, 2, and then a text item of 6 characters,
    // "In - x".
    EXPECT_EQ(BytesOf(CDLogMessageRecord(Hex("00 F1"), "x", MessageDirection::In)),
              "8C 02 00 00 00 00 F1 01 06 00 00 00 49 6E 20 2D 20 78");
}

TEST(LogRecord, NamesAFramesDirection)
{
    const auto read = [](const char* text, int direction) {
        const CDLogMessageRecord record({}, text, static_cast<MessageDirection>(direction));
        return ReadRecord({record.Bytes(), record.Length()});
    };
    EXPECT_EQ(read(nullptr, 0), "[] NA");
    EXPECT_EQ(read("", 2), "[] Out");
    EXPECT_EQ(read("x", 3), "[] Invalid MessageDirection - x");
}

TEST(LogRecord, MovesToTheHeapOnlyBeyond1024BytesAndKeepsItsItems)
{
    // With one byte of tag and four of length, 1019 characters make exactly 1024 bytes, the most
    // that fits without the heap.
    const std::string first(1019, 'a');
    const std::string last(5000, 'c');
    CDLogRecord record;

    EXPECT_EQ(CountAllocations([&] { record.AppendString(first.c_str()); }), 0U);
    EXPECT_EQ(record.Length(), 1024U);
    // The first of these items outgrows the 1024 bytes; the second must fit into the room gained
    // by that one allocation.
    EXPECT_EQ(CountAllocations([&] { record.AppendString("").AppendString("b"); }), 1U);
    record.AppendString(last.c_str());
    EXPECT_EQ(ReadRecord({record.Bytes(), record.Length()}), first + "b" + last);
}

TEST(TraceSettings, NeedOurMaskBitAndTheLevel)
{
    const auto logged = [](std::int32_t level, std::uint32_t mask) {
        const CScopedTraceSettings settings(level, mask);
        return std::vector{IsLogged(ELogLevel::Error), IsLogged(ELogLevel::Message), IsLogged(ELogLevel::Trace)};
    };
    EXPECT_THAT(logged(-1, 0x20), ElementsAre(false, false, false));
    EXPECT_THAT(logged(2, 0x21), ElementsAre(true, true, false));
    EXPECT_THAT(logged(9, 0x20), ElementsAre(true, true, true));
    // The highest level is no help when every mask bit except 0x20 is set.
    EXPECT_THAT(logged(9, ~0x20U), ElementsAre(false, false, false));
}

TEST(FunctionTrace, FollowsTheSettingsOfEachMoment)
{
    CRecordingLog log;
    CScopedTraceSettings settings(3);
    {
        const CDLogFunctionTrace outer("Outer", log);
        // Inner is created while level 3 is off and destroyed while it is on again, so only its
        // exit is logged. Entry and exit each ask the settings anew, and the exit still knows the
        // name.
        settings.level = 2;
        const CDLogFunctionTrace inner("Inner", log);
        settings.level = 3;
    }
    EXPECT_THAT(log.Take(), ElementsAre("3 >Outer", "3 <Inner", "3 <Outer"));
}

TEST(FunctionTrace, AllocatesNothingWithTheLogOff)
{
    CRecordingLog log;
    // Too long for a record's 1024 bytes, so building the record before asking the settings would
    // show up as an allocation.
    const std::string longName(2000, 'n');
    EXPECT_EQ(CountAllocations([&] { const CDLogFunctionTrace trace(longName.c_str(), log); }), 0U);
    EXPECT_THAT(log.Take(), IsEmpty());
}

} // namespace
