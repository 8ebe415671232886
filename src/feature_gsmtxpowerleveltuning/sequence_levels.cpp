#include "feature_gsmtxpowerleveltuning/sequence_levels.h"

#include "feature_gsmtxpowerleveltuning/coefficients.h"
#include "kv_common/numbers.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t kEdgeOn = 1; // only exactly 1

enum ESelection : std::int32_t { kAbsolute = 0, kRelative = 2, kWhole = 4, kAbsoluteToo = 5 };

// Truncated toward zero. What no unsigned 32-bit number holds becomes the largest one, which no field of the request
// can carry: the encoder then refuses it as out of range, where a cast would have wrapped it into range.
std::uint32_t ToField(double value)
{
    constexpr std::uint32_t kTooLarge = std::numeric_limits<std::uint32_t>::max();
    return value > -1 && value < 0x1p32 ? static_cast<std::uint32_t>(Truncate(value)) : kTooLarge;
}

double Finite(double level, CSourceUnit unit)
{
    Verify(std::isfinite(level), GSMRF_E_TXSEQ_LEVEL, unit.Here());
    return level;
}

} // namespace

bool SendsBaseLevel(std::int32_t selection)
{
    return selection != kRelative && selection != kWhole;
}

std::uint32_t SequenceBandCode(std::int32_t band, std::int32_t edge, CSourceUnit unit)
{
    if (edge != kEdgeOn)
        return static_cast<std::uint32_t>(band);
    const auto code = EdgeBandCode(band);
    Verify(code.has_value(), GSMRF_E_TXSEQ_BAND, unit.Here());
    return static_cast<std::uint32_t>(*code);
}

std::uint32_t BaseLevelField(double base, CSourceUnit unit)
{
    return ToField(Finite(base, unit) * kBaseSteps);
}

std::uint32_t BurstLevelField(std::int32_t selection, double base, double level, CSourceUnit unit)
{
    Finite(level, unit);
    switch (selection) {
    case kAbsolute:
    case kAbsoluteToo:
        Verify(level >= base, GSMRF_E_TXSEQ_LEVEL, unit.At(350));
        return ToField((level - base) * kLevelSteps);
    case kRelative:
        return ToField(level * kLevelSteps);
    default:
        Verify(level == std::trunc(level), GSMRF_E_TXSEQ_LEVEL_FRACTION, unit.At(359));
        return ToField(level);
    }
}
