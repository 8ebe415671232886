#include "feature_gsmtxpowerleveltuning/coefficients.h"

#include "kv_common/bands.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CCoefficientTable kMorabPlusTables[] = {
    {6, false, true, {6200, 6220}},
    {0, false, true, {6400, 6420}},
    {1, false, true, {6600, 6623}},
    {2, false, true, {6800, 6822}},
};

constexpr CCoefficientTable kTarvoTables[] = {
    {6, false, true, {6200, 6218}},
    {0, false, true, {6400, 6418}},
    {1, false, true, {6600, 6621}},
    {2, false, true, {6800, 6820}},
};

const CCoefficientTable* FindTableIn(std::span<const CCoefficientTable> tables, std::int32_t band, bool isEdge,
                                     bool isHighPa)
{
    const auto found = std::ranges::find_if(tables, [&](const CCoefficientTable& table) {
        return table.band == band && table.isEdge == isEdge && table.isHighPa == isHighPa;
    });
    return found != tables.end() ? &*found : nullptr;
}

const CCoefficientTable* FindTableOf(std::int32_t id)
{
    const auto found =
        std::ranges::find_if(kCoefficientTables, [id](const auto& table) { return table.ids.Holds(id); });
    return found != std::end(kCoefficientTables) ? &*found : nullptr;
}

} // namespace

constinit const CTxPowerChip kPelkaTxPower{};
constinit const CTxPowerChip kMorabPlusTxPower{
    .tables = kMorabPlusTables, .isChosenByBand = true, .asksForRecords = false, .keepsLevelsBelowBase = true};
constinit const CTxPowerChip kTarvoTxPower{.tables = kTarvoTables,
                                           .isChosenByBand = true,
                                           .readsBaseByBand = true,
                                           .asksForRecords = false,
                                           .keepsLevelsBelowBase = true,
                                           .hasRawValues = false,
                                           .sendsEdgeBandCodes = false};

const CCoefficientTable* FindTable(const CTxPowerChip& chip, std::int32_t band, std::int32_t edge, std::int32_t paMode)
{
    if (chip.isChosenByBand)
        return FindTableIn(chip.tables, band, false, true);
    return FindTableIn(chip.tables, band, edge != 0, paMode != 0);
}

std::optional<std::int32_t> GetBaseId(std::int32_t band, std::int32_t edge, std::int32_t paMode)
{
    const CCoefficientTable* table = FindTable(kPelkaTxPower, band, edge, paMode);
    return table != nullptr ? std::optional(table->ids.first) : std::nullopt;
}

std::optional<std::int32_t> GetBandCodeOfId(std::int32_t id)
{
    const CCoefficientTable* table = FindTableOf(id);
    return table != nullptr ? std::optional(table->band) : std::nullopt;
}

bool IsBaseId(std::int32_t id)
{
    const CCoefficientTable* table = FindTableOf(id);
    return table != nullptr && table->ids.first == id;
}

bool IsRawValueId(std::int32_t id)
{
    const CCoefficientTable* table = FindTableOf(id);
    const std::int32_t fromEnd = table != nullptr ? table->ids.last - id : 0;
    return table != nullptr && table->isHighPa && fromEnd < kHighPaTail && fromEnd % 2 == 1;
}

bool IsEdgeId(std::int32_t id)
{
    const CCoefficientTable* table = FindTableOf(id);
    return table != nullptr && table->isEdge;
}

bool IsHighPaId(std::int32_t id)
{
    const CCoefficientTable* table = FindTableOf(id);
    return table != nullptr && table->isHighPa;
}

std::optional<std::int32_t> EdgeBandCode(std::int32_t band)
{
    const CBand* known = FindBand(band);
    return known != nullptr ? std::optional(known->edgeCode) : std::nullopt;
}

ECoefficientKind KindOf(const CTxPowerChip& chip, std::int32_t id)
{
    if (IsBaseId(id))
        return ECoefficientKind::Base;
    if (chip.hasRawValues && IsRawValueId(id))
        return ECoefficientKind::RawValue;
    return ECoefficientKind::Level;
}

double StoredBase(double base)
{
    return std::floor(base * kBaseSteps + 0.5);
}

double StoredLevel(const CTxPowerChip& chip, double level, double base)
{
    const double difference = (level - base) * kLevelSteps;
    return difference < 0 && !chip.keepsLevelsBelowBase ? 0 : difference;
}

double ReadValue(ECoefficientKind kind, double stored)
{
    switch (kind) {
    case ECoefficientKind::Base:
        return stored / kBaseSteps;
    case ECoefficientKind::Level:
        return stored / kLevelSteps;
    default:
        return stored;
    }
}
