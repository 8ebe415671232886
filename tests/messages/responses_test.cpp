/*
 * Decodes literal reply frames of three servers and compares the numbers read from them, or the
 * error text raised. Reply() puts a header with a fitting length before a message, so most cases
 * spell out only the bytes from the id on. Decoded() serves frames that must be accepted,
 * Outcome() those whose result is itself compared, "no error" included. Some tests give several
 * frames to one response and look at what is left of the earlier ones.
 */
#include <wkm_common_dsp_test_kpl.h>
#include <wkm_gsm_dsp_test_kpl.h>
#include <wkm_perm_kpl.h>

#include "support/allocations.h"
#include "support/server_errors.h"

#include <gmock/gmock.h>

#include <optional>

using namespace testing;
using namespace Oxv::ServerApi::Perm;
using namespace Oxv::ServerApi::CommonDspTest;
using namespace Oxv::ServerApi::GsmDspTest;
using Oxv::ServerApi::CKplVersion;

namespace {

// The frames of each server, from the message id on.
Bytes Reply(std::uint8_t resource, const std::string& message)
{
    // Nine bytes come before the message, so its id lands at byte 9. The server and the length are
    // filled in afterwards, since the size is known only once the text has become bytes.
    Bytes frame = Hex("00 10 00 00 00 00 40 00 07 " + message);
    frame[3] = resource;
    // The length leaves out the six bytes up to its own end and goes high byte first. The message
    // 0A FF 80 makes 12 bytes and so 00 06; one of 2047 bytes makes 2056 and so 08 02. Past 65535
    // the cast would drop the upper bits.
    frame[4] = static_cast<std::uint8_t>((frame.size() - 6) / 256);
    frame[5] = static_cast<std::uint8_t>((frame.size() - 6) % 256);
    return frame;
}

Bytes FromMemory(const std::string& message)
{
    return Reply(0x23, message);
}

Bytes FromCommon(const std::string& message)
{
    return Reply(0xEC, message);
}

Bytes FromGsm(const std::string& message)
{
    return Reply(0xF1, message);
}

// An error of SetData() passes through to the test and fails it.
template <class Response>
Response Decoded(const Bytes& frame)
{
    Response response;
    response.SetData(frame);
    return response;
}

template <class Response>
std::string Outcome(const Bytes& frame, std::optional<CKplVersion> version = {})
{
    return ErrorOf([&] {
        Response response;
        // Must come before SetData(), because the version decides which sub-blocks are known while
        // the frame is read.
        if (version)
            response.SetKplVersion(*version);
        response.SetData(frame);
    });
}

// Brings getters of different types to one signed 64-bit type, so that a single matcher can
// compare them: an unsigned 0x8101 stays 33025, and a signed -250 stays negative.
template <class... Numbers>
std::vector<std::int64_t> List(Numbers... numbers)
{
    return {static_cast<std::int64_t>(numbers)...};
}

// Type 10, then the length 0x1C = 28, which includes these four bytes. The values run from 100 to
// 108, and the last is 0x016D = 365, which a reader of single bytes would get wrong. The space at
// the end lets records be joined as text.
const std::string kBandRecord = "00 0A 00 1C 00 01 00 64 00 65 00 66 00 67 00 68 00 69 00 6A 00 6B 00 6C 01 6D 00 00 ";
// Type 22 and length 8; whether this type is known depends on the version.
const std::string kFeatureRecord = "00 16 00 08 00 00 00 01 ";

// The tuning results, in which every word differs.
const std::string kRxResults = "23 00 00 81 01 81 02 FF 03 81 04 FF 05 "
                               "FE 00 FE 01 FE 02 FE 03 FE 04 FE 05 FE 06 FE 07 FE 08 01 00 "
                               "82 00 82 01 82 02 82 03 82 04 82 05 82 06 82 07 82 08 82 09 82 0A 82 0B 82 0C 82 0D "
                               "82 0E FF 06 81 07 81 08 81 09 81 0A 83 00 83 01 83 02 83 03 83 04 83 05 83 06 ";
// The last three levels, -245, -244 and -243, stand apart so that a test can leave them out and
// get a frame that is cut.
const std::string kRxResultsEnd = "FF 0B FF 0C FF 0D";

TEST(Responses, OfThePermanentMemoryServer)
{
    // The sub-block's length 0x10 is 12 bytes up to the end of the data count 3, then AA BB CC and
    // one byte that fills up to a multiple of four. That last byte is no data: the count stays 3.
    const auto read = Decoded<CPmRecordReadResp>(
        Hex("00 10 00 23 00 16 40 00 07 05 00 01 00 00 00 00 00 00 00 10 00 00 00 03 AA BB CC 00"));
    const auto& data = read.GetSbPmData(0);
    EXPECT_THAT(List(read.GetStatus(), read.GetSbPmDataCount(), data.GetDataCount(), data.GetData(0), data.GetData(2)),
                ElementsAre(0, 1, 3, 0xAA, 0xCC));

    // Sub-blocks have a one-byte type and length here: 06 08, and the size in the last four of the
    // eight bytes.
    const auto size = Decoded<CPmRecordSizeQueryResp>(FromMemory("0D 02 01 06 08 00 00 01 02 03 04"));
    EXPECT_THAT(List(size.GetStatus(), size.GetSbPmSize(0).GetSize()), ElementsAre(2, 0x01020304));
    // The status is 0x13 = 19; the two sub-blocks of type 5 after it have to be passed over
    // without an error.
    EXPECT_EQ(Decoded<CPmRecordWriteResp>(FromMemory("03 13 02 05 04 07 00 05 04 08 00")).GetStatus(), 19U);
}

TEST(Responses, OfTheCommonDspTestServer)
{
    // This header starts 00 00 10, not 00 10 00 as Reply() writes it, and is accepted as well. The
    // server is at byte 3 and the id at byte 9 in both.
    const auto version = Decoded<CCommKplVersionGetResp>(Hex("00 00 10 EC 00 0A 00 00 00 F0 13 02 07 00 00 00"));
    EXPECT_THAT(List(version.GetKplVersionZzz(), version.GetKplVersionYyy()), ElementsAre(2, 7));

    // The sub-blocks come as types 6, 4 and 5, so each getter must find its own by type and not by
    // place; index 0 counts within one type.
    const auto tuning = Decoded<CCTestIqSelfTuningResp>(FromCommon("04 00 03 "
                                                                   "00 06 00 0C 00 01 FF FE FF FD 80 04 "
                                                                   "00 04 00 10 00 02 FF FB FF FA FF F9 FF F8 00 00 "
                                                                   "00 05 00 0C 00 03 FF F7 FF F6 80 0B"));
    const auto& phase = tuning.GetCTestSbPhaseResult_000_002(0);
    const auto& dc = tuning.GetCTestSbDcOffsetResult_000_002(0);
    const auto& amplitude = tuning.GetCTestSbAmplitudeResult_000_002(0);
    EXPECT_THAT(List(phase.GetStatus(), phase.GetBestTuningValue(), phase.GetBestResult(), phase.GetVectorLength()),
                ElementsAre(1, -2, -3, 0x8004));
    EXPECT_THAT(List(dc.GetStatus(), dc.GetITuningValue(), dc.GetIResult(), dc.GetQTuningValue(), dc.GetQResult()),
                ElementsAre(2, -5, -6, -7, -8));
    EXPECT_THAT(List(amplitude.GetStatus(), amplitude.GetBestTuningValue(), amplitude.GetBestResult(),
                     amplitude.GetVectorLength()),
                ElementsAre(3, -9, -10, 0x800B));

    // Six sub-blocks of five types. The second band record comes last, so it is read correctly
    // only if each one before it was passed over by its own length. Its index is 1, since the
    // types between the two do not count.
    const auto info = Decoded<CCTestCdspInfoQueryResp>(
        FromCommon("10 00 00 00 09 00 06 " + kBandRecord + kFeatureRecord + "00 0D 00 08 00 01 00 02 " +
                   "00 0C 00 14 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 00 " +
                   "00 0B 00 10 00 C8 00 C9 00 CA 00 CB 00 CC 00 CD " + kBandRecord));
    const auto& band = info.GetCTestSbGsmBandRecordInfo_000_014(1);
    const auto& common = info.GetCTestSbGsmCommRecordInfo_000_014(0);
    EXPECT_THAT(List(info.GetStatus(), info.GetCTestSbGsmBandRecordInfo_000_014Count(),
                     info.GetCTestSbGsmCommRecordInfo_000_014Count()),
                ElementsAre(9, 2, 1));
    EXPECT_THAT(List(band.GetBand(), band.GetRxCal(), band.GetRxCalLen(), band.GetRxAm(), band.GetRxAmLen(),
                     band.GetTx(), band.GetTxLen(), band.GetTxRamp(), band.GetTxRampLen(), band.GetTxEdge(),
                     band.GetTxEdgeLen()),
                ElementsAre(1, 100, 101, 102, 103, 104, 105, 106, 107, 108, 365));
    EXPECT_THAT(List(common.GetRd(), common.GetRdLen(), common.GetCommTx(), common.GetCommTxLen(), common.GetCommRx(),
                     common.GetCommRxLen()),
                ElementsAre(200, 201, 202, 203, 204, 205));
}

TEST(Responses, OfTheGsmDspTestServer)
{
    // FF C0 is read as signed, -64, whereas 80 01 in the next reply is unsigned and stays 0x8001.
    const auto rssi = Decoded<CTestRssiReadResp>(Hex("00 00 10 F1 00 06 00 05 07 0A FF C0"));
    EXPECT_EQ(rssi.GetRssi_000_001().GetRssiLevel(), -64);
    EXPECT_EQ(Decoded<CTestIqModulatorTuningResp>(FromGsm("13 80 01")).GetVbatDac(), 0x8001U);
    EXPECT_EQ(Decoded<CGTestMultiSlotRfControlResp>(FromGsm("C2 00 03")).GetStatus(), 3U);
    EXPECT_EQ(Decoded<CDspVersionReadResp>(FromGsm("A1 02 08 F0")).GetData(1), 0xF0U);

    // The twelve bytes 11 lie between the count and the channels; a read from the wrong place
    // would give 0x1111 = 4369 instead of 975, which is 03 CF.
    const auto channels =
        Decoded<CTestRxSequenceResp1>(FromGsm("23 00 02 11 11 11 11 11 11 11 11 11 11 11 11 03 CF 00 7C"));
    EXPECT_THAT(List(channels.GetChannelDataCount(), channels.GetChannelData(0), channels.GetChannelData(1)),
                ElementsAre(2, 975, 124));

    // Bytes after the last field are ignored.
    EXPECT_THAT(
        (std::array{Outcome<CTestRfControlStopResp>(FromGsm("0F")), Outcome<CTestRfTxControlResp>(FromGsm("10")),
                    Outcome<CTestRfRxControlResp>(FromGsm("11")), Outcome<CTestTxPwrSequenceResp>(FromGsm("12")),
                    Outcome<CTestTuningValsReadResp>(FromGsm("1D 01 02 03"))}),
        Each("no error"));
}

TEST(Responses, WithRxTuningResults)
{
    const Bytes frame = FromGsm(kRxResults + kRxResultsEnd);
    // 9 bytes of header, 87 of results and 6 at the end. Stops the test here if the texts above
    // are edited to another size, before the numbers are compared.
    ASSERT_EQ(frame.size(), 102U);
    const auto r = Decoded<CTestRxSequenceResp2>(frame);

    EXPECT_THAT(List(r.GetAmI(), r.GetAmQ(), r.GetSnrLevel(), r.GetAfcDone(), r.GetAfcDa(), r.GetAfcSlope(),
                     r.GetPatempDac(), r.GetFeg()),
                ElementsAre(0x8101, 0x8102, 0x8104, 1, -250, 0x8107, 0x8108, 0x8109));
    EXPECT_THAT(List(r.GetAmRssiValue_000_001().GetRssiLevel(), r.GetRssiLevel_000_001().GetRssiLevel(),
                     r.GetRssiMeasurement2Result_000_001().GetRssiLevel(),
                     r.GetRssiMeasurement3Result_000_001().GetRssiLevel(),
                     r.GetIMinusQDifference_000_001().GetRssiLevel()),
                ElementsAre(-253, -251, -245, -244, -243));
    // The last entry of each list is read: a list that began or ended one word off would show a
    // neighbouring value, or move what follows it.
    EXPECT_THAT(List(r.GetBandFilterData_000_001Count(), r.GetBandFilterData_000_001(8).GetRssiLevel(),
                     r.GetAgc_000_001Count(), r.GetAgc_000_001(14).GetAgcLevel(), r.GetChanFiltDataCount(),
                     r.GetChanFiltData(6)),
                ElementsAre(9, -504, 15, 0x820E, 7, 0x8306));
    // A record taken from a reply can be encoded by itself; it gives its own two bytes, without a
    // header.
    CTestDspAgc_000_001 agc = r.GetAgc_000_001(14);
    EXPECT_EQ(ToHex(*agc.GetData()), "82 0E") << "a record encodes what it holds";
}

TEST(Responses, HoldTheirLastFrameWhetherItIsShortOrLong)
{
    // The phone may send more than a reply needs.
    const Bytes shortFrame = FromGsm("0A FF 80");
    std::string longMessage = "0A FF 80";
    // Makes a frame of 52 bytes beside the short one of 12, both valid, because Reply() counts the
    // extra bytes into the length.
    for (int i = 0; i < 40; ++i)
        longMessage += " 5A";
    const Bytes longFrame = FromGsm(longMessage);
    CTestRssiReadResp reply;
    // The same response takes all three in turn. The third pass matters most: bytes of the long
    // frame that were left behind would make the short one compare unequal.
    for (const Bytes& frame : {shortFrame, longFrame, shortFrame}) {
        reply.SetData(frame);
        EXPECT_EQ(*reply.GetData(), frame);
    }
}

TEST(Responses, HoldOnlyTheirLastFrameAndNoNumbersOfOneThatWasCut)
{
    // This first frame is two bytes longer than the second and ends in other levels, so leftovers
    // of it would show in the bytes compared below.
    auto results = Decoded<CTestRxSequenceResp2>(FromGsm(kRxResults + "00 01 00 02 00 03 00 04"));
    const Bytes second = FromGsm(kRxResults + kRxResultsEnd);
    results.SetData(second);
    EXPECT_EQ(*results.GetData(), second);
    // 15 and not 30: the lists are filled anew for each frame, not added to.
    EXPECT_EQ(results.GetAgc_000_001Count(), 15U);

    // A frame of another server is refused before the response changes, so the numbers of the last
    // good frame can still be read afterwards.
    EXPECT_THAT(ErrorOf([&] { results.SetData(FromMemory("23")); }), StartsWith("8403000C"));
    EXPECT_EQ(results.GetAmI(), 0x8101U);

    // This frame has the right header and id and runs out only at the last three levels. By then
    // the old numbers are gone, and those already read are not kept either: GetAmI() raises as if
    // nothing had been decoded. The list of filter data still counts seven.
    EXPECT_THAT(ErrorOf([&] { results.SetData(FromGsm(kRxResults)); }), StartsWith("84030016"));
    EXPECT_THAT(ErrorOf([&] { results.GetAmI(); }), StartsWith("84030003"));
    EXPECT_EQ(results.GetChanFiltDataCount(), 7U);
}

TEST(Responses, RejectFramesThatAreNotTheirs)
{
    const std::string rssi = "~GsmDspTest::CTestRssiReadResp::SetData()";
    // Each frame is wrong in one way: too short for a header, another server (0xF1 = 241 expected,
    // 0xEC = 236 found), a length of 5 where 6 bytes follow, another id. Where the bytes run out
    // inside a record, the text names the record's Decode() and not the response.
    ExpectEach({
        {Outcome<CTestRssiReadResp>(Hex("00 10 00 F1 00 01 40")),
         R"(8403000B .\helpers\decoder(402): )" + rssi + ", 8"},
        {Outcome<CTestRssiReadResp>(FromCommon("0A FF C0")),
         R"(8403000C .\helpers\decoder(406): )" + rssi + ", 241, 236"},
        {Outcome<CTestRssiReadResp>(Hex("00 10 00 F1 00 05 40 00 07 0A FF C0")),
         R"(8403000D .\helpers\decoder(413): )" + rssi + ", 6, 5"},
        {Outcome<CTestRssiReadResp>(FromGsm("0B FF C0")), R"(84030013 .\helpers\decoder(721): )" + rssi + ", 10, 11"},
        {Outcome<CTestRssiReadResp>(FromGsm("0A FF")),
         R"(84030016 .\helpers\decoder(1400): ~GsmDspTest::CTestDspRssiPar_000_001::Decode())"},
        {Outcome<CCommKplVersionGetResp>(FromCommon("F0 05 00")),
         R"(84030014 .\helpers\decoder(753): ~CommonDspTest::CCommKplVersionGetResp::SetData(), 19, 5)"},
        {Outcome<CDspVersionReadResp>(FromGsm("A1 03 01 02")),
         R"(84030016 .\helpers\decoder(1400): ~GsmDspTest::CDspVersionReadResp::SetData())"},
    });
}

TEST(Responses, RejectSubBlocksThatAreUnknownOrOfAnotherLength)
{
    const std::string info = "~CommonDspTest::CCTestCdspInfoQueryResp::SetData()";
    const std::string band = "~CommonDspTest::CCTestSbGsmBandRecordInfo_000_014::Decode()";
    // The first 11 characters are the type and length, 00 0A 00 1C; they are replaced so that the
    // record claims 32 bytes while it still has 28.
    const std::string longerBand = "00 0A 00 20" + kBandRecord.substr(11);
    // The sub-blocks' text must begin with their count, which is the next byte of the message.
    const auto decode = [](const std::string& subBlocks, std::optional<CKplVersion> version = {}) {
        return Outcome<CCTestCdspInfoQueryResp>(FromCommon("10 00 00 00 00 00 " + subBlocks), version);
    };
    // Type 01 0A = 266 shows that both bytes of a type count. Version 0.24 does not know type 22,
    // version 1.0 does, and 256 as the first number gives the same result as 0. The longer band
    // record fails in two ways: with 8 more bytes behind it, its 32 fit the frame but are not the
    // 28 that the record needs; alone, they reach past the end. For permanent memory data, 12
    // bytes and 3 of data round up to 16, so a length of 12 is refused.
    ExpectEach({
        {decode("01 01 0A 00 04"), R"(8403000F .\helpers\decoder(472): )" + info + ", 266"},
        {decode("01 " + kFeatureRecord, CKplVersion(0, 24)), R"(8403000F .\helpers\decoder(472): )" + info + ", 22"},
        {decode("01 " + kFeatureRecord, CKplVersion(256, 0)), R"(8403000F .\helpers\decoder(472): )" + info + ", 22"},
        {decode("01 " + kFeatureRecord, CKplVersion(1, 0)), "no error"},
        {decode("02 " + kBandRecord), R"(84030010 .\helpers\decoder(498): )" + info},
        {decode("01 00"), R"(84030016 .\helpers\decoder(1400): )" + info},
        {decode("02 " + longerBand + kFeatureRecord), R"(84030012 .\helpers\decoder(544): )" + band + ", 28, 32"},
        {decode("01 " + longerBand), R"(84030015 .\helpers\decoder(815): )" + band + ", 32, 28"},
        {Outcome<CPmRecordWriteResp>(FromMemory("03 00 01 06 08 00 00 00 00 00 01")),
         R"(8403000F .\helpers\decoder(472): ~Perm::CPmRecordWriteResp::SetData(), 6)"},
        {Outcome<CPmRecordReadResp>(FromMemory("05 00 01 00 00 00 00 00 00 00 0C 00 00 00 03 AA BB CC 00")),
         R"(84030012 .\helpers\decoder(544): ~Perm::CSbPmData::Decode(), 16, 12)"},
        {Outcome<CPmRecordReadResp>(FromMemory("05 00 01 00 00 00 00 00 00 00 0C 00 01 00 00")),
         R"(84030008 .\helpers\decoder(226): 65536, 65535)"},
    });
}

TEST(Responses, TurnARefusalIntoItsOwnError)
{
    // The std::string in the middle is needed: without it, two plain character pointers would be
    // added, which does not compile.
    const auto raised = [](const char* code, const char* server, const char* rest) {
        return code + std::string(R"( .\autogenerated\wkm_)") + server + "_kpl" + rest;
    };
    // The error repeats the server's number, the third byte (0x0F = 15) and the fifth (2); the 09
    // between them is left out.
    const std::string notIdentified = "F0 01 0F 09 02 00 00";
    // Of these bytes only the third, 3, reaches the error, after the server's number.
    const std::string notReachable = "F0 14 03 09 00 00 00";
    const std::string notAuthenticated = "F0 17 00";
    ExpectEach({
        {Outcome<CPmRecordReadResp>(FromMemory(notIdentified)), raised("8403002C", "perm", "(4125): 35, 15, 2")},
        {Outcome<CPmRecordWriteResp>(FromMemory(notReachable)), raised("8403002D", "perm", "(4142): 35, 3")},
        {Outcome<CPmRecordSizeQueryResp>(FromMemory(notAuthenticated)), raised("8403002E", "perm", "(4159): ")},
        {Outcome<CCommKplVersionGetResp>(FromCommon(notIdentified)),
         raised("8403002C", "common_dsp_test", "(6409): 236, 15, 2")},
        {Outcome<CCTestIqSelfTuningResp>(FromCommon(notReachable)),
         raised("8403002D", "common_dsp_test", "(6426): 236, 3")},
        {Outcome<CCTestCdspInfoQueryResp>(FromCommon(notAuthenticated)),
         raised("8403002E", "common_dsp_test", "(6443): ")},
        {Outcome<CTestRssiReadResp>(FromGsm("F0 01 10 00 00")),
         raised("8403002C", "gsm_dsp_test", "(9113): 241, 16, 0")},
        {Outcome<CTestRssiReadResp>(FromGsm(notReachable)), raised("8403002D", "gsm_dsp_test", "(9130): 241, 3")},
        {Outcome<CTestRssiReadResp>(FromGsm(notAuthenticated)), raised("8403002E", "gsm_dsp_test", "(9147): ")},
    });

    // The server is checked before the refusal is looked at, so another server's refusal counts as
    // a foreign frame.
    EXPECT_THAT(Outcome<CTestRssiReadResp>(FromCommon(notAuthenticated)), StartsWith("8403000C"));
    // An unknown kind, 05, and refusals cut short, such as F0 17 without its third byte, are
    // reported as a message with the wrong id and not as a refusal.
    for (const char* other : {"F0", "F0 05 00", "F0 17", "F0 01 10 00"})
        EXPECT_THAT(Outcome<CTestRssiReadResp>(FromGsm(other)), StartsWith("84030013")) << other;
}

TEST(Responses, HaveGettersThatNameThemselvesWhenThereIsNothingToGet)
{
    // Three entries, so index 3 is the first one past the end; the error gives it together with
    // the last valid index, 2.
    const auto version = Decoded<CDspVersionReadResp>(FromGsm("A1 03 01 02 03"));
    ExpectEach({
        {ErrorOf([] { CPmRecordSizeQueryResp().GetSbPmSize(0); }),
         R"(84030001 .\helpers\wkm_impl(85): ~Perm::CPmRecordSizeQueryResp::GetSbPmSize(), 0)"},
        {ErrorOf([&] { version.GetData(3); }),
         R"(84030002 .\helpers\wkm_impl(89): ~GsmDspTest::CDspVersionReadResp::GetData(), 3, 2)"},
        {ErrorOf([] { CSbPmSize().GetSize(); }), R"(84030003 .\helpers\wkm_impl(117): ~Perm::CSbPmSize::GetSize)"},
        {ErrorOf([] { CTestRssiReadResp().GetRssi_000_001(); }),
         R"(84030003 .\helpers\wkm_impl(117): ~GsmDspTest::CTestRssiReadResp::GetRssi_000_001)"},
    });
}

TEST(Responses, DecodeSubBlocksInPlace)
{
    std::string subBlocks;
    // 255 is the most that the one-byte count, FF in the message below, can announce.
    for (int i = 0; i < 255; ++i)
        subBlocks += kFeatureRecord;
    const Bytes frame = FromCommon("10 00 00 00 00 00 FF " + subBlocks);
    // The list grows by doubling; a copy for each sub-block would take hundreds.
    EXPECT_LE(CountAllocations([&] { Decoded<CCTestCdspInfoQueryResp>(frame); }), 10U);
}

} // namespace
