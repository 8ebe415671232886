/*
 * Answers requests to the radio and keeps one piece of state of its own, whether the phone is
 * receiving. Switching messages set it, and TellRssi reads it to choose between signal and noise.
 * IQ tuning, Rx sequences and the Tx ADC measurement are passed on to their own code.
 */
#include "phone/gsm_dsp_server.h"

#include "phone/dxr_tx_adc.h"
#include "phone/iq_answers.h"

namespace Simulator {

namespace {

enum EMessage : std::uint8_t {
    kRssi = 10,
    kStop = 15,
    kTransmit,
    kReceive,
    kTxPowerSequence,
    kTuningValuesRead = 29,
    kMultiSlot = 146,
    kVersionQuery = 160,
    kVersion,
    kMultiSlotStatus = 194,
};

constexpr std::uint8_t kDspVersion = 27;

// In 1/64 dBm.
constexpr int kSignal = -60 * 64;
constexpr int kNoise = -110 * 64;
// A quarter of a dB down for each step of the index.
constexpr int kStepPerIndex = -16;

} // namespace

Bytes CGsmDspServer::Answer(const Bytes& request)
{
    if (auto answer = AnswerGsmDspIq(request))
        return *answer;
    switch (const std::uint8_t message = request.at(kMessageIdAt)) {
    case kRssi:
        return TellRssi(request);
    case kStop:
    case kTransmit:
    case kReceive:
    case kTxPowerSequence:
        // Of these four only kReceive turns reception on; the others end it.
        m_isReceiving = message == kReceive;
        return ReplyTo(request, {message});
    case CRxSequenceServer::kMessageId:
        return m_rxSequence.Answer(request);
    case kTuningValuesRead:
        return ReplyTo(request, {message});
    case kMultiSlot:
        m_isReceiving = true;
        return ReplyTo(request, {kMultiSlotStatus, 0, 0});
    case kDxrTxAdcMeasurement:
        return MeasureDxrTxAdc(request);
    case kVersionQuery:
        return ReplyTo(request, {kVersion, 1, kDspVersion});
    default:
        return Refuse(request, ERefusal::NotIdentified);
    }
}

Bytes CGsmDspServer::TellRssi(const Bytes& request) const
{
    Bytes message = {kRssi};
    // With index 5 and no reception this is -7040 - 80 = -7120, sent as 0xE430. While receiving it
    // is -3840 - 80 = -3920, or -61.25 dBm.
    AppendNumber(message, (m_isReceiving ? kSignal : kNoise) + kStepPerIndex * request.at(10), 2);
    return ReplyTo(request, message);
}

} // namespace Simulator
