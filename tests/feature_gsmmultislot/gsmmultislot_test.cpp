/*
 * Drives the multi-slot interface against a simulated phone and compares the frames that the phone
 * receives. SendBursts reads the settings, stops the RF, reads the bursts and only then sends its
 * own frame, so the number of stops among the sent frames tells how far a failing call got. The
 * bursts come either from the library's own set or from a set implemented here, which can fail at
 * chosen points.
 */
#include "support/dll.h"

using namespace testing;
using namespace Simulator;

namespace {

using IBursts = IGsmMultiSlotBursts;

constexpr const char* kStop = "F1: 0F";
// Eight pairs of burst type and AGC or power value; the fourth, 03 14, is type 3 with 20.
constexpr const char* kDefaultBursts = " 02 00 01 00 01 00 03 14 01 00 01 00 01 00 01 00";

class MultiSlot : public WithRoot {
protected:
    HRESULT Send() { return m_multiSlot->SendBursts(m_bursts.Get()); }

    ComPtr<IGsmMultiSlot> m_multiSlot = Get(m_root, &IGsmRf::get_GsmMultiSlot);
    ComPtr<IBursts> m_bursts = Get(m_multiSlot, &IGsmMultiSlot::CreateMultiSlotBursts);
};

TEST_F(MultiSlot, SendsEverySettingAndFillsTheFrameUp)
{
    m_bursts->put_Band(7);
    m_bursts->put_RxChannel(0x0102);
    m_bursts->put_TxChannel(0x0304);
    m_bursts->put_MonitorChannel(0x0506);
    m_bursts->put_AfcDac(-3);
    m_bursts->put_TxControlDataType(8);
    m_bursts->put_TxTimingAdvance(63);
    // The band takes one byte and each other setting two, high byte first: -3 becomes FF FD and
    // the timing advance 63 becomes 00 3F.
    const std::string settings = "F1: 92 00 07 01 02 03 04 05 06 FF FD 00 08 00 3F ";

    for (const LONG type : {4, 5, 6})
        EXPECT_HR(m_bursts->AddBurst(type, type + 16), S_OK);
    // Three bursts leave five places, which take the default pairs of those same places, so the
    // fourth is 03 14.
    EXPECT_HR(Send(), S_OK);
    // The filling went into the frame and not into the set, so this burst still gets the fourth
    // place. 255 fills its byte, FF.
    EXPECT_HR(m_bursts->AddBurst(1, 255), S_OK);
    EXPECT_HR(Send(), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(kStop, settings + "04 14 05 15 06 16 03 14 01 00 01 00 01 00 01 00", kStop,
                                    settings + "04 14 05 15 06 16 01 FF 01 00 01 00 01 00 01 00"));
    EXPECT_THAT(m_host.Connection().Clients(), ElementsAre(L"class CGsmMultiSlot"));
}

TEST_F(MultiSlot, HasDefaultsForEachBand)
{
    // The channels are 37, 700, 661 and 190 in hexadecimal; each band uses one for receiving,
    // sending and monitoring alike.
    const std::string channels[] = {" 00 25", " 02 BC", " 02 95", " 00 25", " 02 BC", " 02 95", " 00 BE", " 00 BE"};
    for (LONG band = 0; band <= 7; ++band) {
        // From the second round on the set is full of defaults, and AddBurst would refuse the
        // stray burst that SetBandDefaults is meant to replace.
        m_bursts->ClearBursts();
        m_bursts->AddBurst(9, 9);
        EXPECT_HR(m_bursts->SetBandDefaults(band), S_OK);
        EXPECT_HR(Send(), S_OK);
        const std::string& channel = channels[band];
        EXPECT_THAT(Sent(), ElementsAre(kStop, "F1: 92 00 0" + std::to_string(band) + channel + channel + channel +
                                                   " 00 00 00 00 00 00" + kDefaultBursts));
    }

    // An unknown band is reported but stored all the same, while the channels remain those of band
    // 7.
    for (const LONG band : {8, -2}) {
        EXPECT_HR(m_bursts->SetBandDefaults(band), 0x8406050C);
        EXPECT_EQ(Get(m_bursts, &IBursts::get_Band), band);
        EXPECT_EQ(Get(m_bursts, &IBursts::get_RxChannel), 190);
    }
}

TEST_F(MultiSlot, KeepsAFullSetAsItIs)
{
    // Both arguments are wrong here and the type's error wins; the next call, with a valid type,
    // brings out the error for the value.
    EXPECT_HR(m_bursts->AddBurst(0, -1), 0x84060504);
    EXPECT_HR(m_bursts->AddBurst(1, -1), 0x84060505);
    for (LONG i = 1; i <= 8; ++i)
        EXPECT_HR(m_bursts->AddBurst(i, 0), S_OK);
    EXPECT_HR(m_bursts->AddBurst(9, 0), 0x84060509);
    // Eight bursts of the host's own survive the defaults, unlike the single one in the test
    // above; only the settings, such as channel 700, are taken over.
    EXPECT_HR(m_bursts->SetBandDefaults(1), S_OK);
    EXPECT_HR(Send(), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(kStop, EndsWith("02 BC 00 00 00 00 00 00 "
                                                    "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00")));
}

TEST_F(MultiSlot, TakesTheHostsBurstsWithTheBandDefaultsOnceTheirBurstsAreCleared)
{
    EXPECT_HR(m_bursts->SetBandDefaults(6), S_OK);
    EXPECT_EQ(Get(m_bursts, &IBursts::get_Count), 8);
    // The defaults count as eight real bursts, so there is no room until they are cleared.
    EXPECT_HR(m_bursts->AddBurst(4, 9), 0x84060509);

    // Clears the bursts alone: the frame below still has band 6 and its channel 190.
    EXPECT_HR(m_bursts->ClearBursts(), S_OK);
    EXPECT_HR(m_bursts->AddBurst(4, 9), S_OK);
    EXPECT_HR(Send(), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(kStop, "F1: 92 00 06 00 BE 00 BE 00 BE 00 00 00 00 00 00 "
                                           "04 09 01 00 01 00 03 14 01 00 01 00 01 00 01 00"));
}

TEST_F(MultiSlot, ChecksItsGettersAndTheTimingAdvance)
{
    // An unset band is reported before the null pointer is noticed; once the band is set, the same
    // call further down gives 0x84060500.
    EXPECT_HR(m_bursts->get_Band(nullptr), 0x8406050A);
    EXPECT_HR(m_bursts->get_TxTimingAdvance(nullptr), 0x84060500);
    for (const auto get : {&IBursts::get_RxChannel, &IBursts::get_TxChannel, &IBursts::get_MonitorChannel,
                           &IBursts::get_AfcDac, &IBursts::get_TxControlDataType}) {
        // A setting that was never put reads as -1.
        EXPECT_EQ(Get(m_bursts, get), -1);
        EXPECT_HR((m_bursts.Get()->*get)(nullptr), 0x84060500);
    }

    m_bursts->SetBandDefaults(0);
    ComPtr<IGsmMultiSlotBurst> burst;
    ASSERT_HR(m_bursts->get_Item(1, burst.GetAddressOf()), S_OK);
    for (const HRESULT hr : {m_bursts->get_Band(nullptr), burst->get_BurstType(nullptr), burst->get_AgcOrPower(nullptr),
                             m_multiSlot->CreateMultiSlotBursts(nullptr), m_multiSlot->SendBursts(nullptr)})
        EXPECT_HR(hr, 0x84060500);

    // The range ends at 63, and a refused value leaves the stored one, here 0, untouched.
    EXPECT_HR(m_bursts->put_TxTimingAdvance(64), 0x84060508);
    EXPECT_HR(m_bursts->put_TxTimingAdvance(-1), 0x84060508);
    EXPECT_EQ(Get(m_bursts, &IBursts::get_TxTimingAdvance), 0);
}

TEST_F(MultiSlot, TouchesTheRadioOnlyOnceTheSettingsHaveBeenRead)
{
    m_host.SetAccessLevel(2);
    // Access is checked before the argument, so the null set is not what gets reported. Level 3 is
    // enough to send.
    EXPECT_HR(m_multiSlot->SendBursts(nullptr), E_ACCESSDENIED);
    m_host.SetAccessLevel(3);
    // The missing band is reported first, then the missing timing advance, both before anything is
    // sent.
    EXPECT_HR(Send(), 0x8406050A);
    m_bursts->put_Band(0);
    EXPECT_HR(Send(), 0x84060508);
    EXPECT_THAT(Sent(), IsEmpty());

    m_bursts->put_TxTimingAdvance(0);
    // The empty set is noticed only after the stop, so this failure leaves the RF off.
    EXPECT_HR(Send(), 0x8406050E);
    m_bursts->AddBurst(1, 0);
    // With a burst in the set the call gets past that check, but still fails between the stop and
    // the burst frame.
    EXPECT_HR(Send(), 0x84030024);
    EXPECT_THAT(Sent(), ElementsAre(kStop, kStop));
}

TEST_F(MultiSlot, ShowsBothFramesWhenThePhoneReportsAStatus)
{
    m_bursts->SetBandDefaults(0);
    // The first reply serves the stop, so that the status 05 answers the burst frame.
    Script({AsUsual(), Answer(Hex("C2 00 05"))});
    EXPECT_HR(Send(), 0x84060503);
    EXPECT_THAT(TakeDescription(), MatchesRegex("GSM RF: The phone could not start the bursts .server GSM DSP.*, "
                                                "request 00,00,10,f1,00,22,.*,01,00, reply 00,10,00,f1,.*,c2,00,05.."));
}

TEST_F(MultiSlot, StopsThroughTheRfControlWithoutADemand)
{
    // Stopping needs no access level, whereas SendBursts is refused even at 2.
    m_host.SetAccessLevel(0);
    EXPECT_HR(m_multiSlot->Reserved1(), S_OK);
    EXPECT_HR(m_multiSlot->Stop(), S_OK);
    Script({Silence()});
    EXPECT_HR(m_multiSlot->Stop(), 0x84009004);
    // Two stops for three calls that could have sent one: Reserved1 succeeds without sending
    // anything.
    EXPECT_THAT(Sent(), ElementsAre(kStop, kStop));
}

// A burst of the host's own. Its type getter writes a value even when it returns a failure, so a
// caller that ignores the result would go on with 2.
struct CForeignBurst : CForeign<IGsmMultiSlotBurst> {
    STDMETHODIMP get_BurstType(LONG* value) override { return *value = 2, result; }
    STDMETHODIMP get_AgcOrPower(LONG* value) override { return *value = 9, S_OK; }

    HRESULT result = S_OK;
};

// A set of the host's own whose members a test changes between calls, to make the settings, the
// count or the items fail separately.
struct CForeignBursts : CForeign<IBursts> {
    STDMETHODIMP get_Count(LONG* value) override { return ++countReads, *value = count, S_OK; }
    STDMETHODIMP get_Item(LONG, IGsmMultiSlotBurst** item) override
    {
        // Without delivery it claims success but leaves the item pointer unwritten, which the
        // caller has to notice by itself.
        return delivers ? burst.QueryInterface(IID_PPV_ARGS(item)) : S_OK;
    }

// Defines a getter that gives 1 and returns the code shared by all settings, and a setter that
// refuses, since sending must only read the set.
#define SETTING(name)                                                                                                  \
    STDMETHODIMP get_##name(LONG* value) override                                                                      \
    {                                                                                                                  \
        return *value = 1, settings;                                                                                   \
    }                                                                                                                  \
    STDMETHODIMP put_##name(LONG) override                                                                             \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }
    SETTING(Band)
    SETTING(RxChannel)
    SETTING(TxChannel)
    SETTING(MonitorChannel)
    SETTING(AfcDac)
    SETTING(TxControlDataType)
    SETTING(TxTimingAdvance)

    STDMETHODIMP get__NewEnum(IUnknown**) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP AddBurst(LONG, LONG) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP ClearBursts() override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP SetBandDefaults(LONG) override
    {
        return E_NOTIMPL;
    }

    HRESULT settings = S_OK;
    LONG count = 1;
    int countReads = 0;
    bool delivers = true;
    CForeignBurst burst;
};

TEST_F(MultiSlot, TakesASetOfTheHostsOwnMakingForWhatItIsWorth)
{
    CForeignBursts bursts;
    EXPECT_HR(m_multiSlot->SendBursts(&bursts), S_OK);
    // Every setting is 1 and the burst is 02 09; the 01 00 after it shows that a foreign set is
    // filled up too.
    EXPECT_THAT(Sent(), ElementsAre(kStop, StartsWith("F1: 92 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02 09 01 00")));

    // A negative count is treated like an empty set and gives the same code.
    bursts.count = -1;
    EXPECT_HR(m_multiSlot->SendBursts(&bursts), 0x8406050E);
    bursts.count = 9;
    EXPECT_HR(m_multiSlot->SendBursts(&bursts), 0x8406050D);
    // The count is still 9, yet the burst's own error comes back, so bursts are read before the
    // excess is reported.
    bursts.burst.result = E_ABORT;
    EXPECT_HR(m_multiSlot->SendBursts(&bursts), E_ABORT);
    // The burst would still fail with E_ABORT, but it is never reached: the missing item is found
    // first.
    bursts.delivers = false;
    EXPECT_HR(m_multiSlot->SendBursts(&bursts), E_POINTER);
    EXPECT_THAT(Sent(), ElementsAre(kStop, kStop, kStop, kStop)) << "each failure of the bursts comes after the stop";

    bursts.countReads = 0;
    bursts.settings = E_ABORT;
    EXPECT_HR(m_multiSlot->SendBursts(&bursts), E_ABORT);
    EXPECT_THAT(Sent(), IsEmpty()) << "a failure of the settings comes before";
    EXPECT_EQ(bursts.countReads, 0) << "and the bursts are not read";
}

} // namespace
