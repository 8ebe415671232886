// Hands every input to everything that reads what the phone sends: the frame layer, each received message class,
// the reading of record fields and the parsers of replies. A reader may refuse the bytes with one of our own errors;
// anything else that leaves it, and anything that the sanitizers see, is a fault.
#include <wkm_common_dsp_test_kpl.h>
#include <wkm_gsm_dsp_test_kpl.h>
#include <wkm_perm_kpl.h>

#include "diagnostics/log_record.h"
#include "feature_gsmrxsequence/rx_reply.h"
#include "feature_gsmtxiqtuning/iq_registers.h"
#include "feature_gsmtxpowerleveltuning/feature_query.h"
#include "feature_hidden_gsmpermupdate/record_fields.h"
#include "feature_hidden_gsmpermupdate/reported_records.h"
#include "feature_igsmdxrtxtuning/dxr_adc.h"
#include "support/recording_log.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace Oxv::ServerApi;
using Oxv::Communication::CKplMessage;

namespace {

// Stops the run where a property fails, so that libFuzzer keeps the input.
void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

// What the object holds, as far as it tells: its bytes, or the code of the error that it gives instead.
std::string Contents(CBaseImpl& object)
{
    try {
        const SharedBytes bytes = object.GetData();
        return {bytes->begin(), bytes->end()};
    } catch (const CException& error) {
        return std::to_string(error.GetCode());
    }
}

// A second decoding of the same frame starts from the defaults, and ends where the first did.
template <class Received>
void Decode(ByteView data)
{
    Received received;
    received.SetData(data);
    const std::string first = Contents(received);
    received.SetData(data);
    Expect(Contents(received) == first);
}

// A reply is read only as far as it was received, whatever a longer frame before it left behind.
void ReadFrame(ByteView data)
{
    CKplMessage reply(GlobalLog());
    const Bytes longer(data.size() + 16, 0xA5);
    reply.SetData(longer);
    reply.SetData(data);
    Expect(std::ranges::equal(reply.GetReceived(), data));
    Frame::IsCommonMessage(reply.GetReceived());
    CheckServiceNotAuthenticated(reply);
    DumpMessageBytes(data);
    const CDLogMessageRecord record(data, "Message received", MessageDirection::In);
    reply.GetData();
}

void ReadReportedRecords(ByteView data)
{
    CommonDspTest::CCTestCdspInfoQueryResp reply;
    reply.SetData(data);
    ListReportedRecords(reply);
}

// The record as the phone holds it, read at every place of every chip's table, and patched with what was read
// wherever the place lies inside it: that leaves the record as it was.
void ReadRecordFields(ByteView data)
{
    static const CIndexTable tables[] = {ExpandRuns(kPmmPelka2), ExpandRuns(kPmmSorvelRf), ExpandRuns(kPmmMorabPlusRf),
                                         ExpandRuns(kPmmTarvoRf)};
    for (const CIndexTable& table : tables) {
        Bytes record(data.begin(), data.end());
        for (const auto& [id, place] : table) {
            const double value = ReadField(record, place.offset, place.size);
            if (place.offset + place.size <= record.size())
                PlaceField(record, place, value);
        }
        Expect(std::ranges::equal(record, data));
    }
}

// Each chip's reply to an Rx tuning sequence, for every band and for none.
void ReadRxReplies(ByteView data)
{
    for (const CRxChip* chip : {&kPelkaRx, &kTarvoRx, &kMorabRx, &kDxrRx}) {
        for (std::size_t band = 0; band <= kRxBandCount; ++band) {
            try {
                CheckRxReply(*chip, data);
                ReadRxReply(*chip, data, band);
            } catch (const CException&) {
                // Refused, as the next chip may refuse it too.
            } catch (const Oxv::CHrException&) {
                // The server's refusal, in the sequence's own words.
            }
        }
    }
}

void ReadGsmFeatures(ByteView data)
{
    constexpr CSourceUnit kUnit{"fuzz"};
    IsGsmFeatureSupported(data, kUnit);
}

void ReadDxrAdcReply(ByteView data)
{
    const CDxrAdcReply reply = ParseDxrAdcReply(data);
    Expect(reply.fault == EDxrAdcFault::None || (reply.readings.low.empty() && reply.readings.high.empty()));
}

void ReadIqRegisters(ByteView data)
{
    ReadRegisters(data);
}

// A new reader of replies is one more line here.
constexpr void (*kReaders[])(ByteView) = {
    ReadFrame,
    ReadReportedRecords,
    ReadRecordFields,
    ReadRxReplies,
    ReadGsmFeatures,
    ReadDxrAdcReply,
    ReadIqRegisters,

    Decode<Perm::CSbPmData>,
    Decode<Perm::CSbPmRequestId>,
    Decode<Perm::CSbPmSize>,
    Decode<Perm::CPmRecordWriteResp>,
    Decode<Perm::CPmRecordReadResp>,
    Decode<Perm::CPmRecordSizeQueryResp>,
    Decode<Perm::CCommServiceNotIdentifiedResp>,
    Decode<Perm::CCommVruEntityNotReachableResp>,
    Decode<Perm::CCommServiceNotAuthenticatedResp>,

    Decode<CommonDspTest::CCommKplVersionGetResp>,
    Decode<CommonDspTest::CCTestSbGsmTxIqSetup_000_002>,
    Decode<CommonDspTest::CCTestSbWcdmaLoLeakSetup_000_002>,
    Decode<CommonDspTest::CCTestSbDcOffsetResult_000_002>,
    Decode<CommonDspTest::CCTestSbAmplitudeResult_000_002>,
    Decode<CommonDspTest::CCTestSbPhaseResult_000_002>,
    Decode<CommonDspTest::CCTestIqSelfTuningResp>,
    Decode<CommonDspTest::CCTestSbGsmBandRecordInfo_000_014>,
    Decode<CommonDspTest::CCTestSbGsmCommRecordInfo_000_014>,
    Decode<CommonDspTest::CCTestSbWcdmaBandRecordInfo_000_017>,
    Decode<CommonDspTest::CCTestSbPelkaCommonRecordInfo_000_017>,
    Decode<CommonDspTest::CCTestSbGsmFeatureInfo_000_025>,
    Decode<CommonDspTest::CCTestCdspInfoQueryResp>,
    Decode<CommonDspTest::CCommServiceNotIdentifiedResp>,
    Decode<CommonDspTest::CCommVruEntityNotReachableResp>,
    Decode<CommonDspTest::CCommServiceNotAuthenticatedResp>,

    Decode<GsmDspTest::CTestDspRssiPar_000_001>,
    Decode<GsmDspTest::CTestRssiReadResp>,
    Decode<GsmDspTest::CTestRfControlStopResp>,
    Decode<GsmDspTest::CTestRfTxControlResp>,
    Decode<GsmDspTest::CTestRfRxControlResp>,
    Decode<GsmDspTest::CTestIqModulatorTuningResp>,
    Decode<GsmDspTest::CTestTuningValsReadResp>,
    Decode<GsmDspTest::CDspVersionReadResp>,
    Decode<GsmDspTest::CTestDspPowerLevelData_000_001>,
    Decode<GsmDspTest::CTestDspPowerControlLoopData_000_001>,
    Decode<GsmDspTest::CTestTxPwrSequenceResp>,
    Decode<GsmDspTest::CTestBurstData_005_020>,
    Decode<GsmDspTest::CGTestMultiSlotRfControlResp>,
    Decode<GsmDspTest::CTestDspAgc_000_001>,
    Decode<GsmDspTest::CTestRxSequenceResp1>,
    Decode<GsmDspTest::CTestRxSequenceResp2>,
    Decode<GsmDspTest::CCommServiceNotIdentifiedResp>,
    Decode<GsmDspTest::CCommVruEntityNotReachableResp>,
    Decode<GsmDspTest::CCommServiceNotAuthenticatedResp>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // An empty span may have no address at all, as a received frame may not.
    const ByteView data = size != 0 ? ByteView(bytes, size) : ByteView();
    for (const auto read : kReaders) {
        try {
            read(data);
        } catch (const CException&) {
            // A server error: the reply is refused, with its description.
        } catch (const Oxv::CException&) {
            // Ours, with its location.
        } catch (const std::out_of_range&) {
            // A frame too short for its header, refused as a vector's subscript would be.
        }
    }
    // The log keeps what it is given; each input starts with it empty.
    static_cast<CRecordingLog&>(GlobalLog()).Take();
    return 0;
}
