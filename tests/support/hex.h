// Bytes written out as text, so that a test shows them and a failure prints them in the same form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <vector>

// From "00 1F A0".
inline std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream stream(text);
    for (unsigned byte = 0; stream >> std::hex >> byte;)
        bytes.push_back(static_cast<std::uint8_t>(byte));
    return bytes;
}

inline std::string ToHex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

// An HRESULT as "84060005". Tests write codes out, so that a wrong number in a message table shows.
inline std::string Code(std::int64_t hr)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(hr));
    return digits;
}

#define EXPECT_HR(actual, expected) EXPECT_EQ(Code(actual), Code(expected))
#define ASSERT_HR(actual, expected) ASSERT_EQ(Code(actual), Code(expected))
