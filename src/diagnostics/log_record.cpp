/*
 * Packs log records into one run of bytes, item after item in the order of the calls. AppendItem
 * writes a tag and a fixed-size value, AppendBlock a tag, a length and the bytes of a text or
 * frame. Both get their room from Reserve, which decides whether the record lies in the inline
 * array or in the vector.
 */
#include "diagnostics/log_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little, "numbers are copied into a record as they lie in memory");

constexpr std::uint8_t kTextTag = 1;
constexpr std::uint8_t kNumberTag = 3;
constexpr std::uint8_t kEventTag = 4;
constexpr std::uint8_t kDoubleTag = 22;
constexpr std::uint8_t kFrameTag = 140;

constexpr std::size_t kSpareBytes = 32;

std::string_view DirectionText(MessageDirection direction)
{
    switch (direction) {
    case MessageDirection::NA:
        return "NA";
    case MessageDirection::In:
        return "In";
    case MessageDirection::Out:
        return "Out";
    }
    return "Invalid MessageDirection";
}

} // namespace

// The returned pointer holds only until the next call, which may move the record.
std::uint8_t* CDLogRecord::Reserve(std::size_t count)
{
    const std::size_t start = m_length;
    const std::size_t end = start + count;
    if (m_overflow.empty() && end > m_inline.size()) {
        // With 1000 bytes held and 100 more wanted, the vector gets 1000 + 1100 + 32 = 2132 bytes.
        // From then on its not being empty marks it as the storage in use.
        m_overflow.resize(start + end + kSpareBytes);
        std::copy_n(m_inline.begin(), start, m_overflow.begin());
    } else if (!m_overflow.empty() && end > m_overflow.size()) {
        m_overflow.resize(end + kSpareBytes);
    }
    // Set after the resizing, which may throw, so that a failed call leaves the length as it was.
    m_length = static_cast<std::uint32_t>(end);
    return (m_overflow.empty() ? m_inline.data() : m_overflow.data()) + start;
}

template <class Value>
void CDLogRecord::AppendItem(std::uint8_t tag, Value value)
{
    std::uint8_t* item = Reserve(1 + sizeof value);
    item[0] = tag;
    // The value follows its one-byte tag without padding and may lie unaligned, hence a copy of
    // bytes.
    std::memcpy(item + 1, &value, sizeof value);
}

void CDLogRecord::AppendBlock(std::uint8_t tag, std::initializer_list<std::string_view> pieces)
{
    std::size_t length = 0;
    for (const auto piece : pieces)
        length += piece.size();

    // "abc" takes 8 bytes: the tag, a four-byte 3 and three characters, with no terminator.
    AppendItem(tag, static_cast<std::uint32_t>(length));
    std::uint8_t* next = Reserve(length);
    for (const auto piece : pieces)
        next = std::copy(piece.begin(), piece.end(), next);
}

CDLogRecord& CDLogRecord::AppendString(const char* text)
{
    if (text != nullptr)
        AppendBlock(kTextTag, {text});
    return *this;
}

CDLogRecord& CDLogRecord::AppendValue(EValueTag tag, std::int32_t value)
{
    AppendItem(static_cast<std::uint8_t>(tag), value);
    return *this;
}

CDLogRecord& CDLogRecord::AppendDouble(double value)
{
    AppendItem(kDoubleTag, value);
    return *this;
}

CDLogErrorRecord::CDLogErrorRecord(std::int32_t code, const char* text)
{
    AppendItem(kNumberTag, code);
    AppendString(text);
}

CDLogMessageRecord::CDLogMessageRecord(std::span<const std::uint8_t> frame, const char* text,
                                       MessageDirection direction)
{
    const std::string_view note = text != nullptr ? text : "";
    AppendBlock(kFrameTag, {{reinterpret_cast<const char*>(frame.data()), frame.size()}});
    // The separator comes only with a note: "In - abc", or else just "In".
    AppendBlock(kTextTag, {DirectionText(direction), note.empty() ? "" : " - ", note});
}

CDLogEventRecord::CDLogEventRecord(ELogEvent event, const CTraceName& name)
{
    AppendItem(kEventTag, event);
    // A null first piece leaves out the text item. The other two must not be null, since their
    // lengths are measured.
    if (const auto [first, second, third] = name.pieces; first != nullptr)
        AppendBlock(kTextTag, {first, second, third});
}
