// The Dxr Tx tuning's records in the phone's permanent memory, built whole. Every word is big-endian.
#pragma once

#include "communicationstream/frame.h"
#include "feature_igsmdxrtxtuning/dxr_calculation.h"

#include <array>
#include <optional>

inline constexpr std::uint32_t kDxrRecordGroup = 1;
inline constexpr std::uint32_t kDxrCommonTxRecord = 17;

inline constexpr std::size_t kDxrPositions = 3; // Low, Mid and High in the band
inline constexpr std::size_t kDxrPaModes = 2;   // low and high

// The AM/PM table has a code for each point of the sweep, and its place in the record holds 32.
inline constexpr std::size_t kDxrMostSweepPoints = kDxrAmAmCodes;

struct CDxrBandRecords {
    std::int32_t band;
    std::uint32_t amAm;
    std::uint32_t amPm;
    std::uint32_t powerLevels;
};

// Null for a band that has no records.
const CDxrBandRecords* FindDxrBandRecords(std::int32_t band);

// By position, then PA mode. A table that is absent keeps its place, in zeros.
using CDxrTableSet = std::array<std::array<std::optional<std::vector<std::int32_t>>, kDxrPaModes>, kDxrPositions>;
using CDxrLevelSet = std::array<std::array<std::vector<CDxrPowerLevel>, kDxrPaModes>, kDxrPositions>;

// Whether each table fits its place of 32 codes, and each position and PA mode its 23 levels.
bool FitsDxrTableRecord(const CDxrTableSet& tables);
bool FitsDxrPowerLevelRecord(const CDxrLevelSet& levels);

// Each logs what it packs, so that a record's lines stand just before its write. What does not fit its place is left
// out. `kind` is "AMAM" or "AMPM", for the log.
Bytes PackDxrTableRecord(const CDxrTableSet& tables, const char* kind, IDLogInterface& log);
Bytes PackDxrPowerLevelRecord(const CDxrLevelSet& levels, IDLogInterface& log);

struct CDxrCommonTxData {
    std::array<std::int32_t, 8> words;
    std::array<std::int32_t, 3> bytes; // Byte1 to Byte3
};

Bytes PackDxrCommonTxRecord(const CDxrCommonTxData& data);
