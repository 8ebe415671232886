#include "feature_gsmrxsequence/rx_store.h"

#include "feature_gsmrxsequence/rx_reply.h"
#include "kv_common/numbers.h"

namespace {

constexpr double kLastAmRegister = kAmSteps - 1;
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
    return isSigned ? double(ScaledLevel(value)) : double(ScaledAccuracy(value));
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
