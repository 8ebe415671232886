// A sweep of a PA that saturates near 12 V, point by point: its first amplitude is below zero, and its top is flat,
// then falls. The tests of the calculation know what it gives.
#pragma once

#include <cstdint>
#include <vector>

struct CRealisticSweep {
    std::vector<double> controlVoltages; // V
    std::vector<double> amplitudes;      // V
    std::vector<double> phases;          // radians
};

inline const CRealisticSweep kSweep = {
    {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5,
     1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.9, 3.0, 3.1},
    {-0.002, 0.054,   0.216,   0.4857,  0.8625,  1.3443,  1.9272,  2.6039,  3.3635,  4.1901,  5.0628,
     5.9566, 6.8439,  7.6965,  8.489,   9.2015,  9.821,   10.3422, 10.7672, 11.1033, 11.3617, 11.555,
     11.696, 11.7964, 11.8662, 11.9138, 11.9454, 11.9661, 11.9793, 11.9793, 11.9793, 11.9693},
    {0.05,   0.0504, 0.0515, 0.0533, 0.0558, 0.0591, 0.0631, 0.0678, 0.0733, 0.0795, 0.0864,
     0.0941, 0.1024, 0.1116, 0.1214, 0.1319, 0.1432, 0.1553, 0.168,  0.1815, 0.1957, 0.2106,
     0.2263, 0.2427, 0.2598, 0.2776, 0.2962, 0.3155, 0.3355, 0.3563, 0.3778, 0.4},
};

inline const std::vector<std::int32_t> kReadings = {8,   16,  23,  30,  38,  46,  53,  60,  68,  76,  83,
                                                    90,  98,  106, 113, 120, 128, 136, 143, 150, 158, 166,
                                                    173, 180, 188, 196, 203, 210, 218, 226, 233, 240};

// A sweep far below every target level, so that the control voltage of each is 0 V, where the line through the first
// two points gives the second reading. No point is nearer to 1.5 V than 0 V is: the AM fit keeps slope 1 and
// intercept 0, and the AM offset lies at its limit.
inline CRealisticSweep FarBelowItsTargets()
{
    CRealisticSweep sweep = {{-1.0, 0.0}, {0.0, 0.001}, {0.0, 0.0}};
    for (int i = 2; i < 32; ++i) {
        sweep.controlVoltages.push_back(3.0 + 0.1 * (i - 2));
        sweep.amplitudes.push_back(0.001 * i);
        sweep.phases.push_back(0.0);
    }
    return sweep;
}

// Readings that a host's own object may hand in: the first two as far apart as 32 bits allow.
inline const std::vector<std::int32_t> kSpanningReadings = [] {
    std::vector<std::int32_t> readings(32, 0);
    readings[0] = INT32_MIN;
    readings[1] = INT32_MAX;
    return readings;
}();
