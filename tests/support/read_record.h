// Log records as text.
#pragma once

#include "support/hex.h"

#include <cstring>
#include <utility>

// A record in a line: ">Name" and "<Name" for entering and leaving, "+Name" and "-Name" for an object's making and
// ending, "84060005: text" for an error, "[00 01] text" for a frame, "(17)-5" for a value and its tag,
// "(22)0.5" for a double.
inline std::string ReadRecord(std::span<const std::uint8_t> bytes)
{
    const auto take = [&](std::size_t count) { return std::exchange(bytes, bytes.subspan(count)).first(count); };
    const auto takeNumber = [&] {
        const auto b = take(4);
        return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
    };

    std::string line;
    while (!bytes.empty()) {
        const int tag = take(1)[0];
        if (tag == 1) {
            const auto text = take(takeNumber());
            line.append(text.begin(), text.end());
        } else if (tag == 2 || tag == 16 || tag == 17) {
            line += '(' + std::to_string(tag) + ')' + std::to_string(static_cast<std::int32_t>(takeNumber()));
        } else if (tag == 22) {
            double value = 0;
            std::memcpy(&value, take(8).data(), sizeof value);
            char digits[32];
            std::snprintf(digits, sizeof digits, "(22)%.17g", value);
            line += digits;
        } else if (tag == 3) {
            line += Code(takeNumber()) + ": ";
        } else if (tag == 4) {
            line += std::string("?><+-").at(take(1)[0]);
        } else if (tag == 140) {
            line += '[' + ToHex(take(takeNumber())) + "] ";
        } else {
            return line + "{unknown tag}";
        }
    }
    return line;
}
