// The RF control, its parameter objects and its AFC value.
#include "support/dll.h"

#include <thread>

using namespace testing;
using namespace Simulator;

namespace {

using IRx = IGsmRxParameters;
using ITx = IGsmTxParameters;

// The frame that stops the radio. WriteRx and WriteTx send it ahead of their own order, so a test
// that sees kStop alone knows that the order itself was held back.
constexpr const char* kStop = "F1: 0F";
// The read that creating Rx parameters provokes. Its last two numbers are the place and length
// that StoreAfc fills: 00 00 00 6E is offset 110 and 00 00 00 04 is four bytes. Moving one without
// the other makes the AFC tests miss the value.
constexpr const char* kAfcRead = "23: 04 00 01 00 00 00 00 00 00 00 6E 00 00 00 04";

class RfControl : public WithRoot {
protected:
    ComPtr<IRx> NewRx() { return Get(m_control, &IGsmRfControl::CreateRxParameters); }
    ComPtr<ITx> NewTx() { return Get(m_control, &IGsmRfControl::CreateTxParameters); }
    LONG NewRxAfc() { return Get(NewRx(), &IRx::get_Afc); }

    ComPtr<IRx> FilledRx()
    {
        auto rx = NewRx();
        rx->put_Band(6);
        rx->put_Channel(0x0102);
        rx->put_MonitorChannel(0x0304);
        rx->put_Afc(-2);
        rx->put_Agc(0x0506);
        rx->put_OperationMode(1);
        // Creating the object may have read the AFC from the phone. Dropping those frames here
        // leaves a test with nothing but its own traffic; FilledTx needs no such step, as creating
        // Tx parameters reads nothing.
        Sent();
        return rx;
    }

    ComPtr<ITx> FilledTx()
    {
        auto tx = NewTx();
        tx->put_Band(6);
        tx->put_PaMode(2);
        tx->put_PowerLevel(0x0102);
        tx->put_Channel(0x0304);
        tx->put_Afc(-32768);
        tx->put_DataType(4);
        tx->put_OperationMode(1);
        return tx;
    }

    // Puts four bytes at offset 110 of record {1, 0}, behind zeros. The AFC is the first two, high
    // byte first and signed: FF 38 is 65336 - 65536 = -200, and 00 07 is 7.
    void StoreAfc(const char* bytes)
    {
        Bytes record(110);
        std::ranges::copy(Hex(bytes), std::back_inserter(record));
        m_host.Phone().Memory().SetRecord({1, 0}, record);
    }

    ComPtr<IGsmRfControl> m_control = Get(m_root, &IGsmRf::get_GsmRfControl);
};

TEST_F(RfControl, StopsTheRadioAndThenReceivesOrTransmits)
{
    EXPECT_HR(m_control->WriteRx(FilledRx().Get()), S_OK);
    EXPECT_HR(m_control->WriteTx(FilledTx().Get()), S_OK);
    EXPECT_HR(m_control->SetRfOff(), S_OK);
    // Negative AFC values travel as two's complement, high byte first: -2 becomes FF FE and
    // -32768, the lowest that fits in 16 bits, becomes 80 00. The three stops come from WriteRx,
    // WriteTx and SetRfOff in turn.
    EXPECT_THAT(Sent(), ElementsAre(kStop, "F1: 11 00 06 01 02 03 04 FF FE 05 06 00 01", kStop,
                                    "F1: 10 06 02 01 02 03 04 80 00 04 01", kStop));
}

TEST_F(RfControl, TransmitsEdgeOnlyWhenItIsExactlyOne)
{
    // Edge 1 turns bands 0, 1 and 2 into 3, 4 and 5, and band 6 into 7 rather than 9. Edge 0, 2 or
    // -1 leaves the band code as it is, so a nonzero edge is not enough.
    const std::tuple<LONG, LONG, std::string> cases[] = {{0, 1, "03"}, {1, 1, "04"}, {2, 1, "05"}, {6, 1, "07"},
                                                         {0, 0, "00"}, {1, 2, "01"}, {2, -1, "02"}};
    const auto tx = FilledTx();
    for (const auto& [band, edge, code] : cases) {
        tx->put_Band(band);
        tx->put_Edge(edge);
        EXPECT_HR(m_control->WriteTx(tx.Get()), S_OK);
        EXPECT_THAT(Sent(), ElementsAre(kStop, StartsWith("F1: 10 " + code)));
    }
}

TEST_F(RfControl, LeavesTheRadioOffAfterAnOrderThatItRefuses)
{
    // Each fault is added to the earlier ones and is found before them.
    const auto rx = FilledRx();
    // The setters accept these values; the range is checked when the order is written. Because the
    // newest fault wins while the older ones remain, the rows also fix the order of the checks:
    // band, operation mode, AFC, AGC. 65536 is too large for an unsigned 16-bit field and 40000
    // for a signed one.
    for (const auto& [put, value, code] : {std::tuple{&IRx::put_Agc, 65536, 0x84030024},
                                           {&IRx::put_Afc, 40000, 0x84030023},
                                           {&IRx::put_OperationMode, 2, 0x84060107},
                                           {&IRx::put_Band, 3, 0x84060104}}) {
        EXPECT_HR((rx.Get()->*put)(value), S_OK);
        EXPECT_HR(m_control->WriteRx(rx.Get()), code);
        EXPECT_THAT(Sent(), ElementsAre(kStop));
    }
    const auto tx = FilledTx();
    for (const auto& [put, value, code] : {std::tuple{&ITx::put_PowerLevel, 65536, 0x84030024},
                                           {&ITx::put_PaMode, 3, 0x8406010D},
                                           {&ITx::put_DataType, 5, 0x8406010C},
                                           {&ITx::put_OperationMode, -1, 0x84060107},
                                           {&ITx::put_Band, 7, 0x84060104}}) {
        EXPECT_HR((tx.Get()->*put)(value), S_OK);
        EXPECT_HR(m_control->WriteTx(tx.Get()), code);
        EXPECT_THAT(Sent(), ElementsAre(kStop));
    }
}

TEST_F(RfControl, GivesNoOrderWhenTheStopFails)
{
    // The Rx object has to exist before the script is set, since creating it reads the AFC and
    // would use up the scripted silence. Tx parameters send nothing when created and can be made
    // in place.
    const auto rx = FilledRx();
    Script({Silence(), Refusal(ERefusal::NotAuthenticated)});
    EXPECT_HR(m_control->WriteRx(rx.Get()), 0x84009004);
    EXPECT_HR(m_control->WriteTx(FilledTx().Get()), 0x8403002E);
    EXPECT_THAT(Sent(), ElementsAre(kStop, kStop));
}

TEST_F(RfControl, SendsNothingWithoutAccessOrWithAnObjectNotItsOwn)
{
    const auto rx = FilledRx();
    const auto tx = FilledTx();
    CForeign<IDispatch> foreign;
    for (void* wrong : std::initializer_list<void*>{nullptr, &foreign, m_root.Get(), &m_host.Products().product}) {
        EXPECT_HR(m_control->WriteRx(static_cast<IRx*>(wrong)), 0x84060100);
        EXPECT_HR(m_control->WriteTx(static_cast<ITx*>(wrong)), 0x84060100);
    }
    EXPECT_HR(m_control->WriteTx(reinterpret_cast<ITx*>(rx.Get())), 0x84060100);
    EXPECT_HR(m_control->CreateRxParameters(nullptr), 0x84060100);
    EXPECT_HR(m_control->CreateTxParameters(nullptr), 0x84060100);

    m_host.SetAccessLevel(2);
    // Null would give 0x84060100 at full access, so this code shows that access is checked before
    // the pointer. SetRfOff below still works at level 2, so the radio can be switched off without
    // the right to start it.
    EXPECT_HR(m_control->WriteRx(nullptr), E_ACCESSDENIED);
    EXPECT_HR(m_control->WriteTx(tx.Get()), E_ACCESSDENIED);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_HR(m_control->SetRfOff(), S_OK);
}

TEST_F(RfControl, FinishesAnOrderBeforeAnotherFeatureStopsIt)
{
    const auto multiSlot = Get(m_root, &IGsmRf::get_GsmMultiSlot);
    // Declared out here so that the join can wait until WriteTx has returned. Joining inside the
    // callback would block for good, because the other stop cannot finish before the order that
    // the callback is holding up.
    std::thread other;
    Script({Meanwhile([&] {
        other = std::thread([&] { EXPECT_HR(multiSlot->Stop(), S_OK); });
        Sleep(100); // time for it to break in, if it could
    })});
    EXPECT_HR(m_control->WriteTx(FilledTx().Get()), S_OK);
    other.join();
    EXPECT_THAT(Sent(), ElementsAre(kStop, StartsWith("F1: 10"), kStop));
}

TEST_F(RfControl, ReadsTheAfcOnceAndOnlyForRxParameters)
{
    StoreAfc("FF 38 12 34");
    // Tx parameters take the AFC that is already known but do not fetch it: 0 before the first Rx
    // object, -200 after it. The single frame below covers all four creations.
    EXPECT_EQ(Get(NewTx(), &ITx::get_Afc), 0);
    EXPECT_EQ(NewRxAfc(), -200);
    EXPECT_EQ(NewRxAfc(), -200);
    EXPECT_EQ(Get(NewTx(), &ITx::get_Afc), -200);
    EXPECT_THAT(Sent(), ElementsAre(kAfcRead));
}

// A tuning called back inside the read of the stored value measures a newer one, which stays. A call back that finds
// the control's stream in use is refused, and is not taken for a phone without a stored value.
TEST_F(RfControl, KeepsAnAfcMeasuredDuringTheReadAndRefusesAReadThatCannotBeMade)
{
    StoreAfc("FF 38 12 34"); // -200
    const auto sequence = Get(m_root, &IGsmRf::get_GsmRxSequence);
    HRESULT tuned = E_FAIL;
    Script({Meanwhile([&] {
        ComPtr<IGsmRxSequenceParameters> parameters;
        EXPECT_HR(sequence->CreateRxSequenceParameters(0, parameters.GetAddressOf()), S_OK);
        ComPtr<IDoubleValues> values;
        tuned = sequence->Tune(parameters.Get(), values.GetAddressOf());
    })});
    EXPECT_EQ(NewRxAfc(), -300);
    EXPECT_HR(tuned, S_OK);
    EXPECT_EQ(NewRxAfc(), -300) << "every later set starts from the measured value";

    // This notice makes the control forget the AFC, so that the next Rx object has to read again.
    // Without it the call back would find -300 at hand and have no need of the busy stream.
    m_host.AnnounceProduct(false, false, true);
    ComPtr<IRx> called;
    HRESULT calledHr = S_OK;
    Script({Meanwhile([&] { calledHr = m_control->CreateRxParameters(called.GetAddressOf()); })});
    EXPECT_HR(m_control->SetRfOff(), S_OK);
    EXPECT_HR(calledHr, 0x8400A00F);
    EXPECT_EQ(called, nullptr);
    EXPECT_EQ(NewRxAfc(), -200) << "read when it can be";
}

TEST_F(RfControl, StartsFromZeroAndAsksAgainAfterAFailedAfcRead)
{
    StoreAfc("00 07 00 00");
    const Reply oneByte = Answer(Hex("05 00 01  00 00 00 00  00 00 00 10  00 00 00 01  7F 7F 7F 7F"));
    // After each failure the object starts from 0, but that 0 is not kept: the next object reads
    // again and finds 7. The script holds one reply, so the second read gets the phone's normal
    // answer.
    for (const Reply& failure : {MemoryStatus(17), Silence(), oneByte}) {
        Script({failure});
        EXPECT_EQ(NewRxAfc(), 0);
        EXPECT_EQ(NewRxAfc(), 7);
        EXPECT_THAT(Sent(), ElementsAre(kAfcRead, kAfcRead));
        m_host.AnnounceProduct(false, false, true);
    }
}

TEST_F(RfControl, LetsAProductNoticeDecideWhetherTheAfcStands)
{
    StoreAfc("00 07 00 00");
    // Makes an Rx object and tells whether that took a read. It also empties the list of sent
    // frames, so successive calls do not disturb each other.
    const auto isReadAgain = [&] {
        NewRx();
        return Sent().size() == 1;
    };
    m_host.AnnounceProduct(true, true, false);
    EXPECT_FALSE(isReadAgain()) << "not even for the first time";
    m_host.AnnounceProduct(false, false, true);
    EXPECT_TRUE(isReadAgain());
    m_host.Products().AnnounceChange(false, false, false, nullptr);
    EXPECT_TRUE(isReadAgain());

    m_host.Product().isIdentified = false;
    // With the product not identified, even a notice with three false flags drops the value. The
    // second notice arrives while the read is under way, so its result is not kept and one more
    // read follows before the value stands.
    m_host.AnnounceProduct(false, false, false);
    Script({Meanwhile([&] { m_host.AnnounceProduct(false, false, false); })});
    EXPECT_TRUE(isReadAgain());
    EXPECT_TRUE(isReadAgain()) << "the value that was read belongs to the phone before the notice";
    EXPECT_FALSE(isReadAgain());
}

template <class I>
struct CPropertyCase {
    HRESULT (STDMETHODCALLTYPE I::*get)(LONG*);
    HRESULT (STDMETHODCALLTYPE I::*put)(LONG);
    LONG initial;
    // The code that storing -1 returns; 0 means that -1 is accepted.
    std::uint32_t ifNegative;
    std::string note;
};

template <class I>
void ExpectProperties(const ComPtr<I>& object, std::vector<CPropertyCase<I>> cases, const std::function<Lines()>& log)
{
    cases.push_back({&I::get_Band, &I::put_Band, -1, 0, "New GSM band: (2)"});
    cases.push_back({&I::get_Channel, &I::put_Channel, -1, 0x84060009, "New channel number: (17)"});
    cases.push_back({&I::get_Afc, &I::put_Afc, 0, 0, "New AFC value: (17)"});
    cases.push_back({&I::get_OperationMode, &I::put_OperationMode, 0, 0, "New operation mode: (2)"});
    for (const auto& [get, put, initial, ifNegative, note] : cases) {
        SCOPED_TRACE(note);
        EXPECT_EQ(Get(object, get), initial);
        EXPECT_HR((object.Get()->*get)(nullptr), 0x84060003);
        EXPECT_HR((object.Get()->*put)(0), S_OK);
        EXPECT_HR((object.Get()->*put)(99), S_OK);
        EXPECT_HR((object.Get()->*put)(-1), ifNegative);
        // A refused -1 must leave the earlier 99 in place, while an accepted one replaces it. The
        // log has to show 99 in both cases; for the band the line is "3 New GSM band: (2)99".
        EXPECT_EQ(Get(object, get), ifNegative != 0 ? 99 : -1);
        EXPECT_THAT(log(), Contains("3 " + note + "99"));
    }
}

TEST_F(RfControl, HasParametersWithTheirDefaultsChecksAndNotes)
{
    SwitchLogOn();
    const auto bothLogs = [&] {
        Lines lines = ObjectLog();
        std::ranges::copy(JournalLog(), std::back_inserter(lines));
        return lines;
    };
    ExpectProperties<IRx>(
        NewRx(),
        {{&IRx::get_Agc, &IRx::put_Agc, 0, 0x84060001, "New Agc value: (17)"},
         {&IRx::get_MonitorChannel, &IRx::put_MonitorChannel, -1, 0x84060009, "New monitor channel: (17)"}},
        bothLogs);
    ExpectProperties<ITx>(NewTx(),
                          {{&ITx::get_PowerLevel, &ITx::put_PowerLevel, -1, 0x84060002, "New power level :(17)"},
                           {&ITx::get_Edge, &ITx::put_Edge, 0, 0, "New Edge mode: (2)"},
                           {&ITx::get_PaMode, &ITx::put_PaMode, 1, 0, "New PA mode: (2)"},
                           {&ITx::get_DataType, &ITx::put_DataType, 0, 0, "New data type: (2)"}},
                          bothLogs);
}

TEST_F(RfControl, LogsCommonParametersGloballyAndAllElseAtTheHost)
{
    const auto rx = FilledRx();
    const auto tx = FilledTx();
    SwitchLogOn();
    Get(tx, &ITx::get_Band);
    const std::string common = "CGsmParameters<struct IGsmTxParameters,&struct _GUID const LIBID_KvGsmRfLib>::get_Band";
    EXPECT_THAT(JournalLog(), ElementsAre("3 >" + common, "3 >" + common, "3 <" + common, "3 <" + common));

    Get(rx, &IRx::get_Agc);
    Get(tx, &ITx::get_Edge);
    EXPECT_THAT(ObjectLog(), ElementsAre("3 >CGsmRxParameters::get_Agc", "3 >CGsmRxParameters::get_Agc",
                                         "3 <CGsmRxParameters::get_Agc", "3 <CGsmRxParameters::get_Agc",
                                         "3 >CGsmTxParameters::get_Edge", "3 <CGsmTxParameters::get_Edge"));

    m_control->WriteTx(tx.Get());
    const auto frame = StartsWith("2 [");
    EXPECT_THAT(ObjectLog(), ElementsAre("3 >CGsmRfControl::WriteTx", "3 ", "3 >CGsmRfControl::SetRfOff", frame, frame,
                                         "3 Rf has been stopped", "3 <CGsmRfControl::SetRfOff", frame, frame,
                                         "3 RfControl updated to product succesfully:", "3 <CGsmRfControl::WriteTx"));

    // The settings' reads are traced where the order takes them, after the radio is stopped, and only there.
    m_control->WriteRx(rx.Get());
    EXPECT_THAT(ObjectLog(),
                ElementsAre("3 >CGsmRfControl::WriteRx", "3 >CGsmRfControl::SetRfOff", frame, frame,
                            "3 Rf has been stopped", "3 <CGsmRfControl::SetRfOff",
                            "3 >CGsmRxParameters::get_MonitorChannel", "3 <CGsmRxParameters::get_MonitorChannel",
                            "3 >CGsmRxParameters::get_Agc", "3 <CGsmRxParameters::get_Agc", frame, frame,
                            "3 RfControl updated to product succesfully:", "3 <CGsmRfControl::WriteRx"));
    m_host.SetAccessLevel(2);
    EXPECT_HR(m_control->WriteRx(rx.Get()), E_ACCESSDENIED);
    EXPECT_HR(m_control->WriteTx(tx.Get()), E_ACCESSDENIED);
    // A refused write may leave its own traces and an error record, but no frame and no trace of
    // SetRfOff.
    EXPECT_THAT(ObjectLog(), Each(AnyOf(HasSubstr("CGsmRfControl::Write"), StartsWith("1 "))));
}

} // namespace
