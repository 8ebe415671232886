#include "feature_igsmdxrtxtuning/dxr_records.h"

#include "feature_igsmdxrtxtuning/dxr_log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr CDxrBandRecords kBandRecords[] = {
    {0, 10, 14, 6},
    {1, 11, 15, 7},
    {2, 12, 16, 8},
    {6, 9, 13, 5},
};

constexpr const char* kPositionNames[kDxrPositions] = {"Low", "Mid", "High"};
constexpr const char* kPaModeNames[kDxrPaModes] = {"PaModeLow", "PaModeHigh"};

constexpr std::size_t kTableBytes = kDxrAmAmCodes * 2;

void AppendWords(Bytes& bytes, std::span<const std::int32_t> words)
{
    for (const std::int32_t word : words)
        AppendBigEndianWord(bytes, static_cast<std::uint32_t>(word));
}

// The power scale, then the high half of the AM offset.
std::int32_t ScaleWord(const CDxrPowerLevel& level)
{
    return static_cast<std::int32_t>(LoByte(level.pscale) << 4 | LoByte(level.amOffset) >> 4);
}

// The low half of the AM offset, the PA mode, the flag and the ramp, from the top bit down.
std::int32_t RampWord(const CDxrPowerLevel& level)
{
    const std::uint32_t head = (LoByte(level.amOffset) << 1 | LoByte(level.paMode)) << 1 | LoByte(level.flag);
    return static_cast<std::int32_t>((head << 10 | static_cast<std::uint32_t>(level.ramp)) & 0xFFFF);
}

// The low PA mode's levels stand where their ramp is not 0, the high PA mode's elsewhere.
void AppendPowerLevelWords(const std::array<std::vector<CDxrPowerLevel>, kDxrPaModes>& levels, Bytes& bytes,
                           IDLogInterface& log)
{
    std::vector<std::int32_t> scales(kDxrPowerLevels, 0);
    std::vector<std::int32_t> ramps(kDxrPowerLevels, 0);
    for (const auto* modeLevels : {&levels[1], &levels[0]}) {
        for (std::size_t k = 0; k < std::min(modeLevels->size(), kDxrPowerLevels); ++k) {
            const CDxrPowerLevel& level = (*modeLevels)[k];
            if (IsLogged(ELogLevel::Trace)) {
                char text[100];
                std::snprintf(text, sizeof text, "[%i] %i, %i, %i, %i, %i", static_cast<int>(k + 1), level.ramp,
                              level.amOffset, level.paMode, level.flag, level.pscale);
                log.Write(ELogLevel::Trace, CDLogTextRecord(text));
            }
            if (level.ramp != 0) {
                scales[k] = ScaleWord(level);
                ramps[k] = RampWord(level);
            }
        }
    }
    AppendWords(bytes, scales);
    AppendWords(bytes, ramps);
}

} // namespace

const CDxrBandRecords* FindDxrBandRecords(std::int32_t band)
{
    for (const CDxrBandRecords& records : kBandRecords) {
        if (records.band == band)
            return &records;
    }
    return nullptr;
}

bool FitsDxrTableRecord(const CDxrTableSet& tables)
{
    for (const auto& position : tables) {
        for (const auto& table : position) {
            if (table && table->size() > kDxrAmAmCodes)
                return false;
        }
    }
    return true;
}

bool FitsDxrPowerLevelRecord(const CDxrLevelSet& levels)
{
    for (const auto& position : levels) {
        for (const auto& modeLevels : position) {
            if (modeLevels.size() > kDxrPowerLevels)
                return false;
        }
    }
    return true;
}

Bytes PackDxrTableRecord(const CDxrTableSet& tables, const char* kind, IDLogInterface& log)
{
    Bytes record;
    for (std::size_t position = 0; position < kDxrPositions; ++position) {
        for (std::size_t paMode = 0; paMode < kDxrPaModes; ++paMode) {
            const auto& table = tables[position][paMode];
            const std::span<const std::int32_t> codes = table ? *table : std::span<const std::int32_t>();

            if (IsLogged(ELogLevel::Trace)) {
                const std::string title =
                    std::string(kind) + ' ' + kPositionNames[position] + ", " + kPaModeNames[paMode];
                LogLongArray(log, title.c_str(), codes);
            }
            const std::size_t place = record.size();
            AppendWords(record, codes);
            record.resize(place + kTableBytes, 0); // pads the table to its place, or cuts it there
        }
    }
    return record;
}

Bytes PackDxrPowerLevelRecord(const CDxrLevelSet& levels, IDLogInterface& log)
{
    Bytes record;
    for (const auto& position : levels)
        AppendPowerLevelWords(position, record, log);
    LogByteArray(log, "PLEV PM bytes, PaModeHigh", record);
    return record;
}

Bytes PackDxrCommonTxRecord(const CDxrCommonTxData& data)
{
    Bytes record;
    AppendWords(record, data.words);
    for (const std::int32_t byte : data.bytes) {
        record.push_back(0);
        record.push_back(static_cast<std::uint8_t>(LoByte(static_cast<std::uint32_t>(byte))));
    }
    return record;
}
