// The calculation against tables worked out apart from this code, step by step from the same description.
#include "feature_igsmdxrtxtuning/dxr_calculation.h"
#include "feature_igsmdxrtxtuning/sweep.h"
#include "support/recording_log.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace testing;

namespace {

using Longs = std::vector<std::int32_t>;

// The highest level first, 2 dB apart.
std::vector<double> TargetLevels(double highest)
{
    std::vector<double> levels;
    for (int j = 0; j < 23; ++j)
        levels.push_back(highest - 2 * j);
    return levels;
}

CDxrCalculationInput Input(std::int32_t band, std::int32_t paMode)
{
    const CDxrSweep sweep = {kSweep.controlVoltages, kSweep.amplitudes, kSweep.phases};
    return {sweep, kReadings, TargetLevels(band == 0 ? 33 : 30), paMode, 14, 2.5, band};
}

CDxrTables Calculate(const CDxrCalculationInput& input)
{
    CRecordingLog log;
    const auto tables = CalculateDxrTables(input, log);
    EXPECT_TRUE(tables.has_value());
    return tables.value_or(CDxrTables{});
}

Longs Field(const CDxrTables& tables, std::int32_t CDxrPowerLevel::*field)
{
    Longs values;
    for (const CDxrPowerLevel& level : tables.powerLevels)
        values.push_back(level.*field);
    return values;
}

struct CExpected {
    std::int32_t band;
    std::int32_t paMode;
    Longs amAm;
    std::int32_t amOffset;
    Longs ramps;
    Longs scales;
};

// The high PA mode computes the levels below the switch level and the top ones; the low PA mode the others.
const CExpected kExpected[] = {
    {0,
     0,
     {0,  0,  0,   0,   0, 185, 180, 165, 144, 119, 92, 65, 40, 19, 4, 0,
      17, 69, 201, 965, 0, 0,   0,   0,   0,   0,   0,  0,  0,  0,  0, 0},
     210,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 133, 106, 84, 67, 53, 42, 33, 22, 17, 14, 13, 11, 8, 7},
     {0,     0,    0,    0,    0,    0,    0,    0,    0,    1116, 2181, -192717,
      -1887, -968, -603, -440, -352, -288, -234, -200, -176, -159, -147}},
    {0,
     1,
     {0,  0,  0,   0, 0, 122, 130, 124, 110, 90, 68, 46, 25, 8, 1023, 0,
      25, 88, 253, 0, 0, 0,   0,   0,   0,   0,  0,  0,  0,  0, 0,    0},
     31,
     {834, 662, 527, 505, 401, 319, 253, 201, 160, 0, 0, 0, 0, 0, 0, 0, 21, 17, 13, 13, 10, 8, 6},
     {233, 246, 257, 272, 288, 305, 326, 357, 397, 0, 0, 0, 0, 0, 0, 0, -2909, -1271, -741, -534, -426, -361, -319}},
    {1,
     0,
     {0,  0,  0,   0,   0, 185, 180, 165, 144, 119, 92, 65, 40, 19, 4, 0,
      17, 69, 201, 965, 0, 0,   0,   0,   0,   0,   0,  0,  0,  0,  0, 0},
     210,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 24, 16, 12, 10, 9, 7, 6, 5},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -390, -322, -258, -215, -187, -167, -153, -142, 190}},
    {1,
     1,
     {0,  0,  0,   0, 0, 122, 130, 124, 110, 90, 68, 46, 25, 8, 1023, 0,
      25, 88, 253, 0, 0, 0,   0,   0,   0,   0,  0,  0,  0,  0, 0,    0},
     31,
     {590, 469, 450, 357, 284, 226, 179, 142, 113, 90, 71, 57, 45, 36, 0, 0, 15, 12, 9, 9, 7, 6, 4},
     {252,  264,  280, 296, 315,  341,  376,  421,  480,  558,  692, 912,
      1397, 3727, 0,   0,   -932, -618, -473, -390, -338, -303, 193}},
};

TEST(DxrCalculation, GivesTheTablesOfARealisticSweepInBothPaModesOfALowAndAHighBand)
{
    const Longs amPm = {113, 113, 112, 112, 111, 110, 109, 107, 106, 104, 102, 100, 97, 93, 90, 87,
                        84,  80,  76,  71,  67,  62,  56,  51,  45,  40,  33,  27,  21, 13, 6,  0};
    for (const CExpected& expected : kExpected) {
        SCOPED_TRACE("band " + std::to_string(expected.band) + ", PA mode " + std::to_string(expected.paMode));
        const CDxrTables tables = Calculate(Input(expected.band, expected.paMode));
        EXPECT_EQ(tables.amAm, expected.amAm);
        EXPECT_EQ(tables.amPm, amPm);
        EXPECT_EQ(Field(tables, &CDxrPowerLevel::ramp), expected.ramps);
        EXPECT_EQ(Field(tables, &CDxrPowerLevel::pscale), expected.scales);
        EXPECT_THAT(Field(tables, &CDxrPowerLevel::amOffset), Each(expected.amOffset));
        EXPECT_THAT(Field(tables, &CDxrPowerLevel::paMode), Each(expected.paMode));
        EXPECT_THAT(Field(tables, &CDxrPowerLevel::flag), Each(0));
    }
}

TEST(DxrCalculation, StoresAPhaseOneStepBelowTheLargestAsCodeZero)
{
    CDxrCalculationInput input = Input(0, 0);
    input.sweep.phases.assign(32, 0.001);
    input.sweep.phases[5] = -0.0020709605606938322; // 180 / 1023 degrees below the others
    input.sweep.phases[6] = -0.5225987755982984;    // 30 degrees below
    const Longs amPm = Calculate(input).amPm;
    EXPECT_THAT(Longs(amPm.begin(), amPm.begin() + 8), ElementsAre(0, 0, 0, 0, 0, 0, 170, 0));
}

TEST(DxrCalculation, RefusesWhatItsStepsCannotCover)
{
    const auto nan = std::nan("");
    const std::function<void(CDxrCalculationInput&)> faults[] = {
        [](auto& in) {
            in.sweep.controlVoltages.pop_back(), in.sweep.amplitudes.pop_back(), in.sweep.phases.pop_back();
        },
        [](auto& in) { in.readings.pop_back(); },
        [](auto& in) { in.targetLevels.pop_back(); },
        [](auto& in) { in.targetLevels.push_back(0); },
        [&](auto& in) { in.sweep.amplitudes[3] = nan; },
        [&](auto& in) { in.sweep.controlVoltages[31] = INFINITY; },
        [&](auto& in) { in.sweep.phases[0] = -INFINITY; },
        [&](auto& in) { in.targetLevels[22] = nan; },
        [&](auto& in) { in.feedbackScale = nan; },
    };
    for (const auto& fault : faults) {
        CDxrCalculationInput input = Input(0, 1);
        fault(input);
        CRecordingLog log;
        const CScopedTraceSettings tracing(3);
        EXPECT_FALSE(CalculateDxrTables(input, log).has_value()) << &fault - faults;
        EXPECT_THAT(log.Take(), IsEmpty());
    }
}

TEST(DxrCalculation, KeepsWithinItsListsForMorePointsAndReadings)
{
    CDxrCalculationInput input = Input(6, 1);
    input.sweep.controlVoltages.push_back(3.2);
    input.sweep.amplitudes.push_back(12.5);
    input.sweep.phases.push_back(0.5);
    input.readings.push_back(250);
    input.readings.push_back(255);
    const CDxrTables tables = Calculate(input);
    EXPECT_EQ(tables.amAm.size(), 32u);
    EXPECT_EQ(tables.amPm.size(), 33u);
    EXPECT_EQ(tables.powerLevels.size(), 23u);
}

// The reading expected at 0 V is the second, 2^31 - 1, only when the difference of the first two does not wrap.
TEST(DxrCalculation, InterpolatesReadingsThatSpanThirtyTwoBits)
{
    const CRealisticSweep below = FarBelowItsTargets();
    CDxrCalculationInput input = Input(0, 1);
    input.sweep = {below.controlVoltages, below.amplitudes, below.phases};
    input.readings = kSpanningReadings;
    input.feedbackScale = 0.001;
    // FS * (2^31 - 1) / (0 V - dDacFactor), with dDacFactor 1.7 * (128 / 2047 + 8008 / 65535), at the high PA mode's
    // levels below the switch level and at the top ones.
    Longs expected(23, -6838419);
    std::fill(expected.begin() + 9, expected.begin() + 16, 0);
    EXPECT_EQ(Field(Calculate(input), &CDxrPowerLevel::pscale), expected);
}

// The AM offset is logged signed and stored in 8 bits.
TEST(DxrCalculation, LogsItsStepsOnlyWhenTracing)
{
    CRecordingLog log;
    CDxrCalculationInput input = Input(0, 0);
    input.sweep.amplitudes[0] = 0.3;
    input.sweep.amplitudes[1] = -0.1;
    input.sweep.amplitudes[2] = 0.2;
    input.sweep.amplitudes[3] = 0.2;
    CalculateDxrTables(input, log);
    EXPECT_THAT(log.Take(), IsEmpty());

    const CScopedTraceSettings tracing(3);
    const auto tables = CalculateDxrTables(input, log);
    ASSERT_TRUE(tables.has_value());
    EXPECT_THAT(Field(*tables, &CDxrPowerLevel::amOffset), Each(195));
    const auto lines = log.Take();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "3 Pre-conditioned ampliduti data, size: (2)32");
    EXPECT_THAT(lines[1], StartsWith("3 0.300000, 0.300100, 0.300200, 0.300300, 0.862500, "));
    EXPECT_EQ(lines[2], "3 Control voltages, size: (2)32");
    EXPECT_THAT(lines, Contains("3 Calculate: dClosestControlVoltage: (22)1.5 [(16)15]"));
    EXPECT_THAT(lines, Contains("3 Calculate: nStartIndex: (16)2"));
    EXPECT_THAT(lines, Contains("3 lAmOffset:(17)-61"));
    EXPECT_THAT(lines, Contains("3 nPLevIndex: (16)9"));
    EXPECT_THAT(lines, Contains("3 nPLevSize: (16)23"));
    EXPECT_THAT(lines, Contains("3 vecRamp array, size: (2)23"));
}

} // namespace
