#include "communicationstream/message.h"

#include "support/recording_log.h"

#include <gmock/gmock.h>

using namespace testing;
using namespace Oxv::Communication;

namespace {

class KplMessage : public Test {
protected:
    CRecordingLog m_log;
    CKplMessage m_message{m_log};
};

TEST_F(KplMessage, IsBuiltByHandAndKeepsItsLengthUpToDate)
{
    EXPECT_EQ(ToHex(*m_message.GetData()), "00 00 10 00 00 02 00 00");

    EXPECT_HR(m_message.SetHeaderByte(3, 0xF1), 0x04000000);
    EXPECT_HR(m_message.SetHeaderByte(9, 0x13), 0x04000000);
    m_message.AppendByte(HiWord(0x123456)).AppendByte(HiByte(0x123456)).AppendByte(LoByte(0x123456));
    m_message.ByteAt(14) = 0xAA;
    EXPECT_HR(m_message.SetBytes(14, Hex("BB CC").data(), 2), 0x04000000);
    EXPECT_EQ(ToHex(m_message.GetRawData()), "00 00 10 F1 00 0A 00 00 00 13 12 34 56 00 BB CC");

    m_message.ByteAt(0x107);
    EXPECT_EQ(ToHex(m_message.GetRawData().subspan(4, 2)), "01 02");
}

TEST_F(KplMessage, RefusesBadArgumentsAndStaysAsItWas)
{
    EXPECT_HR(m_message.SetHeaderByte(10, 1), 0x8400A003);
    EXPECT_HR(m_message.SetHeaderByte(-1, 1), 0x8400A003);
    EXPECT_HR(m_message.SetBytes(20, nullptr, 1), 0x8400A002);
    EXPECT_THAT(m_log.Take(), ElementsAre("1 8400A003: stream", "1 8400A003: stream", "1 8400A002: stream"));
    EXPECT_THAT([&] { m_message.SetData({}); }, ThrowsMessage<std::out_of_range>("invalid vector<T> subscript"));
    EXPECT_EQ(m_message.GetSize(), 8U);

    CMessage stub(EMessageType::Vexlo, m_log);
    stub.ByteAt(4);
    EXPECT_THROW(stub.GetData(), std::out_of_range);
    EXPECT_THROW(CMessage(EMessageType::Unchecked, m_log).GetRawData(), std::out_of_range);
    EXPECT_THAT([] { *SharedBytes(); }, ThrowsMessage<std::logic_error>("use of NULL counting_ptr"));
}

TEST_F(KplMessage, KeepsTheTailOfALongerFrameButDoesNotReadIt)
{
    m_message.SetData(Hex("00 10 00 F1 00 06 40 00 01 F0 17 00"));
    EXPECT_HR(CheckServiceNotAuthenticated(m_message), 0x8403002E);

    m_message.SetData(Hex("00 10 00 F1 00 04 40 00 02 F0"));
    EXPECT_EQ(ToHex(m_message.GetReceived()), "00 10 00 F1 00 04 40 00 02 F0");
    EXPECT_HR(CheckServiceNotAuthenticated(m_message), 0);
    EXPECT_EQ(ToHex(m_message.GetRawData()), "00 10 00 F1 00 06 40 00 02 F0 17 00");

    for (const char* other : {"00 10 00 F1 00 05 40 00 03 F0 01", "00 10 00 F1 00 05 40 00 03 10 17"}) {
        m_message.SetData(Hex(other));
        EXPECT_HR(CheckServiceNotAuthenticated(m_message), 0);
    }
}

TEST(FrameDump, ShowsAtMostAHundredBytes)
{
    EXPECT_EQ(DumpMessageBytes({}), "");
    EXPECT_EQ(DumpMessageBytes(Hex("01 AB")), "01,ab");
    EXPECT_THAT(DumpMessageBytes(Bytes(100, 0xF0)), AllOf(SizeIs(299), EndsWith(",f0")));
    EXPECT_THAT(DumpMessageBytes(Bytes(101, 0xF0)), AllOf(SizeIs(310), EndsWith(",f0|Truncated|")));
}

} // namespace
