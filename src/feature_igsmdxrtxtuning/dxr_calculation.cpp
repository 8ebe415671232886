#include "feature_igsmdxrtxtuning/dxr_calculation.h"

#include "feature_igsmdxrtxtuning/dxr_log.h"
#include "kv_common/bands.h"
#include "kv_common/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

using Doubles = std::vector<double>;
using Longs = std::vector<std::int32_t>;

constexpr std::int32_t kLowPa = 0;
constexpr std::int32_t kHighPa = 1;

// Stored calibrations rest on these values exactly as they stand.
constexpr double kNoAmplitude = 100000.0;
constexpr double kRisingStep = 0.0001;
constexpr double kFitVoltage = 1.5;
constexpr double kFirstFitVoltage = 0.2;
constexpr double kLowPaInterceptLimit = -0.2;
constexpr double kHighPaInterceptLimit = -1.5;
constexpr std::size_t kFirstCorrectedPoint = 5;
constexpr double kVoltsPerAmAmStep = 0.425 / 512;
constexpr std::int32_t kAmAmCodeSpan = 1024;
constexpr double kTopOverAverageDb = 0.16;
constexpr double kBottomOverAverageDb = -0.67;
constexpr double kCordicTopDb = 0;
constexpr double kCordicBottomDb = -16.6;
constexpr double kCordicFullScale = 2.375;
constexpr double kRampGain = 1.1764705882352942;
constexpr double kRampFullScale = 1023.0;
constexpr std::int32_t kLastRamp = 1023;
constexpr double kReducedRampFactor = 0.828;
constexpr double kDcOffsetGain = -0.5882352941176471;
constexpr double kDacSteps = 65536;
constexpr double kDacMidScale = 8008;
constexpr double kAmOffsetStep = 0.03125;
constexpr std::int32_t kFirstAmOffset = -128;
constexpr std::int32_t kLastAmOffset = 127;
constexpr std::int32_t kAmOffsetSpan = 256;
constexpr double kDacFactorGain = 1.7;
constexpr double kDegreesPerRadian = 57.29577951308238; // as calibrated, not the double nearest 180/pi
constexpr double kNoPhase = -1000.0;
constexpr double kTopPhase = 180;

// Power levels from this index on are the top ones of the high PA mode, whatever the switch level.
constexpr std::size_t kFirstTopLevel = 16;
// Whose ramps the DSP takes reduced.
constexpr std::size_t kReducedTopLevels[] = {16, 17, 18};

// A plain IEEE result that no cast may make undefined: beyond 32 bits only the low ones stay.
std::int32_t ToLong(double value)
{
    return static_cast<std::int32_t>(Truncate(value));
}

std::int32_t RoundToLong(double value)
{
    return ToLong(value + 0.5);
}

bool IsHighBand(std::int32_t band)
{
    return band == kGsm1800.code || band == kGsm1900.code;
}

// ---- The steps

bool IsCalculable(const CDxrCalculationInput& input)
{
    const CDxrSweep& sweep = input.sweep;
    const std::size_t points = sweep.controlVoltages.size();
    const auto finite = [](const Doubles& values) {
        return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
    };
    return points >= kDxrAmAmCodes && sweep.amplitudes.size() == points && sweep.phases.size() == points &&
           input.readings.size() >= points && input.targetLevels.size() == kDxrPowerLevels &&
           finite(sweep.controlVoltages) && finite(sweep.amplitudes) && finite(sweep.phases) &&
           finite(input.targetLevels) && std::isfinite(input.feedbackScale);
}

// Raises negative amplitudes to the smallest other one, then makes the curve strictly rising.
void PreconditionAmplitudes(Doubles& amplitudes)
{
    double smallest = kNoAmplitude;
    for (const double amplitude : amplitudes) {
        if (amplitude >= 0.0 && amplitude < smallest)
            smallest = amplitude;
    }
    for (double& amplitude : amplitudes)
        amplitude = amplitude < smallest ? smallest : amplitude;
    for (std::size_t i = 0; i + 1 < amplitudes.size(); ++i) {
        if (amplitudes[i] >= amplitudes[i + 1])
            amplitudes[i + 1] = amplitudes[i] + kRisingStep;
    }
}

// The fit ends at the point nearest to the middle of the control range; a point has to be nearer than 0 V is.
std::size_t FindFitEnd(const Doubles& voltages, IDLogInterface& log)
{
    double closest = 0.0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < voltages.size(); ++i) {
        if (std::fabs(voltages[i] - kFitVoltage) < std::fabs(closest - kFitVoltage)) {
            closest = voltages[i];
            index = i;
        }
    }
    if (IsLogged(ELogLevel::Trace)) {
        CDLogRecord record;
        record.AppendString("Calculate: dClosestControlVoltage: ").AppendDouble(closest).AppendString(" [");
        log.Write(ELogLevel::Trace,
                  record.AppendValue(EValueTag::Index, static_cast<std::int32_t>(index)).AppendString("]"));
    }
    return index;
}

std::size_t FindFitStart(const Doubles& voltages, IDLogInterface& log)
{
    const auto found = std::ranges::find_if(voltages, [](double v) { return v >= kFirstFitVoltage; });
    const auto start = static_cast<std::size_t>(found - voltages.begin());
    LogValue(log, "Calculate: nStartIndex: ", EValueTag::Index, static_cast<std::int32_t>(start));
    return start;
}

struct CLine {
    double slope;
    double intercept;
};

// The chord to the end point from the first start point whose intercept lies below the PA mode's limit.
CLine FitAmCharacteristic(const CDxrSweep& sweep, std::size_t start, std::size_t end, std::int32_t paMode,
                          IDLogInterface& log)
{
    const Doubles& a = sweep.amplitudes;
    const Doubles& c = sweep.controlVoltages;
    const double limit = paMode == kLowPa ? kLowPaInterceptLimit : kHighPaInterceptLimit;
    CLine line{1.0, 0.0};
    for (std::size_t k = start; k < end; ++k) {
        line.slope = (a[end] - a[k]) / (c[end] - c[k]);
        line.intercept = a[end] - line.slope * c[end];
        if (line.intercept < limit)
            break;
    }
    LogDouble(log, "Calculate: dSlopeAm: ", line.slope);
    LogDouble(log, "Calculate: dIntercept (bAM): ", line.intercept);
    return line;
}

// The value of x at which the piecewise-linear curve first reaches y, searching its points 1 to `last`.
std::optional<double> InverseOf(const Doubles& xs, const Doubles& ys, double y, std::size_t last)
{
    for (std::size_t i = 1; i <= last; ++i) {
        if (ys[i] >= y) {
            const double s = (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
            const double b = ys[i - 1] - s * xs[i - 1];
            return (y - b) / s;
        }
    }
    return std::nullopt;
}

// For each point, how far its control voltage must move for the curve to follow the fitted line.
Doubles CorrectAmplitudes(const CDxrSweep& sweep, CLine line, IDLogInterface& log)
{
    Doubles corrections(kDxrAmAmCodes, 0.0);
    for (std::size_t k = kFirstCorrectedPoint; k < kDxrAmAmCodes; ++k) {
        const double c = sweep.controlVoltages[k];
        const double wanted = line.slope * c + line.intercept;
        if (const auto voltage = InverseOf(sweep.controlVoltages, sweep.amplitudes, wanted, kDxrAmAmCodes - 1))
            corrections[k] = *voltage - c;
    }
    LogDoubleArray(log, "AMAM LUT data", corrections);
    return corrections;
}

Longs AmAmCodes(const Doubles& corrections)
{
    Longs codes;
    for (const double correction : corrections) {
        const std::int32_t code = RoundToLong(correction / kVoltsPerAmAmStep);
        codes.push_back(code < 0 ? code + kAmAmCodeSpan : code);
    }
    return codes;
}

// The RMS voltage of a level in dBm into 50 ohm.
Doubles VoltagesOf(const Doubles& levels, double gain = 1)
{
    Doubles volts;
    for (const double level : levels)
        volts.push_back(gain * (std::pow(10, level * 0.05) * std::sqrt(0.05)));
    return volts;
}

// The power levels of the PA mode: those below the switch level for the high one, the others for the low one.
struct CLevelRange {
    std::size_t first;
    std::size_t end;
};

// The power-control levels are 0 to 15 in GSM1800 and GSM1900, 5 to 19 in GSM850 and GSM900.
CLevelRange LevelRangeOf(std::int32_t band, std::int32_t paMode, std::int32_t switchLevel)
{
    const std::int32_t firstLevel = IsHighBand(band) ? 0 : 5;
    const std::int32_t levelCount = IsHighBand(band) ? 16 : 15;
    std::size_t below = 0;
    while (below < static_cast<std::size_t>(levelCount) && firstLevel + static_cast<std::int32_t>(below) < switchLevel)
        ++below;
    return paMode == kHighPa ? CLevelRange{0, below} : CLevelRange{below, kDxrPowerLevels};
}

CLevelRange LogLevelRange(IDLogInterface& log, CLevelRange range, const char* firstTitle, const char* endTitle)
{
    LogValue(log, firstTitle, EValueTag::Index, static_cast<std::int32_t>(range.first));
    LogValue(log, endTitle, EValueTag::Index, static_cast<std::int32_t>(range.end));
    return range;
}

// Calls `compute` for every level of the range, and for the top levels too in the high PA mode.
template <class Compute>
void ForLevelsOf(CLevelRange range, std::int32_t paMode, Compute compute)
{
    for (std::size_t k = range.first; k < range.end; ++k)
        compute(k);
    if (paMode == kHighPa) {
        for (std::size_t k = kFirstTopLevel; k < kDxrPowerLevels; ++k)
            compute(k);
    }
}

Longs Ramps(const Doubles& targetLevels, CLine line, CLevelRange range, const CDxrCalculationInput& input,
            IDLogInterface& log)
{
    const Doubles top = VoltagesOf(targetLevels, std::pow(10, kTopOverAverageDb));
    const Doubles bottom = VoltagesOf(targetLevels, std::pow(10, kBottomOverAverageDb));
    LogDoubleArray(log, "vecVoutAverage array", VoltagesOf(targetLevels));
    LogDoubleArray(log, "vecVoutTop array", top);
    LogDoubleArray(log, "vecVoutBottom array", bottom);

    const double cordicTop = std::pow(10, kCordicTopDb) * kCordicFullScale;
    const double cordicBottom = std::pow(10, kCordicBottomDb / 20) * std::pow(10, kCordicTopDb) * kCordicFullScale;
    LogDouble(log, "dVCordicTop: ", cordicTop);
    LogDouble(log, "dVCordicBottom: ", cordicBottom);
    LogLevelRange(log, range, "nPLevIndex: ", "nPLevSize: ");

    Longs ramps(kDxrPowerLevels, 0);
    ForLevelsOf(range, input.paMode, [&](std::size_t k) {
        const double ramp =
            ((top[k] - bottom[k]) / (cordicTop - cordicBottom)) * (1 / line.slope) * kRampGain * kRampFullScale;
        ramps[k] = std::clamp(RoundToLong(ramp), 0, kLastRamp);
    });

    const std::size_t reducedBottom = IsHighBand(input.band) ? 2 : 3;
    for (std::size_t k = 0; k < reducedBottom; ++k)
        ramps[k] = RoundToLong(ramps[k] * kReducedRampFactor);
    for (const std::size_t k : kReducedTopLevels)
        ramps[k] = RoundToLong(ramps[k] * kReducedRampFactor);
    LogLongArray(log, "vecRamp array", ramps);
    return ramps;
}

// As the DSP stores it: 8-bit two's complement.
std::int32_t AmOffset(CLine line, IDLogInterface& log)
{
    const double dcOffset = (line.intercept / line.slope) * kDcOffsetGain;
    const std::int32_t offset =
        std::clamp(RoundToLong((dcOffset * kDacSteps - kDacMidScale) * kAmOffsetStep), kFirstAmOffset, kLastAmOffset);
    LogDouble(log, "dDcOffset: ", dcOffset);
    LogValue(log, "lAmOffset:", EValueTag::Quantity, offset);
    return offset < 0 ? offset + kAmOffsetSpan : offset;
}

// The control voltage at which the sweep reaches each target level.
Doubles PaDacVoltages(const CDxrSweep& sweep, const Doubles& targetVoltages, IDLogInterface& log)
{
    Doubles voltages(kDxrPowerLevels, 0.0);
    for (std::size_t j = 0; j < targetVoltages.size(); ++j) {
        if (const auto voltage =
                InverseOf(sweep.controlVoltages, sweep.amplitudes, targetVoltages[j], sweep.controlVoltages.size() - 1))
            voltages[j] = *voltage;
    }
    LogDoubleArray(log, "vecVPaDac array", voltages);
    return voltages;
}

// The ADC reading expected at each of those control voltages.
Doubles ExpectedReadings(const Doubles& controlVoltages, const Longs& readings, const Doubles& paDac,
                         IDLogInterface& log)
{
    Doubles feedback(kDxrPowerLevels, 0.0);
    for (std::size_t j = 0; j < kDxrPowerLevels; ++j) {
        for (std::size_t i = 1; i < controlVoltages.size(); ++i) {
            if (controlVoltages[i] >= paDac[j]) {
                // A host's own readings may lie anywhere in 32 bits, and their difference beyond them.
                const auto rise = static_cast<double>(std::int64_t{readings[i]} - readings[i - 1]);
                const double s = rise / (controlVoltages[i] - controlVoltages[i - 1]);
                feedback[j] = (readings[i - 1] - s * controlVoltages[i - 1]) + s * paDac[j];
                break;
            }
        }
    }
    LogDoubleArray(log, "vecTxFeedback array", feedback);
    return feedback;
}

Longs PowerScales(const Doubles& feedback, const Doubles& paDac, double dacFactor, CLevelRange range,
                  const CDxrCalculationInput& input, IDLogInterface& log)
{
    Longs scales(kDxrPowerLevels, 0);
    ForLevelsOf(range, input.paMode, [&](std::size_t k) {
        scales[k] = RoundToLong(input.feedbackScale * feedback[k] / (paDac[k] - dacFactor));
    });
    LogLongArray(log, "vecPscale array", scales);
    return scales;
}

// The phase of each point relative to the largest one, 0 to 180 degrees, in codes of 180 / 1023 degrees.
Longs AmPmCodes(const Doubles& phases, IDLogInterface& log)
{
    LogDoubleArray(log, "Phase data", phases);
    Doubles degrees;
    for (const double phase : phases)
        degrees.push_back(phase * kDegreesPerRadian);
    LogDoubleArray(log, "Phase data after converting to degrees", degrees);

    double largest = kNoPhase;
    for (const double d : degrees)
        largest = d > largest ? d : largest;
    LogDouble(log, "dMaxPrange:", largest);
    for (double& d : degrees) {
        d = kTopPhase - largest + d;
        d = d < 0 ? 0 : d;
    }
    LogDoubleArray(log, "Phase data after scaling 0..180", degrees);
    for (double& d : degrees)
        d = kTopPhase - d;
    LogDoubleArray(log, "Phase data after flipping the sign", degrees);

    // Without 0.5 the last truncation can fall one below the rounded step; stored tables rest on that.
    const double step = kTopPhase / (std::pow(2, 10) - 1);
    const double inverse = 1 / step;
    Longs codes;
    for (const double d : degrees) {
        const std::int32_t rounded = RoundToLong(inverse * d);
        codes.push_back(ToLong((rounded * step) * inverse));
    }
    return codes;
}

} // namespace

std::optional<CDxrTables> CalculateDxrTables(const CDxrCalculationInput& input, IDLogInterface& log)
{
    if (!IsCalculable(input))
        return std::nullopt;
    CDxrSweep sweep = input.sweep;
    PreconditionAmplitudes(sweep.amplitudes);
    LogDoubleArray(log, "Pre-conditioned ampliduti data", sweep.amplitudes);
    LogDoubleArray(log, "Control voltages", sweep.controlVoltages);

    const std::size_t end = FindFitEnd(sweep.controlVoltages, log);
    const std::size_t start = FindFitStart(sweep.controlVoltages, log);
    const CLine line = FitAmCharacteristic(sweep, start, end, input.paMode, log);

    CDxrTables tables;
    tables.amAm = AmAmCodes(CorrectAmplitudes(sweep, line, log));

    const Doubles& targets = input.targetLevels;
    LogDoubleArray(log, "Target power levels", targets);
    const CLevelRange range = LevelRangeOf(input.band, input.paMode, input.switchLevel);
    const Longs ramps = Ramps(targets, line, range, input, log);
    const std::int32_t amOffset = AmOffset(line, log);
    LogLevelRange(log, range, "nPscaleIndex: ", "nPscaleSize: ");

    const Doubles targetVoltages = VoltagesOf(targets);
    LogDoubleArray(log, "vecVout array (target power levels in volts)", targetVoltages);
    const Doubles paDac = PaDacVoltages(sweep, targetVoltages, log);
    const Longs readings(input.readings.begin(), input.readings.end());
    LogLongArray(log, "vecTxAdcValues array", readings);
    const Doubles feedback = ExpectedReadings(sweep.controlVoltages, readings, paDac, log);

    const double dacFactor = kDacFactorGain * (amOffset / (std::pow(2, 11) - 1) + kDacMidScale / (std::pow(2, 16) - 1));
    LogDouble(log, "Calculate: dDacFactor: ", dacFactor);
    LogDouble(log, "Calculate: dFeedbackScale: ", input.feedbackScale);
    const Longs scales = PowerScales(feedback, paDac, dacFactor, range, input, log);

    for (std::size_t j = 0; j < targets.size(); ++j)
        tables.powerLevels.push_back({ramps[j], amOffset, input.paMode, 0, scales[j]});
    tables.amPm = AmPmCodes(sweep.phases, log);
    return tables;
}
