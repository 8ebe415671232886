#include "feature_gsmtxiqtuning/iq_registers.h"

#include "feature_hidden_gsmpermupdate/iq_block.h"
#include "kv_common/numbers.h"

#include <cmath>

namespace {

constexpr std::uint8_t kIqModulatorTuning = 19;

constexpr double kRegisterOne = kIqRegisterOne;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// The DC registers: kDcStepsAtFull at 100 %, so a step is kDcFractionPerStep of it.
constexpr double kDcStepsAtFull = 25000;
constexpr double kDcFractionPerStep = 4e-5;
constexpr double kPercent = 100;
constexpr double kFractionPerPercent = 0.01;

// What the modulator can take: the settings are clamped to these.
constexpr double kMostAmplitude = 6;       // dB, either way
constexpr double kLowestPhase = 27;        // degrees
constexpr double kHighestPhase = 153;      // degrees
constexpr double kMostDcOffset = kPercent; // either way

// The amplitude register is 10^(-dB / 20) of kRegisterOne, worked out through tenths of a dB as it always has been:
// read back, that gives other doubles than a factor of 20 for a fifth of the registers.
constexpr double kTenthsPerDb = 10;
constexpr double kDbPerTenth = 0.1;
constexpr double kTenthsPerDecade = 200;
constexpr double kDecadesPerTenth = 0.005;

enum ETuningType : std::int32_t { kDcOffsetI = 0, kDcOffsetQ = 1, kAmplitude = 2, kPhase = 4 };

// What is neither below nor above passes, NaN too; the features refuse settings that are not numbers.
double Clamp(double value, double lowest, double highest)
{
    return value < lowest ? lowest : value > highest ? highest : value;
}

double RoundHalfAwayFromZero(double value)
{
    return value > 0 ? std::trunc(value + 0.5) : value < 0 ? std::trunc(value - 0.5) : value;
}

// The low 16 bits of the integer.
std::uint16_t ToRegister(double value)
{
    return static_cast<std::uint16_t>(Truncate(value));
}

double Signed(std::uint16_t reg)
{
    return static_cast<std::int16_t>(reg);
}

// The phase's distance from 90°, in radians.
double PhaseAngle(double degrees)
{
    return (Clamp(degrees, kLowestPhase, kHighestPhase) - kNeutralPhase) * kRadiansPerDegree;
}

} // namespace

bool CIqSettings::IsFinite() const
{
    return std::isfinite(amplitudeDiff) && std::isfinite(phaseDiff) && std::isfinite(dcOffsetI) &&
           std::isfinite(dcOffsetQ);
}

std::uint16_t AmplitudeToRegister(double db)
{
    const double a = Clamp(db, -kMostAmplitude, kMostAmplitude);
    return ToRegister(RoundHalfAwayFromZero(1.0 / std::pow(10, a * kTenthsPerDb * kDecadesPerTenth) * kRegisterOne));
}

std::uint16_t PhaseToSecantRegister(double degrees)
{
    return ToRegister(RoundHalfAwayFromZero(1.0 / std::cos(PhaseAngle(degrees)) * kRegisterOne));
}

std::uint16_t PhaseToTangentRegister(double degrees)
{
    return ToRegister(RoundHalfAwayFromZero(std::tan(PhaseAngle(degrees)) * kRegisterOne));
}

std::uint16_t DcOffsetToRegister(double percent)
{
    return ToRegister(Clamp(percent, -kMostDcOffset, kMostDcOffset) * kFractionPerPercent * kDcStepsAtFull);
}

double RegisterToAmplitude(std::uint16_t amplitude)
{
    const double decades = std::log10(1 / (Signed(amplitude) * kIqRegisterStep));
    return Clamp(decades * kTenthsPerDecade * kDbPerTenth, -kMostAmplitude, kMostAmplitude);
}

double RegisterToPhase(std::uint16_t tangent)
{
    return Clamp(TangentToPhase(static_cast<std::int16_t>(tangent), kOneOverPi), kLowestPhase, kHighestPhase);
}

double RegisterToDcOffset(std::uint16_t dcOffset)
{
    return Clamp(Signed(dcOffset) * kDcFractionPerStep * kPercent, -kMostDcOffset, kMostDcOffset);
}

void PlaceRegisters(std::span<std::uint8_t> record, const CIqSettings& settings)
{
    PlaceBigEndianWord(record, kIqDcIAt, DcOffsetToRegister(settings.dcOffsetI));
    PlaceBigEndianWord(record, kIqDcQAt, DcOffsetToRegister(settings.dcOffsetQ));
    PlaceBigEndianWord(record, kIqAmplitudeAt, AmplitudeToRegister(settings.amplitudeDiff));
    PlaceBigEndianWord(record, kIqSecantAt, PhaseToSecantRegister(settings.phaseDiff));
    PlaceBigEndianWord(record, kIqTangentAt, PhaseToTangentRegister(settings.phaseDiff));
}

CIqSettings ReadRegisters(ByteView record)
{
    if (record.size() < kIqBlockSize)
        return {0, 0, 0, 0};
    return {.amplitudeDiff = RegisterToAmplitude(ReadBigEndianWord(record, kIqAmplitudeAt)),
            .phaseDiff = RegisterToPhase(ReadBigEndianWord(record, kIqTangentAt)),
            .dcOffsetI = RegisterToDcOffset(ReadBigEndianWord(record, kIqDcIAt)),
            .dcOffsetQ = RegisterToDcOffset(ReadBigEndianWord(record, kIqDcQAt))};
}

std::optional<std::uint32_t> FindTxRecord(std::int32_t band)
{
    // The GMSK Tx records of GSM900 and GSM1800, which the bands near them share.
    constexpr struct {
        std::int32_t band;
        std::uint32_t record;
    } kTxRecords[] = {{0, 2}, {6, 2}, {1, 6}, {2, 6}};

    for (const auto& [code, record] : kTxRecords) {
        if (code == band)
            return record;
    }
    return std::nullopt;
}

bool HasConversion(std::int32_t tuningType)
{
    return tuningType == kDcOffsetI || tuningType == kDcOffsetQ || tuningType == kAmplitude || tuningType == kPhase;
}

Bytes IqModulatorTuningMessage(const CIqTuningRequest& request, std::span<const double> values)
{
    const CIqSettings& settings = request.settings;
    Bytes message = {kIqModulatorTuning, static_cast<std::uint8_t>(LoByte(request.tuningType)),
                     static_cast<std::uint8_t>(LoByte(request.parameterByte))};
    AppendBigEndianWord(message, AmplitudeToRegister(settings.amplitudeDiff));
    AppendBigEndianWord(message, PhaseToSecantRegister(settings.phaseDiff));
    AppendBigEndianWord(message, PhaseToTangentRegister(settings.phaseDiff));
    AppendBigEndianWord(message, DcOffsetToRegister(settings.dcOffsetI));
    AppendBigEndianWord(message, DcOffsetToRegister(settings.dcOffsetQ));
    message.push_back(static_cast<std::uint8_t>(values.size()));
    message.push_back(static_cast<std::uint8_t>(LoByte(request.controlByte)));
    AppendBigEndianWord(message, static_cast<std::uint32_t>(request.parameterWord));

    for (const double value : values) {
        switch (request.tuningType) {
        case kDcOffsetI:
        case kDcOffsetQ:
            AppendBigEndianWord(message, DcOffsetToRegister(value));
            break;
        case kAmplitude:
            AppendBigEndianWord(message, AmplitudeToRegister(value));
            break;
        case kPhase:
            AppendBigEndianWord(message, PhaseToSecantRegister(value));
            AppendBigEndianWord(message, PhaseToTangentRegister(value));
            break;
        default:
            break;
        }
    }
    return message;
}
