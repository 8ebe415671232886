// The Tx power coefficients: the tables they make up, what sets the RF chips apart, and how a coefficient is stored.
#pragma once

#include "kv_common/bands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Identifiers from `first` to `last`, both included.
struct CIdRange {
    std::int32_t first;
    std::int32_t last;

    constexpr bool Holds(std::int32_t id) const { return id >= first && id <= last; }
};

// The identifiers that end a High-PA table: three raw values, each followed by one more identifier. None of them is
// a level. The coefficients' names are made from this line too.
inline constexpr std::int32_t kHighPaTail = 6;

// One table for a band, a modulation and a PA mode: its base coefficient at `ids.first`, then one coefficient for
// each power level; a High-PA table ends in its tail.
struct CCoefficientTable {
    std::int32_t band; // as the interfaces number it
    bool isEdge;
    bool isHighPa;
    CIdRange ids;
    // The power control levels of the identifiers after the base, in their order, as the coefficients' names give
    // them; the identifiers after the last level have no name. A chip's own tables leave them out: the names are
    // those of the tables below.
    std::string_view levels = {};
};

// The coefficients' names are made from these lines when the DLL is built, so a line has to keep its layout.
// clang-format off
inline constexpr CCoefficientTable kCoefficientTables[] = {
    // band         8-PSK  High   identifiers   levels
    {kGsm850.code,  false, false, {6100, 6118}, "2-19"},
    {kGsm850.code,  false, true,  {6200, 6224}, "2-19"},
    {kGsm900.code,  false, false, {6300, 6318}, "2-19"},
    {kGsm900.code,  false, true,  {6400, 6424}, "2-19"},
    {kGsm1800.code, false, false, {6500, 6519}, "29-31, 0-15"},
    {kGsm1800.code, false, true,  {6600, 6627}, "29-31, 0-15"},
    {kGsm1900.code, false, false, {6700, 6718}, "30, 31, 0-15"},
    {kGsm1900.code, false, true,  {6800, 6826}, "30, 31, 0-15"},
    {kGsm850.code,  true,  false, {6900, 6915}, "5-19"},
    {kGsm850.code,  true,  true,  {7000, 7021}, "5-19"},
    {kGsm900.code,  true,  false, {7100, 7115}, "5-19"},
    {kGsm900.code,  true,  true,  {7200, 7221}, "5-19"},
    {kGsm1800.code, true,  false, {7300, 7316}, "5-19"},
    {kGsm1800.code, true,  true,  {7400, 7424}, "6-9, 11-19"},
    {kGsm1900.code, true,  false, {7500, 7516}, "5-19"},
    {kGsm1900.code, true,  true,  {7600, 7624}, "5-19"},
};
// clang-format on

// Units of a stored base coefficient, and of a level's difference to the base.
inline constexpr double kBaseSteps = 1024;
inline constexpr double kLevelSteps = 16384;

// Every table, and the gaps between them.
inline constexpr CIdRange kAllCoefficients{6100, 7624};

// What sets an RF chip's Tx power tuning apart from the others. Each default is the generic chip's.
struct CTxPowerChip {
    // The tables whose collections the chip hands out.
    std::span<const CCoefficientTable> tables = kCoefficientTables;
    // Its tables are GMSK High-PA ones, so a band alone chooses one.
    bool isChosenByBand = false;
    // Read takes its base from the band's GMSK High-PA table too, whatever modulation and PA mode the caller names.
    bool readsBaseByBand = false;
    // Whether the DSP is asked where the records are, or the chip's own index table is taken as it stands.
    bool asksForRecords = true;
    // A level below the base is stored as its negative difference, rather than as 0.
    bool keepsLevelsBelowBase = false;
    // The three values at the end of a High-PA table are stored and read as they are, rather than as levels.
    bool hasRawValues = true;
    // An 8-PSK coefficient goes to the DSP under its band's 8-PSK code, in a sequence and in the reload request.
    bool sendsEdgeBandCodes = true;
};

extern const CTxPowerChip kPelkaTxPower;
extern const CTxPowerChip kMorabPlusTxPower;
extern const CTxPowerChip kTarvoTxPower;

// Null when the chip has no such table; `edge` and `paMode` count as flags.
const CCoefficientTable* FindTable(const CTxPowerChip& chip, std::int32_t band, std::int32_t edge, std::int32_t paMode);

// Of the sixteen tables, whatever the chip.
std::optional<std::int32_t> GetBaseId(std::int32_t band, std::int32_t edge, std::int32_t paMode);
std::optional<std::int32_t> GetBandCodeOfId(std::int32_t id);
bool IsBaseId(std::int32_t id);
bool IsRawValueId(std::int32_t id);
bool IsEdgeId(std::int32_t id);
bool IsHighPaId(std::int32_t id);

// The band code that the DSP has for a band sent with 8-PSK; none for a band that it does not know.
std::optional<std::int32_t> EdgeBandCode(std::int32_t band);

enum class ECoefficientKind { Base, RawValue, Level };

// How the chip stores and reads the coefficient of this identifier.
ECoefficientKind KindOf(const CTxPowerChip& chip, std::int32_t id);

// A base in units of 2^-10, to the nearest, halves up.
double StoredBase(double base);
// A level as its difference to the base, in units of 2^-14.
double StoredLevel(const CTxPowerChip& chip, double level, double base);
// What Read hands out for a stored number: levels stay relative to the base.
double ReadValue(ECoefficientKind kind, double stored);
