#include "feature_gsmrxsequence/rx_store.h"

#include "feature_gsmrxsequence/rx_reply.h"
#include "kv_common/numbers.h"

namespace {

constexpr int kFractionBits = 6;
constexpr double kAmSteps = 256;
constexpr double kLastAmRegister = 255;
constexpr std::int64_t kChannelFilterScale = 33;
constexpr std::int64_t kPairShift = 32;

std::int64_t LowByte(double value)
{
    return Truncate(value) & 0xFF;
}

} // namespace

double StoredAmRegister(double value)
{
    const double scaled = value * kAmSteps;
    return scaled > kLastAmRegister ? scaled : -value;
}

double StoredOffset(double value, bool isSigned)
{
    if (isSigned)
        return static_cast<std::int16_t>(RoundToFixedPoint(value, kFractionBits));
    return static_cast<std::uint16_t>(Truncate(value * 64 + 0.5));
}

double StoredChannelFilter(double value)
{
    return static_cast<double>(LowByte(value) * kChannelFilterScale);
}

std::pair<double, double> StoredChannelFilterPair(double first, double second)
{
    const auto packed = static_cast<std::uint16_t>(LowByte(first) * kPairShift + LowByte(second));
    return {packed >> 8, packed & 0xFF};
}
