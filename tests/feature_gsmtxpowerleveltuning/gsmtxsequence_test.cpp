// Tx sequences: the objects in which a station describes one, and the frames that the phone is sent for it.
#include "feature_gsmtxpowerleveltuning/values.h"
#include "support/dll_heap.h"

#include <cmath>

using namespace testing;
using namespace Simulator;

namespace {

using ITuning = IGsmTxPowerLevelTuning3;
using ISequence = IGsmTxSequence;

constexpr const char* kRfOff = "F1: 0F";

class TxSequence : public WithRoot {
protected:
    ComPtr<ITuning> Tuning(const wchar_t* chip = L"04")
    {
        m_host.Product().rfChip = chip;
        return Get(As<IGsmRf3>(m_root), &IGsmRf3::get_GsmTxPowerLevelTuning);
    }

    // Everything set but what the test sets itself.
    ComPtr<ISequence> NewSequence(LONG selection, LONG band, LONG edge)
    {
        auto sequence = Get(m_tuning, &ITuning::CreateTxSequence);
        EXPECT_HR(sequence->put_Selection(selection), S_OK);
        EXPECT_HR(sequence->put_Band(band), S_OK);
        EXPECT_HR(sequence->put_Edge(edge), S_OK);
        EXPECT_HR(sequence->put_RepeatCount(1), S_OK);
        EXPECT_HR(sequence->put_OnCount(2), S_OK);
        EXPECT_HR(sequence->put_OffTime(3), S_OK);
        return sequence;
    }

    ComPtr<ITuning> m_tuning = Tuning();
};

TEST_F(TxSequence, SendsEachSelectionsLevels)
{
    // Repeat count 1, on count 2, off time 3; one burst on channel 37 with power class 5 and PA mode 1.
    const struct {
        LONG selection, band, edge;
        double base; // negative: not set
        double level;
        const char* sent;
    } cases[] = {
        {0, 6, 1, 0.5, 0.75, "F1: 12 00 07 02 00 01 01 00 02 00 03 00 25 10 00 05 01"},
        {5, 1, 0, 0.25, 0.25, "F1: 12 05 01 01 00 01 01 00 02 00 03 00 25 00 00 05 01"},
        {2, 3, 0, -1, 0.5, "F1: 12 02 03 00 00 01 01 00 02 00 03 00 25 20 00 05 01"},
        {4, 0, 1, 0.5, 12, "F1: 12 04 03 00 00 01 01 00 02 00 03 00 25 00 0C 05 01"},
        {7, 2, 1, 0.5, 3, "F1: 12 07 05 02 00 01 01 00 02 00 03 00 25 00 03 05 01"},
        {0, 1, 0, 0.999023, 1, "F1: 12 00 01 03 FE 01 01 00 02 00 03 00 25 00 10 05 01"},
    };
    for (const auto& [selection, band, edge, base, level, sent] : cases) {
        const auto sequence = NewSequence(selection, band, edge);
        if (base >= 0) {
            EXPECT_HR(sequence->put_BaseLevel(base), S_OK);
        }
        EXPECT_HR(sequence->Add(37, level, 5, 1), S_OK);
        EXPECT_HR(m_tuning->Send(sequence.Get()), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(kRfOff, sent));
    }
}

TEST_F(TxSequence, RefusesWhatItCannotSendAsGiven)
{
    const struct {
        LONG selection, band, edge;
        double level;
        std::uint32_t code;
    } cases[] = {
        {0, 0, 0, 0.25, 0x84060305},       // below the base
        {4, 0, 0, 12.5, 0x84060306},       // not whole
        {7, 0, 0, 0.5, 0x84060306},        //
        {0, 3, 1, 0.75, 0x84060308},       // a band without an 8-PSK code
        {4, 0, 0, 0x1p32 + 5, 0x84030024}, // too large for a field, rather than wrapped into one
        {2, 0, 0, 1e300, 0x84030024},      //
        {0, 300, 0, 0.75, 0x84030024},     //
    };
    for (const auto& [selection, band, edge, level, code] : cases) {
        const auto sequence = NewSequence(selection, band, edge);
        sequence->put_BaseLevel(0.5);
        EXPECT_HR(sequence->Add(37, level, 5, 1), S_OK);
        EXPECT_HR(m_tuning->Send(sequence.Get()), code);
        EXPECT_THAT(Sent(), ElementsAre(kRfOff));
    }
    EXPECT_HR(m_tuning->Send(nullptr), 0x84060301);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(TxSequence, ComesWithNothingSet)
{
    const auto sequence = Get(m_tuning, &ITuning::CreateTxSequence);
    const std::pair<HRESULT (STDMETHODCALLTYPE ISequence::*)(LONG*), std::uint32_t> getters[] = {
        {&ISequence::get_Band, 0x84060308},      {&ISequence::get_Edge, 0x84060309},
        {&ISequence::get_Selection, 0x8406030A}, {&ISequence::get_RepeatCount, 0x8406030B},
        {&ISequence::get_OnCount, 0x8406030C},   {&ISequence::get_OffTime, 0x8406030D},
    };
    for (const auto& [get, code] : getters) {
        LONG value = 5;
        SetErrorInfo(0, nullptr);
        EXPECT_HR((sequence.Get()->*get)(&value), code);
        EXPECT_EQ(TakeDescription(), "{none}");
        EXPECT_HR((sequence.Get()->*get)(nullptr), 0x84060301);
    }
    double base = 0;
    EXPECT_HR(sequence->get_BaseLevel(&base), 0x84060305);
    EXPECT_EQ(Get(sequence, &ISequence::get_Count), 0);

    EXPECT_HR(m_tuning->Send(sequence.Get()), 0x84060308);
    EXPECT_THAT(Sent(), ElementsAre(kRfOff));
}

TEST_F(TxSequence, RefusesNegativeSettings)
{
    const auto sequence = Get(m_tuning, &ITuning::CreateTxSequence);
    const std::pair<HRESULT (STDMETHODCALLTYPE ISequence::*)(LONG), std::uint32_t> setters[] = {
        {&ISequence::put_Band, 0x84060308},      {&ISequence::put_Edge, 0x84060309},
        {&ISequence::put_Selection, 0x8406030A}, {&ISequence::put_RepeatCount, 0x8406030B},
        {&ISequence::put_OnCount, 0x8406030C},   {&ISequence::put_OffTime, 0x8406030D},
    };
    for (const auto& [put, code] : setters)
        EXPECT_HR((sequence.Get()->*put)(-1), code);

    double stored = 0;
    for (const double base : {-0.5, double(NAN), HUGE_VAL, 0.9995}) {
        EXPECT_HR(sequence->put_BaseLevel(base), 0x84060305);
        EXPECT_HR(sequence->get_BaseLevel(&stored), 0x84060305) << "still not set";
    }
    EXPECT_EQ(TakeDescription(), "{none}") << "0.9995 is refused without a description";
    EXPECT_HR(sequence->put_BaseLevel(0.999023), S_OK);
    EXPECT_EQ(Get(sequence, &ISequence::get_BaseLevel), 0.999023);
}

TEST_F(TxSequence, KeepsItsBurstsAsTheyWereAdded)
{
    const auto sequence = Get(m_tuning, &ITuning::CreateTxSequence);
    const std::tuple<LONG, double, LONG, LONG, std::uint32_t> refused[] = {
        {-1, 0.5, 3, 0, 0x84060303},  {37, -0.5, 3, 0, 0x84060305}, {37, double(NAN), 3, 0, 0x84060305},
        {37, 0.5, -1, 0, 0x84060304}, {37, 0.5, 3, -1, 0x84060307},
    };
    for (const auto& [channel, level, txPowerClass, paMode, code] : refused)
        EXPECT_HR(sequence->Add(channel, level, txPowerClass, paMode), code);
    EXPECT_HR(sequence->Add(37, 0.5, 3, 0), S_OK);
    EXPECT_HR(sequence->Add(975, 1.25, 4, 2), S_OK);

    ASSERT_EQ(Get(sequence, &ISequence::get_Count), 2);
    ComPtr<IGsmTxBurst> burst;
    ASSERT_HR(sequence->get_Item(2, burst.GetAddressOf()), S_OK);
    EXPECT_EQ(Get(burst, &IGsmTxBurst::get_ChannelNumber), 975);
    EXPECT_EQ(Get(burst, &IGsmTxBurst::get_LevelData), 1.25);
    EXPECT_EQ(Get(burst, &IGsmTxBurst::get_TxPowerClass), 4);
    EXPECT_EQ(Get(burst, &IGsmTxBurst::get_PaMode), 2);
    EXPECT_HR(burst->get_LevelData(nullptr), 0x84060301);
    EXPECT_HR(sequence->get_Item(3, burst.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_HR(sequence->get_Item(0, burst.ReleaseAndGetAddressOf()), E_INVALIDARG);
}

TEST_F(TxSequence, FixesItsSelectionWhileItHoldsBursts)
{
    const auto sequence = Get(m_tuning, &ITuning::CreateTxSequence);
    EXPECT_HR(sequence->put_Selection(0), S_OK);
    sequence->Add(37, 0.5, 3, 0);
    SetErrorInfo(0, nullptr);
    EXPECT_HR(sequence->put_Selection(2), 0x84060314);
    EXPECT_EQ(TakeDescription(), "{none}");
    EXPECT_HR(sequence->put_Selection(-1), 0x84060314) << "before the other checks";
    EXPECT_HR(sequence->put_Selection(0), S_OK);
    sequence->put_Band(1);
    EXPECT_HR(sequence->Clear(), S_OK);
    EXPECT_HR(sequence->put_Selection(2), S_OK);
    EXPECT_EQ(Get(sequence, &ISequence::get_Band), 1) << "Clear keeps the settings";
}

TEST_F(TxSequence, LeavesTheStreamNoLargerAfterALongOne)
{
    DllHeap::Watch("kv_gsmrf_impl.dll");
    const auto send = [&](LONG bursts) {
        const auto sequence = NewSequence(2, 3, 0);
        for (LONG burst = 0; burst < bursts; ++burst)
            EXPECT_HR(sequence->Add(37, 0.5, 5, 1), S_OK);
        return m_tuning->Send(sequence.Get());
    };
    ASSERT_HR(send(1), S_OK);
    const std::int64_t inUse = DllHeap::BytesInUse();

    // One burst more than the stream's reserve holds.
    EXPECT_HR(send(168), S_OK);
    EXPECT_EQ(DllHeap::BytesInUse(), inUse);
    Sent();
}

TEST_F(TxSequence, SendsCoefficientsAsBursts)
{
    const std::tuple<const wchar_t*, std::initializer_list<std::pair<LONG, double>>, const char*> cases[] = {
        {L"04",
         {{6200, 0.5}, {6201, 0.6}, {6202, 0.7}},
         "F1: 12 00 06 02 00 02 01 00 01 00 00 00 BE 00 BE 06 66 0C CC 05 01 05 01"},
        {L"04", {}, "F1: 12 00 00 00 00 00 01 00 01 00 00"},
        {L"04", {{7400, 0.5}, {6501, 0.75}}, "F1: 12 00 01 02 00 01 01 00 01 00 00 00 BE 10 00 05 00"},
        {L"04",
         {{6501, 0.75}, {7400, 0.5}, {7401, 0.75}},
         "F1: 12 00 04 02 00 02 01 00 01 00 00 00 BE 00 BE "
         "10 00 10 00 05 00 05 01"},
        {L"05", {{7400, 0.5}, {7401, 0.75}}, "F1: 12 00 04 02 00 01 01 00 01 00 00 00 BE 10 00 05 01"},
        {L"07", {{7400, 0.5}, {7401, 0.75}}, "F1: 12 00 01 02 00 01 01 00 01 00 00 00 BE 10 00 05 01"},
    };
    for (const auto& [chip, values, sent] : cases) {
        CHostValues collection(values);
        EXPECT_HR(Tuning(chip)->SendCoefficients(&collection, 190, 0, 1, 1, 5), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(kRfOff, sent));
    }

    CHostValues relative({{6101, 0.5}});
    EXPECT_HR(m_tuning->SendCoefficients2(&relative, 37, 0, 1, 1, 5, 2), S_OK);
    EXPECT_THAT(Sent(), ElementsAre(kRfOff, "F1: 12 02 06 00 00 01 01 00 01 00 00 00 25 20 00 05 00"));
}

TEST_F(TxSequence, SendsNoCoefficientsThatItCannotSendAsGiven)
{
    const std::tuple<std::initializer_list<std::pair<LONG, double>>, LONG, LONG, std::uint32_t> cases[] = {
        {{{6200, 0.5}, {6201, -1}}, 0, 0, 0x84060305}, // a burst that the sequence refuses
        {{{6200, 1.5}}, 0, 0, 0x84060305},             // a base above the highest
        {{{6200, 0.5}, {3000, 1}}, 0, 0, 0x84060319},  // a value of no table
        {{{6201, 0.5}}, 0, -1, 0x84060303},
    };
    for (const auto& [values, selection, channel, code] : cases) {
        CHostValues collection(values);
        EXPECT_HR(m_tuning->SendCoefficients2(&collection, channel, 0, 1, 1, 5, selection), code);
        EXPECT_THAT(Sent(), IsEmpty());
    }

    // What the sequence refuses stays unset, and Send names it.
    CHostValues values({{6201, 0.5}});
    EXPECT_HR(m_tuning->SendCoefficients2(&values, 37, -1, 1, 1, 5, 0), 0x8406030D);
    EXPECT_HR(m_tuning->SendCoefficients2(&values, 37, 0, 1, 1, 5, -1), 0x8406030A);
    EXPECT_THAT(Sent(), ElementsAre(kRfOff, kRfOff));
    EXPECT_HR(m_tuning->SendCoefficients2(nullptr, 37, 0, 1, 1, 5, 0), 0x84060301);
}

} // namespace
