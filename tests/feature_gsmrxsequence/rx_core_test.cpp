#include "feature_gsmrxsequence/rx_reply.h"
#include "feature_gsmrxsequence/rx_store.h"
#include "support/server_errors.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace testing;

namespace {

// A frame of the DSP's server, from the message id on.
Bytes Reply(const std::string& message)
{
    Bytes frame = Hex("00 10 00 F1 00 00 40 00 07 " + message);
    frame[5] = static_cast<std::uint8_t>(frame.size() - 6);
    return frame;
}

std::string Words(std::size_t count)
{
    std::string words;
    for (std::size_t i = 0; i < count; ++i)
        words += " 00 40";
    return words;
}

TEST(RxNumbers, RoundAndWrapAsTheFieldsNeed)
{
    EXPECT_EQ(RoundToFixedPoint(0.5, 6), 32);
    EXPECT_EQ(RoundToFixedPoint(-0.0078125, 6), -1);
    EXPECT_EQ(RoundToFixedPoint(0.0078125, 6), 1);
    EXPECT_EQ(RoundToFixedPoint(-1.5 / 64, 6), -2);
    EXPECT_EQ(RoundToFixedPoint(std::nan(""), 6), 0);
    EXPECT_EQ(ScaledLevel(-90.0), -5760);
    EXPECT_EQ(ScaledLevel(-90.0078125), -5761);
    EXPECT_EQ(ScaledLevel(1000.0), -1536);
    EXPECT_EQ(ScaledAccuracy(4.0), 256);
    EXPECT_EQ(ScaledAccuracy(-1.0), 0xFFC1);
    EXPECT_EQ(WholeLevel(-60.9), 60U);
    EXPECT_EQ(WholeLevel(1e12), 0xFFFFFFFFU);

    const std::pair<std::uint32_t, std::uint16_t> kSlopes[] = {
        {14, 64366}, {13, 3781}, {1, 49152}, {0, 0}, {1000, 901}};
    for (const auto& [raw, slope] : kSlopes)
        EXPECT_EQ(AfcSlope(raw), slope) << raw;
}

TEST(RxNumbers, StoreEachKindInItsOwnForm)
{
    EXPECT_EQ(StoredAmRegister(-12), 12);
    EXPECT_EQ(StoredAmRegister(3.5), 896);
    EXPECT_EQ(StoredOffset(-1.0, false), 65473);
    EXPECT_EQ(StoredOffset(-1.0, true), -64);
    EXPECT_EQ(StoredOffset(0.99, false), 63);
    EXPECT_EQ(StoredOffset(2.0, true), 128);
    EXPECT_EQ(StoredChannelFilter(7.9), 231);
    EXPECT_EQ(StoredChannelFilter(259), 99);
    EXPECT_EQ(StoredChannelFilterPair(5, 9), std::pair(0.0, 169.0));
    EXPECT_EQ(StoredChannelFilterPair(300, 1), std::pair(5.0, 129.0));
}

TEST(RxNumbers, GiveTheDownlinkFrequencyOfAChannel)
{
    const struct {
        std::int32_t band;
        std::uint32_t channel;
        std::uint32_t hz;
    } kCases[] = {{0, 1, 935267710},    {0, 124, 959867710},  {0, 975, 925267710},
                  {1, 512, 1805267710}, {2, 512, 1930267710}, {6, 128, 869267710}};
    for (const auto& [band, channel, hz] : kCases)
        EXPECT_EQ(ChannelFrequency(band, channel), hz) << band << ' ' << channel;
    EXPECT_EQ(ChannelFrequency(3, 1), std::nullopt);
}

TEST(RxNumbers, MapEachFailedStep)
{
    EXPECT_EQ(Code(RxSequenceStatusToHr(0xFFFC, 4)), "8406021F");
    EXPECT_EQ(Code(RxSequenceStatusToHr(0, 4)), "84060216");
    EXPECT_EQ(Code(RxSequenceStatusToHr(0x1234, 32)), "84060211");
    EXPECT_EQ(Code(RxSequenceStatusToHr(0xFFFF, 64)), "84060216");
}

TEST(RxReply, LeavesTheAfcResultsOutWhenThereAreNone)
{
    // Failed step and status, then 44 words, AFC done at byte 42.
    const std::string words = "00 00 00 00" + Words(14) + " 00 00" + Words(30);
    const CRxReply without = ReadRxReply(kTarvoRx, Reply("23 " + words), 3);
    EXPECT_EQ(without.values.size(), 30U);
    EXPECT_EQ(without.values[2].id, 3300);
    EXPECT_EQ(without.values[26].id, 4401);
    EXPECT_EQ(without.values[26].value, 64.0);

    const CRxReply generic = ReadRxReply(kPelkaRx, Reply("23 " + words), 0);
    EXPECT_EQ(generic.values.size(), 42U);
    EXPECT_EQ(generic.measuredAfc, std::nullopt);
}

TEST(RxReply, ReadsNoFurtherThanTheFrameGoes)
{
    // As the decoder tells it.
    const std::string endsEarly = R"(84030016 .\helpers\decoder(1400): ~GsmDspTest::CTestRxSequenceResp2::SetData())";
    const std::string failure = "23 00 04 FF FF";
    EXPECT_EQ(ReadRxReply(kDxrRx, Reply(failure), 0).failedStep, 4U);
    EXPECT_EQ(ReadRxReply(kTarvoRx, Reply(failure), 0).status, 0xFFFFU);
    // The generic chip's reply is decoded whole before its step is looked at.
    EXPECT_EQ(ErrorOf([&] { CheckRxReply(kPelkaRx, Reply(failure)); }), endsEarly);
    EXPECT_EQ(ErrorOf([&] { ReadRxReply(kPelkaRx, Reply(failure), 0); }), endsEarly);
    EXPECT_EQ(ReadRxReply(kPelkaRx, Reply(failure + Words(45)), 0).status, 0xFFFFU);

    const std::string dxr = "23 00 00 00 00" + Words(47);
    EXPECT_EQ(ReadRxReply(kDxrRx, Reply(dxr), 3).values.size(), 46U);
    for (const CRxChip* chip : {&kDxrRx, &kTarvoRx, &kPelkaRx}) {
        for (const std::string& cut : {failure.substr(0, 11), dxr.substr(0, 5 + 3 * 46)})
            EXPECT_EQ(ErrorOf([&] { ReadRxReply(*chip, Reply(cut), 0); }), endsEarly);
    }
}

TEST(RxReply, TurnsTheServersRefusalIntoItsOwn)
{
    try {
        CheckRxReply(kPelkaRx, Reply("F0 17 23"));
        ADD_FAILURE() << "no error";
    } catch (const Oxv::CHrException& refusal) {
        EXPECT_EQ(Code(refusal.GetHr()), "84060223");
    }
    // The other chips read the frame as it is.
    EXPECT_THAT(ErrorOf([] { ReadRxReply(kTarvoRx, Reply("F0 17 23"), 0); }), StartsWith("84030016"));
    EXPECT_EQ(ErrorOf([] { CheckRxReply(kTarvoRx, Reply("F0 17 23")); }), "no error");
    EXPECT_THAT(ErrorOf([] { CheckRxReply(kPelkaRx, Reply("24 00 00 00 00" + Words(47))); }), StartsWith("84030013"));
}

} // namespace
