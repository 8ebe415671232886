// Where each RF chip keeps its tuning values in permanent memory, unless its DSP has renumbered the records.
#pragma once

#include <cstdint>
#include <map>
#include <span>

// The group of every record that holds tuning values.
inline constexpr std::uint32_t kTuningGroup = 1;

// A field of a record. One of size 0 is a marker: it holds no value, and its offset is the length of the record.
struct CPlace {
    std::uint32_t record;
    std::uint32_t offset;
    std::uint32_t size;
};

// By value identifier.
using CIndexTable = std::map<std::int32_t, CPlace>;

// Consecutive identifiers whose fields lie side by side, the first at `place`.
struct CIndexRun {
    std::int32_t first;
    std::int32_t last;
    CPlace place;
};

using CIndexRuns = std::span<const CIndexRun>;

extern const CIndexRuns kPmmPelka2;
extern const CIndexRuns kPmmSorvelRf;
extern const CIndexRuns kPmmMorabPlusRf;
extern const CIndexRuns kPmmTarvoRf;

CIndexTable ExpandRuns(CIndexRuns runs);
