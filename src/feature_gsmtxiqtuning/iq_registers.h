// The IQ modulator's corrections: as the host sees them (dB, degrees, percent) and as the DSP and the permanent memory
// hold them (five 16-bit registers). A setting beyond what the modulator can take is clamped to its limit.
#pragma once

#include "communicationstream/frame.h"
#include "feature_hidden_gsmpermupdate/iq_block.h"

#include <optional>

struct CIqSettings {
    double amplitudeDiff = 0; // dB
    double phaseDiff = 90;    // degrees; 90 is no correction
    double dcOffsetI = 0;     // percent
    double dcOffsetQ = 0;     // percent

    bool IsFinite() const;
};

std::uint16_t AmplitudeToRegister(double db);
// The phase goes into two registers, which the DSP uses together.
std::uint16_t PhaseToSecantRegister(double degrees);
std::uint16_t PhaseToTangentRegister(double degrees);
std::uint16_t DcOffsetToRegister(double percent);

double RegisterToAmplitude(std::uint16_t amplitude);
double RegisterToPhase(std::uint16_t tangent);
double RegisterToDcOffset(std::uint16_t dcOffset);

// The rest of the record stays as it is. `record` holds at least the block.
void PlaceRegisters(std::span<std::uint8_t> record, const CIqSettings& settings);
// A record too short to hold the block reads as zeros, the phase included.
CIqSettings ReadRegisters(ByteView record);

// Of group 1: the Tx record whose block serves the band; none for a band that has no such record.
std::optional<std::uint32_t> FindTxRecord(std::int32_t band);

// The request to transmit while one setting steps through `values`.
struct CIqTuningRequest {
    std::int32_t tuningType;
    std::int32_t parameterByte;
    std::int32_t controlByte;
    std::int32_t parameterWord;
    CIqSettings settings;
};

// The most values that the request can count.
inline constexpr std::size_t kMostTuningValues = 255;

// Whether the tuning type says how to convert its values.
bool HasConversion(std::int32_t tuningType);
// The message from its id on. The tuning type has a conversion unless `values` is empty; at most kMostTuningValues.
Bytes IqModulatorTuningMessage(const CIqTuningRequest& request, std::span<const double> values);
