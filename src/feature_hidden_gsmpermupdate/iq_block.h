// The IQ modulator's registers as permanent memory keeps them at the head of every Tx record: five big-endian 16-bit
// words, where each lies, and what the amplitude and phase registers count in.
#pragma once

#include <cmath>
#include <cstdint>

// DC I, DC Q, amplitude, then the phase as secant and as tangent. By identifier, the two phase words are one value of
// 4 bytes, the secant high.
inline constexpr std::uint32_t kIqWordSize = 2;
inline constexpr std::uint32_t kIqDcIAt = 0;
inline constexpr std::uint32_t kIqDcQAt = kIqDcIAt + kIqWordSize;
inline constexpr std::uint32_t kIqAmplitudeAt = kIqDcQAt + kIqWordSize;
inline constexpr std::uint32_t kIqSecantAt = kIqAmplitudeAt + kIqWordSize;
inline constexpr std::uint32_t kIqTangentAt = kIqSecantAt + kIqWordSize;
inline constexpr std::uint32_t kIqPhaseSize = 2 * kIqWordSize;
inline constexpr std::uint32_t kIqBlockSize = kIqTangentAt + kIqWordSize;

// The identifiers of a value set, by their distance from its first.
enum EIqValue : std::int32_t { kIqDcIValue, kIqDcQValue, kIqAmplitudeValue, kIqPhaseValue, kIqValueCount };

// The amplitude and phase registers hold fractions of this; it is also what they hold for no correction.
inline constexpr std::uint16_t kIqRegisterOne = 0x4000;
inline constexpr double kIqRegisterStep = 1.0 / kIqRegisterOne;

inline constexpr double kNeutralPhase = 90; // degrees: no correction
// 1/pi, correctly rounded.
inline constexpr double kOneOverPi = 0.3183098861837907;

// The phase, in degrees, of a tangent register. `oneOverPi` is the constant that its reader has always used.
inline double TangentToPhase(std::int16_t tangent, double oneOverPi)
{
    constexpr double kDegreesPerHalfTurn = 180;
    return std::atan(tangent * kIqRegisterStep) * kDegreesPerHalfTurn * oneOverPi + kNeutralPhase;
}
