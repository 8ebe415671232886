/*
 * Checks ReadRssi against a scripted phone: how the reply becomes decibels, that access level 0 is
 * enough, and that a failed read leaves the caller's value untouched.
 */
#include "support/dll.h"

using namespace testing;
using namespace Simulator;

namespace {

class Rssi : public WithRoot {
protected:
    ComPtr<IGsmRssi> m_rssi = Get(m_root, &IGsmRf::get_GsmRssi);
    double m_dbm = 1;
};

TEST_F(Rssi, IsReadInSixtyFourthsOfADecibelWithoutADemand)
{
    m_host.SetAccessLevel(0);
    Script({Answer(Hex("0A E6 FF")), Answer(Hex("0A 00 20"))});
    EXPECT_HR(m_rssi->ReadRssi(0, &m_dbm), S_OK);
    // The reply's last two bytes are signed, high byte first: E6 FF is -6401, and -6401 / 64 =
    // -100.015625. 00 20 is 32, which gives 0.5.
    EXPECT_EQ(m_dbm, -100.015625);
    EXPECT_HR(m_rssi->ReadRssi(2, &m_dbm), S_OK);
    EXPECT_EQ(m_dbm, 0.5);
    EXPECT_THAT(Sent(), ElementsAre("F1: 0A 00 00", "F1: 0A 02 00"));
}

TEST_F(Rssi, LeavesTheValueAloneWhenItFails)
{
    EXPECT_HR(m_rssi->ReadRssi(3, nullptr), 0x84060602);
    EXPECT_HR(m_rssi->ReadRssi(3, &m_dbm), 0x84060600);
    EXPECT_HR(m_rssi->ReadRssi(-1, &m_dbm), 0x84060600);
    EXPECT_THAT(Sent(), IsEmpty());

    Script({Silence(), Answer(Hex("0A E7"))});
    EXPECT_HR(m_rssi->ReadRssi(1, &m_dbm), 0x84009004);
    EXPECT_HR(m_rssi->ReadRssi(1, &m_dbm), 0x84030016);
    EXPECT_EQ(m_dbm, 1);
}

} // namespace
