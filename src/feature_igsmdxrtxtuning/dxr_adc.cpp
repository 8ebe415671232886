#include "feature_igsmdxrtxtuning/dxr_adc.h"

namespace {

constexpr std::size_t kStatusAt = 11;
constexpr std::size_t kBlockCountAt = 13;
constexpr std::size_t kFirstBlockAt = 14;
constexpr std::size_t kBlockSize = 41;

// Offsets in a block.
constexpr std::size_t kFirstMarkerAt = 1;
constexpr std::size_t kSecondMarkerAt = 5;
constexpr std::size_t kPaModeAt = 7;
constexpr std::size_t kFirstReadingAt = 8;
constexpr std::size_t kReadingsPerBlock = 32;

constexpr std::uint8_t kFirstMarker = 8;
constexpr std::uint8_t kSecondMarker = 38;
constexpr std::uint8_t kHighPaMode = 1;

// Bit 22 - e stands for entry e, so that the first entry is sent first.
std::uint32_t MeasurementMask(const CDxrAdcSettings& settings)
{
    std::uint32_t mask = 0;
    for (const std::int32_t entry : settings.entries)
        mask = mask << 1 | (entry == 1 ? 1 : 0);
    return mask;
}

} // namespace

Bytes DxrAdcPayload(const CDxrAdcSettings& settings)
{
    const auto word = [](std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        return std::array{HiByte(bits), LoByte(bits)};
    };
    const auto& s = settings.settings;
    const std::uint32_t mask = MeasurementMask(settings);
    const std::uint32_t values[] = {
        static_cast<std::uint32_t>(settings.band),
        HiWord(mask),
        HiByte(mask),
        mask,
        word(settings.channel)[0],
        word(settings.channel)[1],
        static_cast<std::uint32_t>(s[0]),
        static_cast<std::uint32_t>(s[1]),
        word(s[2])[0],
        word(s[2])[1],
        static_cast<std::uint32_t>(s[6]),
        static_cast<std::uint32_t>(s[3]),
        static_cast<std::uint32_t>(s[4]),
        static_cast<std::uint32_t>(s[5]),
        static_cast<std::uint32_t>(s[8]),
        static_cast<std::uint32_t>(s[7]),
    };
    Bytes payload;
    for (const std::uint32_t value : values)
        payload.push_back(static_cast<std::uint8_t>(value));
    return payload;
}

CDxrAdcReply ParseDxrAdcReply(ByteView frame)
{
    if (frame.size() <= Frame::kMessageId)
        return {EDxrAdcFault::Truncated, {}};
    if (frame[Frame::kMessageId] != kDxrAdcReplyId)
        return {EDxrAdcFault::WrongMessage, {}};
    if (frame.size() <= kStatusAt)
        return {EDxrAdcFault::Truncated, {}};
    if (frame[kStatusAt] != 0)
        return {EDxrAdcFault::Refused, {}};
    if (frame.size() <= kBlockCountAt)
        return {EDxrAdcFault::Truncated, {}};
    const std::size_t blocks = frame[kBlockCountAt];
    if (frame.size() < kFirstBlockAt + blocks * kBlockSize)
        return {EDxrAdcFault::Truncated, {}};

    CDxrAdcReadings readings;
    for (std::size_t b = 0; b < blocks; ++b) {
        const ByteView block = frame.subspan(kFirstBlockAt + b * kBlockSize, kBlockSize);
        if (block[kFirstMarkerAt] != kFirstMarker || block[kSecondMarkerAt] != kSecondMarker)
            return {EDxrAdcFault::Layout, {}};
        auto& list = block[kPaModeAt] == kHighPaMode ? readings.high : readings.low;
        const ByteView values = block.subspan(kFirstReadingAt, kReadingsPerBlock);
        list.insert(list.end(), values.begin(), values.end());
    }
    return {EDxrAdcFault::None, readings};
}
