// Sends a frame through the classes of a description that uses every construct of the notation, as the build makes
// and compiles them for the servers.
#include <wkm_grammar_kpl.h>

#include "support/hex.h"

#include <gtest/gtest.h>

using namespace Oxv::ServerApi::Grammar;

namespace {

CLevel Level(std::int32_t level, std::uint32_t step)
{
    CLevel made;
    made.SetLevel(level);
    made.SetStep(step);
    return made;
}

CGrammarReq Request()
{
    CGrammarReq request(5, -70000, 9);
    request.AddFixed(0x0102);
    request.AddFixed(0x0304);
    request.AddLevels(Level(-2, 2));
    request.AddLevels(Level(0x0105, 7));
    CPoint_001_002 point;
    point.SetBand(6);
    CLevel level;
    level.SetLevel(3);
    point.SetLevel(level);
    request.SetPoint(point);
    request.AddWords(0x01020304);
    request.AddWords(0xA0B0C0D0);
    request.AddSteps(Level(-1, 1));
    request.AddSteps(Level(0x10, 2));
    CSbSetup setup;
    setup.SetChannel(0x0203);
    request.AddSbSetup(setup);
    CSbValues values;
    values.AddValues(0x0A0B);
    request.AddSbValues(values);
    request.SetTail(Level(0x7FFF, 9));
    return request;
}

TEST(Grammar, SendsAFrameThroughEveryConstruct)
{
    const SharedBytes frame = Request().GetData();
    EXPECT_EQ(ToHex(*frame), "00 00 10 63 00 46 00 00 00 03 04 05 FF FE EE 90 09 00 00 01 02 03 04 "
                             "FF FE 02 00 01 05 07 00 06 00 03 02 00 00 02 01 02 03 04 A0 B0 C0 D0 "
                             "FF FF 01 00 00 10 02 00 00 07 00 08 02 03 FD 00 00 08 08 00 01 0A 0B 00 00 00 "
                             "7F FF 09 00");

    CGrammarResp reply;
    reply.SetData(*frame);
    EXPECT_EQ(reply.GetMode(), 5U);
    EXPECT_EQ(reply.GetOffset(), -70000);
    ASSERT_EQ(reply.GetFixedCount(), 2U);
    EXPECT_EQ(reply.GetFixed(1), 0x0304U);
    ASSERT_EQ(reply.GetLevelsCount(), 2U);
    EXPECT_EQ(reply.GetLevels(0).GetLevel(), -2);
    EXPECT_EQ(reply.GetLevels(1).GetStep(), 7U);
    EXPECT_EQ(reply.GetPoint_001_002().GetBand(), 6U);
    EXPECT_EQ(reply.GetPoint_001_002().GetLevel().GetLevel(), 3);
    ASSERT_EQ(reply.GetWordsCount(), 2U);
    EXPECT_EQ(reply.GetWords(1), 0xA0B0C0D0U);
    ASSERT_EQ(reply.GetStepsCount(), 2U);
    EXPECT_EQ(reply.GetSteps(1).GetLevel(), 0x10);
    ASSERT_EQ(reply.GetSbSetupCount(), 1U);
    EXPECT_EQ(reply.GetSbSetup(0).GetChannel(), 0x0203U);
    EXPECT_EQ(reply.GetSbSetup(0).GetOffset(), -3);
    ASSERT_EQ(reply.GetSbValuesCount(), 1U);
    EXPECT_EQ(reply.GetSbValues(0).GetValues(0), 0x0A0BU);
    EXPECT_EQ(reply.GetTail().GetLevel(), 0x7FFF);
    EXPECT_EQ(reply.GetTail().GetStep(), 9U);
}

TEST(Grammar, FillsAFrameToItsLastByte)
{
    // Ten bytes of header and ids, the mode, one of padding up to the twelfth, and the filler: 65541 bytes, of which
    // the frame's length counts all but the first six.
    const SharedBytes frame = CFullFrameReq(1).GetData();
    ASSERT_EQ(frame->size(), 65541U);
    EXPECT_EQ(ToHex(ByteView(*frame).first(14)), "00 00 10 63 FF FF 00 00 00 05 01 00 00 00");
}

TEST(Grammar, CodesARecordAtTheVersionOfTheReplyThatHoldsIt)
{
    const std::uint8_t frame[] = {0x00, 0x00, 0x10, 0x63, 0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x2A};
    CLateResp reply;
    reply.SetData(frame);
    EXPECT_EQ(reply.GetHolder().GetLate().GetLevel(), 0x2AU);
}

} // namespace
