// The four GSM bands: their codes, in our interfaces and for the DSP alike, and their default channels.
#pragma once

#include <array>
#include <cstdint>

struct CBand {
    std::int32_t code;
    std::int32_t edgeCode;
    std::int32_t midChannel;
    // Where a receiver is measured at the edges of the band. GSM900's low channel is the extended band's first.
    std::int32_t lowChannel;
    std::int32_t highChannel;
};

inline constexpr CBand kGsm850{6, 7, 190, 128, 251};
inline constexpr CBand kGsm900{0, 3, 37, 975, 124};
inline constexpr CBand kGsm1800{1, 4, 700, 512, 885};
inline constexpr CBand kGsm1900{2, 5, 661, 512, 810};

// By frequency, which is how the host numbers them.
inline constexpr std::array kBands = {kGsm850, kGsm900, kGsm1800, kGsm1900};

// Null when no band has this code. `kind` may be &CBand::edgeCode.
constexpr const CBand* FindBand(std::int32_t code, std::int32_t CBand::*kind = &CBand::code)
{
    for (const CBand& band : kBands) {
        if (band.*kind == code)
            return &band;
    }
    return nullptr;
}
