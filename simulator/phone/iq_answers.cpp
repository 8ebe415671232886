/*
 * Answers the IQ tuning requests of two servers with fixed figures. Each public function returns
 * nothing for a message that it does not know, so that its caller can go on to other handlers, as
 * CGsmDspServer::Answer does. Self-tuning builds its reply from kParts, one sub-block for each
 * part asked for.
 */
#include "phone/iq_answers.h"

namespace Simulator {

namespace {

enum EGsmDspMessage : std::uint8_t { kIqModulatorTuning = 19 };
enum ECommonDspMessage : std::uint8_t { kSelfTuning = 3, kSelfTuningResults = 4, kCommon = 240 };
enum ECommonSubMessage : std::uint8_t { kVersionQuery = 18, kVersion };
enum ESubBlock : std::uint16_t { kDcOffset = 4, kAmplitude, kPhase };

constexpr std::size_t kSubMessageIdAt = 10;
constexpr std::size_t kTuningMaskAt = 10;

// Of the common DSP test server's messages.
constexpr std::uint8_t kMajorVersion = 0;
constexpr std::uint8_t kMinorVersion = 25;

constexpr std::uint16_t kVbatDac = 2871;

// Which parts a tuning mask asks for, and what the phone finds for each: the figures after the part's status, which
// is always success.
struct CPart {
    std::uint16_t maskBit;
    ESubBlock id;
    std::vector<int> figures;
};

// The order here is the order in the reply, whatever the order of the mask bits.
const CPart kParts[] = {
    {2, kAmplitude, {5, -412, 24}},           // 0.5 dB
    {1, kDcOffset, {25, -395, -50, -388, 0}}, // 0.1 % and -0.2 %
    {4, kPhase, {-4, -401, 18}},              // 88°
};

Bytes SelfTune(const Bytes& request)
{
    // A mask of 3 gives two sub-blocks, amplitude and then DC offset. Bits without a part are
    // ignored, and a mask of 0 gives a count of 0.
    const std::uint32_t mask = NumberAt(request, kTuningMaskAt, 2);
    Bytes message = {kSelfTuningResults, 0, /* the count: */ 0};
    for (const auto& [bit, id, figures] : kParts) {
        if ((mask & bit) == 0)
            continue;
        ++message[2];
        AppendNumber(message, id, 2);
        // The 6 bytes are the id, this length, a zero and the status; each figure adds 2.
        // Amplitude has three figures, so 12.
        AppendNumber(message, 6 + 2 * figures.size(), 2);
        message.insert(message.end(), {0, /* the status: */ 0});
        // Negative figures go out in two's complement: -412 becomes 0xFE64.
        for (const int figure : figures)
            AppendNumber(message, static_cast<std::uint16_t>(figure), 2);
    }
    return ReplyTo(request, message);
}

} // namespace

std::optional<Bytes> AnswerGsmDspIq(const Bytes& request)
{
    if (request.at(kMessageIdAt) != kIqModulatorTuning)
        return std::nullopt;
    Bytes message = {kIqModulatorTuning};
    AppendNumber(message, kVbatDac, 2);
    return ReplyTo(request, message);
}

std::optional<Bytes> AnswerCommonDspIq(const Bytes& request)
{
    if (request.at(kMessageIdAt) == kSelfTuning)
        return SelfTune(request);
    // The sub-message id is read only for kCommon, so a shorter request with another id does not
    // throw here.
    if (request.at(kMessageIdAt) == kCommon && request.at(kSubMessageIdAt) == kVersionQuery)
        return ReplyTo(request, {kCommon, kVersion, kMajorVersion, kMinorVersion, 0, 0, 0});
    return std::nullopt;
}

} // namespace Simulator
