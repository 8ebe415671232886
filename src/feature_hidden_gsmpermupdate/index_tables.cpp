#include "feature_hidden_gsmpermupdate/index_tables.h"

#include "feature_hidden_gsmpermupdate/iq_block.h"

namespace {

// A Tx record's IQ block from its `first` identifier on: DC I, DC Q and amplitude, which lie side by side, then both
// phase words as one value.
constexpr CIndexRun IqWords(std::int32_t first, std::uint32_t record)
{
    return {first + kIqDcIValue, first + kIqAmplitudeValue, {record, kIqDcIAt, kIqWordSize}};
}

constexpr CIndexRun IqPhase(std::int32_t first, std::uint32_t record)
{
    return {first + kIqPhaseValue, first + kIqPhaseValue, {record, kIqSecantAt, kIqPhaseSize}};
}

// Each run is {first identifier, last identifier, {record, offset, size}}.
// clang-format off
constexpr CIndexRun kPelka2Runs[] = {
    // AM suppression
    {100, 101, {27, 0, 1}},
    {200, 201, {1, 0, 1}},
    {300, 301, {5, 0, 1}},
    {400, 401, {15, 0, 1}},
    // Band filter offsets
    {3000, 3008, {26, 30, 2}},
    {3100, 3108, {0, 30, 2}},
    {3200, 3208, {4, 30, 2}},
    {3300, 3308, {8, 30, 2}},
    // AGC, AFC, DToS and PA temperature
    {4000, 4000, {26, 0, 2}}, {4018, 4018, {11, 8, 2}},
    {4100, 4100, {0, 0, 2}}, {4115, 4116, {0, 110, 2}}, {4118, 4118, {11, 2, 2}},
    {4200, 4200, {4, 0, 2}}, {4218, 4218, {11, 4, 2}},
    {4300, 4300, {8, 0, 2}}, {4318, 4318, {11, 6, 2}},
    {4400, 4400, {11, 0, 2}},
    // Channel filter
    {5000, 5001, {27, 2, 2}}, {5002, 5006, {27, 6, 1}},
    {5100, 5101, {1, 2, 2}}, {5102, 5106, {1, 6, 1}},
    // GMSK power: for each band and PA mode the base, then the levels
    {6100, 6100, {28, 10, 2}}, {6101, 6118, {28, 14, 2}},
    {6200, 6200, {28, 10, 2}}, {6201, 6224, {28, 50, 2}},
    {6300, 6300, {2, 10, 2}}, {6301, 6318, {2, 14, 2}},
    {6400, 6400, {2, 10, 2}}, {6401, 6424, {2, 50, 2}},
    {6500, 6500, {6, 10, 2}}, {6504, 6519, {6, 14, 2}},
    {6600, 6600, {6, 10, 2}}, {6604, 6619, {6, 50, 2}}, {6622, 6627, {6, 86, 2}},
    {6700, 6700, {13, 10, 2}}, {6703, 6718, {13, 14, 2}},
    {6800, 6800, {13, 10, 2}}, {6803, 6818, {13, 50, 2}}, {6821, 6826, {13, 86, 2}},
    // 8-PSK power, likewise
    {6900, 6900, {31, 10, 2}}, {6901, 6915, {31, 20, 2}},
    {7000, 7000, {31, 10, 2}}, {7001, 7021, {31, 56, 2}},
    {7100, 7100, {16, 10, 2}}, {7101, 7115, {16, 20, 2}},
    {7200, 7200, {16, 10, 2}}, {7201, 7221, {16, 56, 2}},
    {7300, 7300, {18, 10, 2}}, {7301, 7316, {18, 14, 2}},
    {7400, 7400, {18, 10, 2}}, {7401, 7416, {18, 50, 2}}, {7419, 7424, {18, 86, 2}},
    {7500, 7500, {20, 10, 2}}, {7501, 7516, {20, 14, 2}},
    {7600, 7600, {20, 10, 2}}, {7601, 7616, {20, 50, 2}}, {7619, 7624, {20, 86, 2}},
    // IQ modulator
    IqWords(8100, 28), IqPhase(8100, 28),
    IqWords(8200, 2), IqPhase(8200, 2),
    IqWords(8300, 6), IqPhase(8300, 6),
    IqWords(8400, 13), IqPhase(8400, 13),
    IqWords(8500, 31), IqPhase(8500, 31),
    IqWords(8600, 16), IqPhase(8600, 16),
    IqWords(8700, 18), IqPhase(8700, 18),
    IqWords(8800, 20), IqPhase(8800, 20),
    // Markers
    {1200000, 1200000, {28, 98, 0}}, {1200001, 1200001, {2, 98, 0}}, {1200002, 1200002, {6, 98, 0}},
    {1200003, 1200003, {13, 98, 0}}, {1200004, 1200004, {31, 98, 0}}, {1200005, 1200005, {16, 98, 0}},
    {1200006, 1200006, {18, 98, 0}}, {1200007, 1200007, {20, 98, 0}}, {1200008, 1200008, {26, 110, 0}},
    {1200009, 1200009, {4, 110, 0}}, {1200010, 1200010, {8, 110, 0}},
};

constexpr CIndexRun kSorvelRfRuns[] = {
    // AGC
    {5400, 5425, {1, 0, 2}},
    // Band filter offsets
    {5620, 5628, {5, 0, 2}},
    // AFC and PA temperature
    {5700, 5705, {0, 0, 2}},
};

constexpr CIndexRun kMorabPlusRfRuns[] = {
    // Band filter offsets
    {3000, 3008, {0, 30, 2}},
    {3100, 3108, {0, 30, 2}},
    {3200, 3208, {4, 30, 2}},
    {3300, 3308, {8, 30, 2}},
    // AGC
    {4000, 4014, {0, 0, 2}},
    {4100, 4114, {0, 0, 2}},
    {4200, 4214, {4, 0, 2}},
    {4300, 4314, {8, 0, 2}},
    // AFC results
    {6000, 6004, {0, 110, 2}},
    // GMSK power: for each band and PA mode the base, then the levels
    {6100, 6100, {2, 10, 2}}, {6101, 6118, {2, 14, 2}},
    {6200, 6200, {2, 10, 2}}, {6201, 6220, {2, 50, 2}},
    {6300, 6300, {2, 10, 2}}, {6301, 6318, {2, 14, 2}},
    {6400, 6400, {2, 10, 2}}, {6401, 6420, {2, 50, 2}},
    {6500, 6500, {6, 10, 2}}, {6504, 6519, {6, 14, 2}},
    {6600, 6600, {6, 10, 2}}, {6604, 6619, {6, 50, 2}}, {6622, 6623, {6, 86, 2}},
    {6700, 6700, {6, 10, 2}}, {6703, 6718, {6, 14, 2}},
    {6800, 6800, {6, 10, 2}}, {6803, 6818, {6, 50, 2}}, {6821, 6822, {6, 86, 2}},
    // Markers
    {1200000, 1200000, {4, 110, 0}}, {1200001, 1200001, {8, 110, 0}},
};

constexpr CIndexRun kTarvoRfRuns[] = {
    // Band filter offsets
    {3000, 3008, {0, 30, 2}},
    {3100, 3108, {0, 30, 2}},
    {3200, 3208, {4, 30, 2}},
    {3300, 3308, {8, 30, 2}},
    // AGC
    {4000, 4014, {0, 0, 2}},
    {4100, 4114, {0, 0, 2}},
    {4200, 4214, {4, 0, 2}},
    {4300, 4314, {8, 0, 2}},
    // AFC results
    {6000, 6004, {0, 110, 2}},
    // GMSK power: for each band and PA mode the base, then the levels
    {6200, 6200, {2, 2, 2}}, {6201, 6218, {2, 6, 2}},
    {6400, 6400, {2, 2, 2}}, {6401, 6418, {2, 6, 2}},
    {6600, 6600, {6, 2, 2}}, {6604, 6621, {6, 6, 2}},
    {6800, 6800, {6, 2, 2}}, {6803, 6820, {6, 6, 2}},
    // Markers
    {1200000, 1200000, {4, 110, 0}}, {1200001, 1200001, {8, 110, 0}},
};
// clang-format on

} // namespace

constinit const CIndexRuns kPmmPelka2 = kPelka2Runs;
constinit const CIndexRuns kPmmSorvelRf = kSorvelRfRuns;
constinit const CIndexRuns kPmmMorabPlusRf = kMorabPlusRfRuns;
constinit const CIndexRuns kPmmTarvoRf = kTarvoRfRuns;

CIndexTable ExpandRuns(CIndexRuns runs)
{
    CIndexTable table;
    for (auto [id, last, place] : runs) {
        for (; id <= last; ++id, place.offset += place.size)
            table.emplace(id, place);
    }
    return table;
}
