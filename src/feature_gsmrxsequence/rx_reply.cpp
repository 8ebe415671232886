#include "feature_gsmrxsequence/rx_reply.h"

#include "diagnostics/error_report.h"
#include "helpers/decoder.h"
#include "kv_common/bands.h"
#include "kv_common/numbers.h"

#include <wkm_gsm_dsp_test_kpl.h>

#include <algorithm>
#include <cmath>

using namespace Oxv::ServerApi;
using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmrxsequence\rx_reply)"};
constexpr const char* kReplyName = "Oxv::ServerApi::GsmDspTest::CTestRxSequenceResp2::SetData()";

constexpr std::size_t kStepAt = 10;
constexpr std::size_t kStatusAt = 12;
constexpr std::size_t kShortestFailure = 14;
constexpr std::uint8_t kRxSequenceId = 35;

// Levels, accuracies and offsets go in steps of 1/64 dB or dBm.
constexpr int kFractionBits = 6;
constexpr double kStepsPerDb = 1 << kFractionBits;
constexpr std::uint32_t kChannelSpacing = 200000; // Hz
constexpr std::uint32_t kChannelCentre = 67710;   // Hz above the channel's lower edge

// The DSP's refusals are reported as the sequence's own.
constexpr std::pair<HRESULT, HRESULT> kRefusals[] = {
    {SERVER_E_NOT_IDENTIFIED, GSMRF_E_RX_NOT_IDENTIFIED},
    {SERVER_E_NOT_REACHABLE, GSMRF_E_RX_NOT_REACHABLE},
    {SERVER_E_NOT_AUTHENTICATED, GSMRF_E_RX_NOT_AUTHENTICATED},
};

struct CStepFailure {
    std::uint32_t step;
    std::uint32_t status;
    HRESULT hr;
};

constexpr std::uint32_t kAnyStatus = 0x10000;

// clang-format off
constexpr CStepFailure kStepFailures[] = {
    {1, 2, GSMRF_E_RX_STEP_1_2},
    {2, 0xFFFE, GSMRF_E_RX_STEP_2_FFFE}, {2, 0xFFFF, GSMRF_E_RX_STEP_2_FFFF}, {2, 9999, GSMRF_E_RX_STEP_2_9999},
    {4, 0xFFFF, GSMRF_E_RX_STEP_4_FFFF}, {4, 0xFFFE, GSMRF_E_RX_STEP_4_FFFE},
    {4, 0xFFFD, GSMRF_E_RX_STEP_4_FFFD}, {4, 0xFFFC, GSMRF_E_RX_STEP_4_FFFC},
    {8, 0xFFFF, GSMRF_E_RX_STEP_8_FFFF}, {8, 0xFFFE, GSMRF_E_RX_STEP_8_FFFE},
    {8, 0xFFFD, GSMRF_E_RX_STEP_8_FFFD}, {8, 0xFFFC, GSMRF_E_RX_STEP_8_FFFC},
    {16, 0xFFFF, GSMRF_E_RX_STEP_16_FFFF}, {16, 0xFFFE, GSMRF_E_RX_STEP_16_FFFE},
    {16, 0xFFFD, GSMRF_E_RX_STEP_16_FFFD},
    {32, kAnyStatus, GSMRF_E_RX_STEP_32},
    {2048, 0xFFFF, GSMRF_E_RX_STEP_2048_FFFF},
};
// clang-format on

struct CBandFrequencies {
    std::int32_t band;
    std::uint32_t firstChannel; // the channel numbered 0 in the formula
};

constexpr CBandFrequencies kFrequencies[] = {{6, 4218}, {0, 4675}, {1, 8514}, {2, 9139}};
// E-GSM channels 975 to 1023 lie below channel 0.
constexpr std::uint32_t kLastPrimaryChannel = 243;
constexpr std::uint32_t kExtendedWrap = 1024;

void CheckLength(ByteView frame, std::size_t length)
{
    if (frame.size() < length)
        RaiseEndOfData(kReplyName);
}

// As the server's message: header, refusals and message id.
void CheckMessage(ByteView frame)
{
    try {
        CheckCommonResponse(frame);
    } catch (const CException& refusal) {
        for (const auto& [server, own] : kRefusals) {
            if (refusal.GetCode() == server)
                ThrowHr(SetGsmRfComError(own), kUnit.Here());
        }
        throw;
    }
    const CTestRxSequenceResp2 expected;
    CDecoder decoder(kReplyName, expected.GetKplVersion(), ECoderMode::Message, frame, kResource);
    decoder.ReadTransactionId();
    decoder.CheckMessageId(8, kRxSequenceId);
}

double ValueOf(ERxWord word, std::uint32_t raw)
{
    const auto asSigned = static_cast<std::int16_t>(raw);
    switch (word) {
    case ERxWord::Signed64:
        return asSigned / kStepsPerDb;
    case ERxWord::Unsigned64:
        return raw / kStepsPerDb;
    case ERxWord::Signed:
        return asSigned;
    case ERxWord::Unsigned:
        return raw;
    case ERxWord::AmRegister:
        return raw >= kAmSteps ? raw / double(kAmSteps) : -double(raw);
    case ERxWord::AfcSlope:
        return AfcSlope(raw);
    }
    return 0;
}

} // namespace

void CheckRxReply(const CRxChip& chip, ByteView frame)
{
    if (!chip.isReplyChecked)
        return;
    CheckMessage(frame);
    CheckLength(frame, chip.replyLength);
}

CRxReply ReadRxReply(const CRxChip& chip, ByteView frame, std::size_t bandIndex)
{
    // A checked reply has all of its fields, a failed one too.
    CheckLength(frame, chip.isReplyChecked ? chip.replyLength : kShortestFailure);

    CRxReply reply;
    reply.failedStep = chip.isStepAWord ? ReadBigEndianWord(frame, kStepAt) : frame[kStepAt + 1];
    if (reply.failedStep != 0) {
        reply.status = ReadBigEndianWord(frame, kStatusAt);
        return reply;
    }

    CheckLength(frame, chip.replyLength);
    const bool hasAfc = chip.afcDoneAt != CRxChip::kNowhere && frame[chip.afcDoneAt] != 0;
    if (hasAfc && chip.afcFedBackAt != CRxChip::kNowhere)
        reply.measuredAfc = static_cast<std::int16_t>(ReadBigEndianWord(frame, chip.afcFedBackAt));
    if (bandIndex >= kRxBandCount)
        return reply;

    for (const CRxReplyField& field : chip.fields) {
        if (field.needsAfc && !hasAfc)
            continue;
        const std::int32_t first = RxIdFor(field.id, field.bandStep, bandIndex);
        for (std::size_t i = 0; i < field.count; ++i)
            reply.values.push_back({first + static_cast<std::int32_t>(i),
                                    ValueOf(field.word, ReadBigEndianWord(frame, field.offset + 2 * i))});
    }
    return reply;
}

HRESULT RxSequenceStatusToHr(std::uint32_t status, std::uint32_t failedStep)
{
    for (const auto& [step, known, hr] : kStepFailures) {
        if (step == failedStep && (known == status || known == kAnyStatus))
            return hr;
    }
    return GSMRF_E_RX_SEQUENCE_FAILED;
}

std::uint16_t AfcSlope(std::uint32_t raw)
{
    return static_cast<std::uint16_t>(Truncate(1.0 / (raw * 0.5) * 55.0 * 8192.0 + 0.5));
}

std::int64_t RoundToFixedPoint(double value, int bits)
{
    const double scaled = value * static_cast<std::int32_t>(1U << (static_cast<unsigned>(bits) % 32));
    return Truncate(scaled > 0 ? scaled + 0.5 : scaled < 0 ? scaled - 0.5 : 0);
}

std::int16_t ScaledLevel(double dbm)
{
    return static_cast<std::int16_t>(RoundToFixedPoint(dbm, kFractionBits));
}

std::uint16_t ScaledAccuracy(double db)
{
    return static_cast<std::uint16_t>(Truncate(db * kStepsPerDb + 0.5));
}

std::uint32_t WholeLevel(double dbm)
{
    return static_cast<std::uint32_t>(std::min<std::int64_t>(Truncate(std::fabs(dbm)), UINT32_MAX));
}

std::optional<std::uint32_t> ChannelFrequency(std::int32_t band, std::uint32_t channel)
{
    for (const auto& [code, firstChannel] : kFrequencies) {
        if (code != band)
            continue;
        if (code == kGsm900.code && channel > kLastPrimaryChannel)
            channel -= kExtendedWrap;
        return (channel + firstChannel) * kChannelSpacing + kChannelCentre;
    }
    return std::nullopt;
}
