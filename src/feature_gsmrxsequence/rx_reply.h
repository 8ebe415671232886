// Reading the DSP's reply to an Rx tuning sequence, and the numbers that go into the request.
#pragma once

#include "communicationstream/frame.h"
#include "diagnostics/hresult.h"
#include "feature_gsmrxsequence/rx_chips.h"

#include <optional>
#include <vector>

struct CRxValue {
    std::int32_t id;
    double value;
};

struct CRxReply {
    // 0 when the sequence succeeded; then `status` means nothing.
    std::uint32_t failedStep = 0;
    std::uint32_t status = 0;
    // In the order in which the host gets them, with the identifiers of the band.
    std::vector<CRxValue> values;
    // The AFC value that the DSP measured, where the chip uses it for later settings.
    std::optional<std::int16_t> measuredAfc;
};

// Where the chip's replies are checked, throws as the server's message does when a frame cannot be decoded whole:
// for a refusal, a frame that is not a reply to the sequence, or one too short for any of its fields. Other chips'
// replies are read as they come.
void CheckRxReply(const CRxChip& chip, ByteView frame);

// Throws the server's error for a frame that is shorter than what is read from it, which for a checked chip is all of
// its fields. `bandIndex` may be kRxBandCount: the values are then left out.
CRxReply ReadRxReply(const CRxChip& chip, ByteView frame, std::size_t bandIndex);

// The failure that the DSP reports with the step and its status.
HRESULT RxSequenceStatusToHr(std::uint32_t status, std::uint32_t failedStep);

// What the host gets, as the DSP's table turns the slope's raw word into it.
std::uint16_t AfcSlope(std::uint32_t raw);

// An AM suppression register from this on is a value in steps of 1/kAmSteps; below it, a count of steps below one
// without its sign.
inline constexpr std::uint32_t kAmSteps = 256;

// value × 2^bits, rounded half away from zero.
std::int64_t RoundToFixedPoint(double value, int bits);
// A level for the request, or a signed stored offset, in 1/64 dB(m): the low 16 bits of the rounded value.
std::int16_t ScaledLevel(double dbm);
// An accuracy for the request, or an unsigned stored offset, in 1/64 dB: the low 16 bits, rounded half up.
std::uint16_t ScaledAccuracy(double db);
// A level that the request takes in whole dBm, without its sign. One beyond 32 bits stays beyond any field.
std::uint32_t WholeLevel(double dbm);

// The downlink frequency in Hz on which the equipment is set up for the channel, or none for an unknown band.
std::optional<std::uint32_t> ChannelFrequency(std::int32_t band, std::uint32_t channel);
