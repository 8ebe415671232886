// The bytes of a Vexlo/KPL frame: where its header fields lie, and helpers for building and showing one by hand.
// Every number in a frame is big-endian.
#pragma once

#include "communicationstream/counting_ptr.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using SharedBytes = counting_ptr<Bytes>;

namespace Frame {

// Offsets. The Vexlo header ends before the transaction id; the rest is KPL.
inline constexpr std::size_t kResource = 3;
inline constexpr std::size_t kLength = 4;
inline constexpr std::size_t kSenderObject = 7;
inline constexpr std::size_t kTransactionId = 8;
inline constexpr std::size_t kMessageId = 9;
// Where a message's fields begin. A reply that ends before it is empty.
inline constexpr std::size_t kFirstField = kMessageId + 1;
// The first field of the messages that all servers share.
inline constexpr std::size_t kSubMessageId = kFirstField;

// From the PC (device 0x10) to the phone, with resource, length and objects still to be filled in.
inline constexpr std::array<std::uint8_t, 8> kEmptyHeader = {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};

// The length field counts the bytes that follow it.
inline constexpr std::size_t kUncountedBytes = kLength + 2;

// Throws std::out_of_range unless the frame has a byte at `offset`.
void CheckOffset(ByteView frame, std::size_t offset);

// Whether it is one of the messages that all servers share, and long enough to tell which.
bool IsCommonMessage(ByteView frame);

} // namespace Frame

SharedBytes NewSharedBytes(std::size_t capacity);

constexpr std::uint32_t MakeWord(std::uint32_t high, std::uint32_t low)
{
    return high << 8 | low;
}

// Higher bits are not masked off: AppendByte keeps only the lowest eight.
constexpr std::uint32_t HiByte(std::uint32_t value)
{
    return value >> 8;
}

constexpr std::uint32_t LoByte(std::uint32_t value)
{
    return value & 0xFF;
}

constexpr std::uint32_t HiWord(std::uint32_t value)
{
    return value >> 16;
}

// The phone's 16-bit words are big-endian, in its replies and its records alike. The reader takes the two bytes at
// `offset`, which the caller has made sure are there; the writers keep the lowest 16 bits of `word`.
constexpr std::uint16_t ReadBigEndianWord(ByteView bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(MakeWord(bytes[offset], bytes[offset + 1]));
}

inline void PlaceBigEndianWord(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t word)
{
    bytes[offset] = static_cast<std::uint8_t>(LoByte(HiByte(word)));
    bytes[offset + 1] = static_cast<std::uint8_t>(LoByte(word));
}

inline void AppendBigEndianWord(Bytes& bytes, std::uint32_t word)
{
    bytes.push_back(static_cast<std::uint8_t>(LoByte(HiByte(word))));
    bytes.push_back(static_cast<std::uint8_t>(LoByte(word)));
}

// For error texts: the first hundred bytes as "01,ab,...".
std::string DumpMessageBytes(ByteView frame);

// For error texts: the name of the server that a frame is for or from; empty when it is not known.
std::string GetResourceName(ByteView frame);
