// A record of the diagnostic log: tagged items, packed, with little-endian numbers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// All three carry 32 bits; the tag tells the log's reader what they are.
enum class EValueTag : std::uint8_t {
    Code = 2,      // a band, a mode, a size
    Index = 16,    // an index or a count of a calculation
    Quantity = 17, // a channel, a level, a time
};

enum class ELogEvent : std::uint8_t { Entered = 1, Left = 2, Created = 3, Destroyed = 4 };

enum class MessageDirection : std::int32_t { NA, In, Out };

// A function's name. Code that serves many classes gives it in pieces, which are joined only if it is logged.
struct CTraceName {
    constexpr CTraceName(const char* first, const char* second = "", const char* third = "")
        : pieces{first, second, third}
    {
    }

    const char* pieces[3];
};

// Lives on the stack, and allocates only when it outgrows its inline area.
class CDLogRecord {
public:
    CDLogRecord() = default;
    CDLogRecord(const CDLogRecord&) = delete;
    CDLogRecord& operator=(const CDLogRecord&) = delete;

    // A null text appends nothing.
    CDLogRecord& AppendString(const char* text);
    CDLogRecord& AppendValue(EValueTag tag, std::int32_t value);
    CDLogRecord& AppendDouble(double value);

    const std::uint8_t* Bytes() const { return m_overflow.empty() ? m_inline.data() : m_overflow.data(); }
    std::uint32_t Length() const { return m_length; }

protected:
    template <class Value>
    void AppendItem(std::uint8_t tag, Value value);
    // One item that holds all the pieces, after their total length.
    void AppendBlock(std::uint8_t tag, std::initializer_list<std::string_view> pieces);

private:
    // Lengthens the record by `count` bytes, which the caller has to fill.
    std::uint8_t* Reserve(std::size_t count);

    std::uint32_t m_length = 0;
    std::array<std::uint8_t, 1024> m_inline;
    std::vector<std::uint8_t> m_overflow;
};

class CDLogTextRecord : public CDLogRecord {
public:
    explicit CDLogTextRecord(const char* text) { AppendString(text); }
};

class CDLogErrorRecord : public CDLogRecord {
public:
    CDLogErrorRecord(std::int32_t code, const char* text);
};

class CDLogMessageRecord : public CDLogRecord {
public:
    CDLogMessageRecord(std::span<const std::uint8_t> frame, const char* text, MessageDirection direction);
};

class CDLogEventRecord : public CDLogRecord {
public:
    CDLogEventRecord(ELogEvent event, const CTraceName& name);
};

class CDLogObjectRecord : public CDLogEventRecord {
public:
    CDLogObjectRecord(bool created, const char* typeName)
        : CDLogEventRecord(created ? ELogEvent::Created : ELogEvent::Destroyed, typeName)
    {
    }
};
