// The server that tells which permanent-memory records the DSP uses.
#pragma once

#include "phone/frames.h"

namespace Simulator {

struct CRecordUse {
    std::uint16_t index;
    std::uint16_t length;
};

struct CBandRecords {
    std::uint16_t band; // 1 GSM850 to 4 GSM1900
    CRecordUse rxCal, rxAm, tx, txRamp, txEdge;
};

struct CCommonRecords {
    CRecordUse rd, tx, rx;
};

class CCommonDspServer {
public:
    static constexpr std::uint8_t kResource = 236;

    Bytes Answer(const Bytes& request) const;

    // To be changed only between exchanges.
    std::vector<CBandRecords> bands = {
        {1, {26, 110}, {27, 11}, {28, 98}, {29, 64}, {31, 98}},
        {2, {0, 114}, {1, 11}, {2, 98}, {3, 64}, {16, 98}},
        {3, {4, 110}, {5, 2}, {6, 98}, {7, 64}, {18, 98}},
        {4, {8, 110}, {15, 2}, {13, 98}, {14, 64}, {20, 98}},
    };
    std::vector<CCommonRecords> common = {{{9, 4}, {10, 4}, {11, 10}}};
    std::uint32_t gsmFeatures = 1;

private:
    Bytes TellRecords(const Bytes& request) const;
    Bytes TellGsmFeatures(const Bytes& request) const;
};

} // namespace Simulator
