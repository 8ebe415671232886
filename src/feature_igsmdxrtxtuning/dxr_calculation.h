// From one Tx sweep of the Dxr RF engine to the tables with which its DSP predistorts and ramps the output: AM/AM and
// AM/PM codes, and the settings of each power level. A pure function of its input; it only logs.
#pragma once

#include "diagnostics/log.h"

#include <cstdint>
#include <optional>
#include <vector>

// Point by point, in the order of the sweep.
struct CDxrSweep {
    std::vector<double> controlVoltages; // V
    std::vector<double> amplitudes;      // V
    std::vector<double> phases;          // radians
};

struct CDxrCalculationInput {
    CDxrSweep sweep;
    std::vector<std::int32_t> readings; // of the Tx feedback ADC, one for each point of the sweep
    std::vector<double> targetLevels;   // dBm, one for each power level
    std::int32_t paMode;                // 0 low, 1 high
    std::int32_t switchLevel;           // the first power-control level of the low PA mode
    double feedbackScale;
    std::int32_t band; // 0 GSM900, 1 GSM1800, 2 GSM1900, 6 GSM850
};

struct CDxrPowerLevel {
    std::int32_t ramp;     // 0 to 1023
    std::int32_t amOffset; // 8-bit two's complement
    std::int32_t paMode;
    std::int32_t flag;
    std::int32_t pscale;
};

struct CDxrTables {
    std::vector<std::int32_t> amAm;          // 10-bit two's complement corrections of the control voltage
    std::vector<std::int32_t> amPm;          // one for each point of the sweep, 180 degrees in 1023 steps
    std::vector<CDxrPowerLevel> powerLevels; // one for each target level
};

inline constexpr std::size_t kDxrAmAmCodes = 32;
inline constexpr std::size_t kDxrPowerLevels = 23;

// Empty, before anything is logged, for a sweep shorter than the AM/AM table, fewer readings than points, a number of
// target levels other than that of the power levels, or an input that is not finite.
std::optional<CDxrTables> CalculateDxrTables(const CDxrCalculationInput& input, IDLogInterface& log);
