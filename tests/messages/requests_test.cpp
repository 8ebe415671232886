/*
 * Compares the frames that requests of three servers encode to with literal hex text, and the
 * refusals of GetData() with literal error text. Small builders fill a request with values that
 * can be told apart in the bytes, and With() varies one for a single case. Encoded() turns the
 * request into one string, frame or error, so both kinds of result fit the same table of pairs.
 * The frames share an outline: byte 3 names the server, bytes 4 and 5 count what follows them, and
 * byte 9 is the message id. The last test counts allocations instead.
 */
#include <wkm_common_dsp_test_kpl.h>
#include <wkm_gsm_dsp_test_kpl.h>
#include <wkm_perm_kpl.h>

#include "support/allocations.h"
#include "support/server_errors.h"

#include <gtest/gtest.h>

using namespace Oxv::ServerApi::Perm;
using namespace Oxv::ServerApi::CommonDspTest;
using namespace Oxv::ServerApi::GsmDspTest;

namespace {

// The frame, or the error that took its place.
template <class Request>
std::string Encoded(Request request)
{
    // Stays empty when GetData() raises, since the assignment is then not reached; that is how the
    // return below knows to hand out the error text. Builders and setters have run before this
    // function is entered, so nothing that they raise is caught here.
    std::string frame;
    const std::string error = ErrorOf([&] { frame = ToHex(*request.GetData()); });
    return frame.empty() ? error : frame;
}

// The message comes by value, so the change touches a copy, and a builder's result can be varied
// within a table row.
template <class Message, class Change>
Message With(Message message, Change change)
{
    change(message);
    return message;
}

// The values are 32 bits wide, so a test can pass one that a byte cannot hold: AddData() takes
// 256, and GetData() refuses it.
CPmRecordWriteReq RecordWrite(const std::vector<std::uint32_t>& data)
{
    CPmRecordWriteReq request(1, 0x0205);
    for (const std::uint32_t value : data)
        request.AddData(value);
    return request;
}

// PaMode is not set, and the frame shows its default, 00 01, after the band 80 02. The signed
// offsets go out as two's complement words: -3 as FF FD, -256 as FF 00.
CCTestSbGsmTxIqSetup_000_002 IqSetup()
{
    CCTestSbGsmTxIqSetup_000_002 setup;
    setup.SetBand(0x8002);
    setup.SetPowerLevel(5);
    setup.SetChannel(62);
    setup.SetDcIOffset(-3);
    setup.SetDcQOffset(-1);
    setup.SetAmplitudeOffset(-256);
    return setup;
}

// The request writes the number of setups before them: two give 00 02 and then 2 x 20 bytes, which
// with the 10 counted bytes ahead of them make the length 50, or 0x32.
CCTestIqSelfTuningReq SelfTuning(const std::vector<CCTestSbGsmTxIqSetup_000_002>& setups)
{
    CCTestIqSelfTuningReq request;
    request.SetTuningMask(0x0107);
    for (const auto& setup : setups)
        request.AddCTestSbGsmTxIqSetup_000_002(setup);
    return request;
}

// GetData() refuses a bare CTestRfTxControl, so the cases with one bad field start from this
// complete request and change that field alone.
CTestRfTxControl TxControl()
{
    CTestRfTxControl request;
    request.SetBand(1);
    request.SetPaMode(2);
    request.SetPowerLevel(10);
    request.SetChannel(512);
    request.SetAfc(-3);
    request.SetDataType(4);
    request.SetOperationMode(5);
    return request;
}

// Afc and Agc hold the ends of their ranges, which must still encode: -32768 is the lowest signed
// word, 80 00, and 65535 the highest unsigned one, FF FF.
CTestRfRxControl RxControl()
{
    CTestRfRxControl request;
    request.SetBand(6);
    request.SetChannel(975);
    request.SetMonitorChannel(37);
    request.SetAfc(-32768);
    request.SetAgc(65535);
    request.SetOperationMode(1);
    return request;
}

// The counts are separate so that the lists can be made to disagree. The power levels and the loop
// data both follow `bursts`, so those two are of one length.
CTestTxPwrSequence PowerSequence(std::uint32_t channels, std::uint32_t bursts)
{
    CTestTxPwrSequence request;
    request.SetSelection(3);
    request.SetBand(1);
    request.SetBaseLevel(0x0405);
    request.SetRepeatCount(6);
    request.SetOnCount(7);
    request.SetOffTime(0x0809);
    // The frame holds the lists one after another, not burst by burst: 2 and 2 end it with
    // channels 02 00 02 01, levels 01 64 01 65 and loop data 05 01 06 01. Their shared count
    // stands once, before the repeat count.
    for (std::uint32_t i = 0; i < channels; ++i)
        request.AddChannelNumber(512 + i);
    for (std::uint32_t i = 0; i < bursts; ++i) {
        CTestDspPowerLevelData_000_001 level;
        level.SetLevelData(0x0164 + i);
        request.AddPowerLevelData(level);
        CTestDspPowerControlLoopData_000_001 loop;
        loop.SetTxPowerClass(5 + i);
        loop.SetPaMode(1);
        request.AddPowerControlLoopData(loop);
    }
    return request;
}

// GetData() expects eight bursts, and the frame carries no count of them; the other numbers serve
// the refusals.
CGTestMultiSlotRfControlReq MultiSlot(std::uint32_t bursts)
{
    CGTestMultiSlotRfControlReq request;
    request.SetBand(7);
    request.SetRxChannel(0x0102);
    request.SetTxChannel(0x0304);
    request.SetMonitorChannel(0x0506);
    request.SetAfcDac(-2);
    request.SetTxControlDataType(4);
    request.SetTxTimingAdvance(63);
    for (std::uint32_t i = 0; i < bursts; ++i) {
        CTestBurstData_005_020 burst;
        // The other bursts keep the default type 1, so the frame reads 01 12 03 13 01 14 around
        // this one.
        if (i == 3)
            burst.SetBurstType(3);
        burst.SetAgcOrPower(0x10 + i);
        request.AddBurstData(burst);
    }
    return request;
}

// Each field holds the digits of its offset in the frame; a signed one holds its offset, negated.
CTestRxSequence RxSequence()
{
    // The decimal offset is written as hex digits: the channel at byte 24 holds 0x24 and shows as
    // 00 24, the AFC at byte 18 shows -18 as FF EE. A field that moves or changes places is thus
    // seen at once. The word at byte 22 is not set and goes out as zero; the constructor of 29
    // arguments fills it with its seventh.
    CTestRxSequence request;
    request.SetEnabledTunings(0x10);
    request.SetRxBand(0x13);
    request.SetRxChannel(0x14);
    request.SetRxMonitorChannel(0x16);
    request.SetRxAfc(-18);
    request.SetRxAgc(0x20);
    request.SetSnrChannel(0x24);
    request.SetSnrLevel(-26);
    request.SetSnrAgcSelection(0x28);
    request.SetSnrAgcSelectionValue(0x29);
    request.SetSnrAccuracy(0x30);
    request.SetSnrTimeout(0x32);
    request.SetRssiChannel(0x34);
    request.SetRssiLevel(-36);
    request.SetRssiAgcSelection(0x38);
    request.SetRssiAgcSelectionValue(0x39);
    request.SetRssiAccuracy(0x40);
    request.SetRssiTimeout(0x42);
    request.SetBandFilterLevel(0x44);
    request.SetBandFilterTimeout(0x46);
    request.SetRxCalibrationChannel(0x48);
    request.SetRxCalibrationLevel(0x50);
    request.SetRxCalibrationAgcSelection(0x52);
    request.SetRxCalibrationAgcSelectionValue(0x53);
    request.SetRxCalibrationTimeout(0x54);
    request.SetRxCalibrationDoAfc(0x57);
    request.SetRssiChannel2(0x58);
    request.SetRssiChannel3(0x60);
    return request;
}

TEST(Requests, OfThePermanentMemoryServer)
{
    // The length is 14 for a write without data and 16 with two values. Empty braces make an empty
    // vector, which is a valid write with a count of 0.
    ExpectEach({
        {Encoded(RecordWrite({0xAA, 0xBB})), "00 00 10 23 00 10 00 00 00 02 00 01 02 05 00 00 00 00 00 02 AA BB"},
        {Encoded(RecordWrite({})), "00 00 10 23 00 0E 00 00 00 02 00 01 02 05 00 00 00 00 00 00"},
        {Encoded(CPmRecordReadReq(1, 2, 110, 0x01020304)),
         "00 00 10 23 00 12 00 00 00 04 00 01 00 02 00 00 00 00 00 6E 01 02 03 04"},
        {Encoded(CPmRecordSizeQueryReq(1, 28)), "00 00 10 23 00 0A 00 00 00 0C 00 01 00 1C 00 00"},
    });
}

TEST(Requests, OfTheCommonDspTestServer)
{
    // Fields left alone go out with their defaults: the query's selection is 1 until it is set to
    // 3, and a self tuning without setups has the mask 00 01 and the count 0.
    ExpectEach({
        {Encoded(CCommKplVersionGetReq()), "00 00 10 EC 00 06 00 00 00 F0 12 00"},
        {Encoded(CCTestCdspInfoQueryReq()), "00 00 10 EC 00 0A 00 00 00 0F 00 00 00 00 00 01"},
        {Encoded(With(CCTestCdspInfoQueryReq(), [](auto& r) { r.SetSelection(3); })),
         "00 00 10 EC 00 0A 00 00 00 0F 00 00 00 00 00 03"},
        {Encoded(CCTestIqSelfTuningReq()), "00 00 10 EC 00 0A 00 00 00 03 00 01 00 00 00 00"},
        {Encoded(SelfTuning({IqSetup(), With(IqSetup(), [](auto& s) { s.SetPaMode(255); })})),
         "00 00 10 EC 00 32 00 00 00 03 01 07 00 00 00 02 "
         "00 02 00 14 80 02 00 01 00 05 00 3E FF FD FF FF FF 00 00 00 "
         "00 02 00 14 80 02 00 FF 00 05 00 3E FF FD FF FF FF 00 00 00"},
    });
}

TEST(Requests, OfTheGsmDspTestServer)
{
    // The long constructor takes its arguments in the order of the frame, so 1 to 29 come out
    // ascending; 10 and 11 share a word, 0A 0B, because their fields are one byte each.
    ExpectEach({
        {Encoded(With(CTestRssiRead(), [](auto& r) { r.SetIndex(2); })), "00 00 10 F1 00 06 00 00 00 0A 02 00"},
        {Encoded(CTestRfControlStop()), "00 00 10 F1 00 04 00 00 00 0F"},
        {Encoded(TxControl()), "00 00 10 F1 00 0E 00 00 00 10 01 02 00 0A 02 00 FF FD 04 05"},
        {Encoded(RxControl()), "00 00 10 F1 00 10 00 00 00 11 00 06 03 CF 00 25 80 00 FF FF 00 01"},
        {Encoded(With(CTestTuningValsRead(), [](auto& r) { r.SetBand(6); })), "00 00 10 F1 00 06 00 00 00 1D 06 00"},
        {Encoded(CDspVersionReadReq()), "00 00 10 F1 00 06 00 00 00 A0 01 00"},
        {Encoded(With(CDspVersionReadReq(), [](auto& r) { r.SetItem(8); })), "00 00 10 F1 00 06 00 00 00 A0 08 00"},
        {Encoded(PowerSequence(2, 2)),
         "00 00 10 F1 00 1A 00 00 00 12 03 01 04 05 02 06 00 07 08 09 02 00 02 01 01 64 01 65 05 01 06 01"},
        {Encoded(MultiSlot(8)), "00 00 10 F1 00 22 00 00 00 92 00 07 01 02 03 04 05 06 FF FE 00 04 00 3F "
                                "01 10 01 11 01 12 03 13 01 14 01 15 01 16 01 17"},
        {Encoded(RxSequence()), "00 00 10 F1 00 38 00 00 00 23 00 10 00 13 00 14 00 16 FF EE 00 20 00 00 "
                                "00 24 FF E6 28 29 00 30 00 32 00 34 FF DC 38 39 00 40 00 42 "
                                "00 44 00 46 00 48 00 50 52 53 00 54 00 57 00 58 00 60"},
        {Encoded(CTestRxSequence(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                 25, 26, 27, 28, 29)),
         "00 00 10 F1 00 38 00 00 00 23 00 01 00 02 00 03 00 04 00 05 00 06 00 07 "
         "00 08 00 09 0A 0B 00 0C 00 0D 00 0E 00 0F 10 11 00 12 00 13 "
         "00 14 00 15 00 16 00 17 18 19 00 1A 00 1B 00 1C 00 1D"},
    });
}

TEST(Requests, RefuseWhatTheirFieldsCannotCarry)
{
    // 32768 is one more than a signed 16-bit field holds, and 256 needs nine bits where there are
    // eight. A write has 14 counted bytes before its data, so 65522 values make 65536, one more
    // than the length can say. The empty burst joins seven others, so that the number of bursts is
    // right and only its missing value is left to refuse.
    ExpectEach({
        {Encoded(CTestRfTxControl()), R"(84030003 .\helpers\wkm_impl(117): ~GsmDspTest::CTestRfTxControl::GetData())"},
        {Encoded(SelfTuning({{}})),
         R"(84030003 .\helpers\wkm_impl(117): ~CommonDspTest::CCTestSbGsmTxIqSetup_000_002::Encode())"},
        {Encoded(With(MultiSlot(7), [](auto& r) { r.AddBurstData({}); })),
         R"(84030003 .\helpers\wkm_impl(117): ~GsmDspTest::CTestBurstData_005_020::Encode())"},
        {Encoded(With(TxControl(), [](auto& r) { r.SetAfc(32768); })),
         R"(84030023 .\helpers\encoder(833): ~GsmDspTest::CTestRfTxControl::GetData(), 32768, 16)"},
        {Encoded(With(TxControl(), [](auto& r) { r.SetChannel(-1); })),
         R"(84030024 .\helpers\encoder(904): ~GsmDspTest::CTestRfTxControl::GetData(), -1, 16)"},
        {Encoded(RecordWrite({256})),
         R"(84030024 .\helpers\encoder(890): ~Perm::CPmRecordWriteReq::GetData(), 256, 8)"},
        {Encoded(RecordWrite(std::vector<std::uint32_t>(65522))),
         R"(8403001F .\helpers\encoder(704): ~Perm::CPmRecordWriteReq::GetData(), 64)"},
        {Encoded(PowerSequence(256, 1)),
         R"(8403001E .\helpers\encoder(590): ~GsmDspTest::CTestTxPwrSequence::GetData(), 8, 256)"},
        // The lists share one count, which the decoder reads each of them with.
        {Encoded(PowerSequence(2, 1)),
         R"(84030028 .\helpers\encoder(767): ~GsmDspTest::CTestTxPwrSequence::GetData(), 2, 1)"},
        {Encoded(MultiSlot(9)),
         R"(84030028 .\helpers\encoder(756): ~GsmDspTest::CGTestMultiSlotRfControlReq::GetData(), 8, 9)"},
        {Encoded(With(MultiSlot(8),
                      [](auto& r) {
                          // This runs outside ErrorOf(), so the request itself must take the
                          // version; the refusal comes from within GetData(), and its text names
                          // the burst's class.
                          r.SetKplVersion({5, 19});
                      })),
         R"(8403002A .\autogenerated\wkm_gsm_dsp_test_kpl(1881): )"
         "~GsmDspTest::CTestBurstData_005_020::SetKplVersion(), 5, 19"},
        {ErrorOf([] { CTestRssiRead().SetData({}); }), R"(84030005 .\helpers\wkm_impl(371): )"},
    });
}

// The limit covers a whole exchange: building the request, encoding it and decoding the reply.
// With eight bursts, one allocation for each would already exceed it.
TEST(Requests, OfFixedSizeMakeFewAllocationsWithTheirResponses)
{
    // The frames are built before the counting starts, so that their own allocations stay out of
    // it.
    const Bytes status = Hex("00 10 00 F1 00 06 40 00 01 C2 00 00");
    EXPECT_LE(CountAllocations([&] { MultiSlot(8).GetData(), CGTestMultiSlotRfControlResp().SetData(status); }), 6U);

    Bytes results = Hex("00 10 00 F1 00 60 40 00 01 23");
    // Zeros fill the frame to the 96 bytes that its length 0x60 announces plus the six before
    // them; decoding needs the bytes to be there, whatever they hold.
    results.resize(102);
    EXPECT_LE(CountAllocations([&] { RxSequence().GetData(), CTestRxSequenceResp2().SetData(results); }), 6U);
}

} // namespace
