/*
 * Reads and builds the phone's frames byte by byte. ReplyTo puts the header and address before a
 * message, and Refuse uses it for its own.
 */
#include "phone/frames.h"

namespace Simulator {

std::uint32_t NumberAt(const Bytes& frame, std::size_t offset, std::size_t size)
{
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < size; ++i)
        number = number * 256 + frame.at(offset + i);
    return number;
}

// Writes the lowest `size` bytes, highest first: 258 in two bytes gives 1, 2. Higher bits are
// dropped, so a negative number comes out in two's complement.
void AppendNumber(Bytes& bytes, std::size_t number, std::size_t size)
{
    while (size-- > 0)
        bytes.push_back(static_cast<std::uint8_t>(number >> (8 * size)));
}

Bytes ReplyTo(const Bytes& request, const Bytes& message)
{
    const Bytes address = {request.at(kSenderObjectAt), 0x00, request.at(kTransactionAt)};
    Bytes frame = {0x00, 0x10, 0x00, request.at(kResourceAt)};
    // The length counts the three address bytes too: a message of 7 bytes gives 10.
    AppendNumber(frame, address.size() + message.size(), 2);
    frame.insert(frame.end(), address.begin(), address.end());
    frame.insert(frame.end(), message.begin(), message.end());
    return frame;
}

Bytes Refuse(const Bytes& request, ERefusal refusal)
{
    Bytes message = {0xF0, static_cast<std::uint8_t>(refusal), request.at(kMessageIdAt)};
    if (refusal != ERefusal::NotAuthenticated)
        AppendNumber(message, 0, 4);
    return ReplyTo(request, message);
}

} // namespace Simulator
