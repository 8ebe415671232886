// The one way from a double to an integer.
#pragma once

#include <cstdint>

// Toward zero. What is not finite or is beyond 64 bits, for which a cast is undefined, gives 0.
constexpr std::int64_t Truncate(double value)
{
    constexpr double kLimit = 0x1p63;
    return value >= -kLimit && value < kLimit ? static_cast<std::int64_t>(value) : 0;
}
