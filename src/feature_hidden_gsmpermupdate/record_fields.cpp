#include "feature_hidden_gsmpermupdate/record_fields.h"

#include "kv_common/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::array kLowPaBases = {6100, 6300, 6500, 6700, 6900, 7100, 7300, 7500};

constexpr struct {
    std::uint32_t record;
    std::uint32_t length;
} kRxRecords[] = {{26, 110}, {0, 114}, {4, 110}, {8, 110}};

// A Tx record begins with the IQ modulator's registers. Amplitude and phase are neutral at 0x4000, not at zero.
constexpr std::size_t kAmplitudeAt = 4;
constexpr std::size_t kPhaseAt = 6;
constexpr std::uint8_t kNeutralHighByte = 0x40;

bool Lengthen(Bytes& record, std::size_t length)
{
    const bool isTooShort = record.size() < length;
    if (isTooShort)
        record.resize(length);
    return isTooShort;
}

} // namespace

bool FitsField(double value, std::uint32_t size)
{
    const double range = std::ldexp(1, static_cast<int>(8 * size));
    return value >= -range / 2 && value <= range - 1;
}

bool PlaceField(Bytes& record, CPlace place, double value)
{
    const bool isLengthened = Lengthen(record, place.offset + place.size);
    std::int64_t number = Truncate(value);
    for (std::size_t i = place.size; i-- > 0; number >>= 8)
        record[place.offset + i] = static_cast<std::uint8_t>(number);
    return isLengthened;
}

double ReadField(ByteView record, std::size_t offset, std::size_t size)
{
    double value = 0;
    if (offset + size <= record.size()) {
        for (const std::uint8_t byte : record.subspan(offset, size))
            value = value * 256 + byte;
    }
    return value;
}

bool IsLowPaBase(std::int32_t id)
{
    return std::ranges::count(kLowPaBases, id) != 0;
}

Bytes NewRecord(std::uint32_t record, std::uint32_t length, bool holdsLowPaBase)
{
    for (const auto& known : kRxRecords) {
        if (known.record == record)
            length = known.length;
    }
    Bytes content(length);
    if (holdsLowPaBase) {
        Lengthen(content, kPhaseAt + 1);
        content[kAmplitudeAt] = content[kPhaseAt] = kNeutralHighByte;
    }
    return content;
}
