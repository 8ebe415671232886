#include "feature_hidden_gsmpermupdate/record_fields.h"

#include "feature_hidden_gsmpermupdate/iq_block.h"
#include "feature_hidden_gsmpermupdate/reported_records.h"
#include "kv_common/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// A Tx record begins with the IQ modulator's registers. Amplitude and phase are neutral at kIqRegisterOne, not at zero.
constexpr std::uint8_t kNeutralHighByte = kIqRegisterOne >> 8;

// Each band's Rx calibration record is as long as the Pelka table lays it out, whichever table is in use: up to the
// end of its last field or to its marker. None for any other record.
std::optional<std::uint32_t> RxRecordLength(std::uint32_t record)
{
    bool isRxRecord = false;
    std::uint32_t length = 0;
    for (const auto& [first, last, place] : kPmmPelka2) {
        if (place.record != record)
            continue;
        for (const CBandBaseIds& band : kBandBaseIds)
            isRxRecord |= first <= band.rxCal && band.rxCal <= last;
        length = std::max(length, place.offset + place.size * static_cast<std::uint32_t>(last - first + 1));
    }
    return isRxRecord ? std::optional(length) : std::nullopt;
}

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
    return std::ranges::any_of(kBandBaseIds,
                               [id](const CBandBaseIds& band) { return band.tx == id || band.txEdge == id; });
}

Bytes NewRecord(std::uint32_t record, std::uint32_t length, bool holdsLowPaBase)
{
    Bytes content(RxRecordLength(record).value_or(length));
    if (holdsLowPaBase) {
        Lengthen(content, kIqSecantAt + 1);
        content[kIqAmplitudeAt] = content[kIqSecantAt] = kNeutralHighByte;
    }
    return content;
}
