// The phone's own ways with bytes. It shares none with the product, so that one mistake cannot hide on both sides.
#pragma once

#include <cstdint>
#include <vector>

namespace Simulator {

using Bytes = std::vector<std::uint8_t>;

// Offsets in a frame.
inline constexpr std::size_t kResourceAt = 3;
inline constexpr std::size_t kSenderObjectAt = 7;
inline constexpr std::size_t kTransactionAt = 8;
inline constexpr std::size_t kMessageIdAt = 9;

// Big-endian. Throws std::out_of_range beyond the end of the frame.
std::uint32_t NumberAt(const Bytes& frame, std::size_t offset, std::size_t size);
void AppendNumber(Bytes& bytes, std::size_t number, std::size_t size);

// The frame that carries `message`, which begins with its id, back to the sender of `request`.
Bytes ReplyTo(const Bytes& request, const Bytes& message);

enum class ERefusal : std::uint8_t { NotIdentified = 1, NotReachable = 20, NotAuthenticated = 23 };

Bytes Refuse(const Bytes& request, ERefusal refusal);

} // namespace Simulator
