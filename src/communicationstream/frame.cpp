#include "communicationstream/frame.h"

#include <algorithm>

void Frame::CheckOffset(ByteView frame, std::size_t offset)
{
    if (offset >= frame.size())
        throw std::out_of_range("invalid vector<T> subscript");
}

bool Frame::IsCommonMessage(ByteView frame)
{
    constexpr std::uint8_t kCommonMessageId = 240;
    return frame.size() > kSubMessageId && frame[kMessageId] == kCommonMessageId;
}

SharedBytes NewSharedBytes(std::size_t capacity)
{
    SharedBytes bytes(std::make_shared<Bytes>());
    bytes->reserve(capacity);
    return bytes;
}

std::string DumpMessageBytes(ByteView frame)
{
    constexpr std::size_t kMostBytes = 100;
    constexpr const char* kDigits = "0123456789abcdef";

    std::string dump;
    for (const std::uint8_t byte : frame.first(std::min(frame.size(), kMostBytes))) {
        if (!dump.empty())
            dump += ',';
        dump += {kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
    return frame.size() > kMostBytes ? dump + "|Truncated|" : dump;
}
