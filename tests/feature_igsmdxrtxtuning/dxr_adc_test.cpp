// The Tx ADC measurement's frames, byte by byte.
#include "feature_igsmdxrtxtuning/dxr_adc.h"
#include "support/hex.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

CDxrAdcSettings Defaults()
{
    CDxrAdcSettings settings{6, {}, 0, {1, 3, 2047, 0, 0, 0, 1, 1, 1}};
    settings.entries.fill(1);
    return settings;
}

TEST(DxrAdcRequest, SendsTheSettingsInTheirPlaces)
{
    EXPECT_EQ(ToHex(DxrAdcPayload(Defaults())), "06 7F FF FF 00 00 01 03 07 FF 01 00 00 00 01 01");

    CDxrAdcSettings settings = {1, {}, 700, {0x101, 2, 0x1234, 4, 5, 6, 7, 8, 9}};
    EXPECT_EQ(ToHex(DxrAdcPayload(settings)), "01 00 00 00 02 BC 01 02 12 34 07 04 05 06 09 08");
}

TEST(DxrAdcRequest, MasksTheLevelsWhoseEntryIsOne)
{
    const std::pair<std::vector<std::size_t>, std::string> cases[] = {
        {{0}, "40 00 00"},
        {{7}, "00 80 00"},
        {{22}, "00 00 01"},
        {{0, 15, 22}, "40 00 81"},
    };
    for (const auto& [ones, mask] : cases) {
        CDxrAdcSettings settings = Defaults();
        settings.entries.fill(2); // counts as 0
        for (const std::size_t entry : ones)
            settings.entries[entry] = 1;
        const Bytes payload = DxrAdcPayload(settings);
        EXPECT_EQ(ToHex(ByteView(payload).subspan(1, 3)), mask);
    }
}

// Two blocks of 41 bytes, of the PA modes given.
Bytes Reply(std::uint8_t firstPaMode, std::uint8_t secondPaMode)
{
    Bytes frame = Hex("00 10 00 F1 00 00 40 00 01 C3 00 00 00 02");
    for (const std::uint8_t paMode : {firstPaMode, secondPaMode}) {
        const Bytes head = {0, 8, 0, 0, 0, 38, 0, paMode};
        frame.insert(frame.end(), head.begin(), head.end());
        for (int i = 0; i < 32; ++i)
            frame.push_back(static_cast<std::uint8_t>(paMode * 100 + i));
        frame.push_back(0);
    }
    return frame;
}

std::vector<std::int32_t> Series(std::int32_t first)
{
    std::vector<std::int32_t> values;
    for (int i = 0; i < 32; ++i)
        values.push_back(first + i);
    return values;
}

TEST(DxrAdcReply, FilesEachBlockUnderItsPaMode)
{
    const CDxrAdcReply reply = ParseDxrAdcReply(Reply(0, 1));
    EXPECT_EQ(reply.fault, EDxrAdcFault::None);
    EXPECT_EQ(reply.readings.low, Series(0));
    EXPECT_EQ(reply.readings.high, Series(100));

    const CDxrAdcReply both = ParseDxrAdcReply(Reply(2, 0));
    auto twice = Series(200);
    const auto second = Series(0);
    twice.insert(twice.end(), second.begin(), second.end());
    EXPECT_EQ(both.readings.low, twice) << "any PA mode but 1 is the low one";
    EXPECT_THAT(both.readings.high, IsEmpty());

    const CDxrAdcReply none = ParseDxrAdcReply(Hex("00 10 00 F1 00 00 40 00 01 C3 00 00 00 00"));
    EXPECT_EQ(none.fault, EDxrAdcFault::None);
    EXPECT_THAT(none.readings.low, IsEmpty());
}

TEST(DxrAdcReply, IsReadOnlyAsFarAsItWasReceived)
{
    const Bytes whole = Reply(0, 1);
    // Without the message id, the status, the count, all of the first block, or the last byte of the second.
    for (const std::size_t length : {9, 11, 13, 14, 54, 95}) {
        const CDxrAdcReply reply = ParseDxrAdcReply(ByteView(whole).first(length));
        EXPECT_EQ(reply.fault, EDxrAdcFault::Truncated) << length;
        EXPECT_THAT(reply.readings.low, IsEmpty());
    }
}

TEST(DxrAdcReply, TellsItsFaults)
{
    const std::pair<std::size_t, EDxrAdcFault> cases[] = {
        {9, EDxrAdcFault::WrongMessage},
        {11, EDxrAdcFault::Refused},
        {14 + 1, EDxrAdcFault::Layout},
        {14 + 41 + 5, EDxrAdcFault::Layout},
    };
    for (const auto& [at, fault] : cases) {
        Bytes frame = Reply(0, 1);
        frame[at] ^= 1;
        const CDxrAdcReply reply = ParseDxrAdcReply(frame);
        EXPECT_EQ(reply.fault, fault) << at;
        EXPECT_THAT(reply.readings.low, IsEmpty());
    }
}

} // namespace
