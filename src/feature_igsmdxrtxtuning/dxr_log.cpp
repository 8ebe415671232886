#include "feature_igsmdxrtxtuning/dxr_log.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

template <class Value>
void LogArray(IDLogInterface& log, const char* title, std::span<const Value> values, const char* format)
{
    if (!IsLogged(ELogLevel::Trace))
        return;
    CDLogRecord heading;
    heading.AppendString(title).AppendString(", size: ");
    log.Write(ELogLevel::Trace, heading.AppendValue(EValueTag::Code, static_cast<std::int32_t>(values.size())));

    std::string text;
    for (const Value value : values) {
        char digits[400]; // "%f" of the largest double has 309 digits before its point
        std::snprintf(digits, sizeof digits, format, value);
        text += digits;
    }
    log.Write(ELogLevel::Trace, CDLogTextRecord(text.c_str()));
}

} // namespace

void LogDoubleArray(IDLogInterface& log, const char* title, std::span<const double> values)
{
    LogArray(log, title, values, "%f, ");
}

void LogLongArray(IDLogInterface& log, const char* title, std::span<const std::int32_t> values)
{
    LogArray(log, title, values, "%i, ");
}

void LogByteArray(IDLogInterface& log, const char* title, std::span<const std::uint8_t> values)
{
    if (IsLogged(ELogLevel::Trace))
        LogArray<unsigned>(log, title, std::vector<unsigned>(values.begin(), values.end()), "%x, ");
}

void LogDouble(IDLogInterface& log, const char* title, double value)
{
    if (IsLogged(ELogLevel::Trace)) {
        CDLogRecord record;
        log.Write(ELogLevel::Trace, record.AppendString(title).AppendDouble(value));
    }
}

void LogValue(IDLogInterface& log, const char* title, EValueTag tag, std::int32_t value)
{
    if (IsLogged(ELogLevel::Trace)) {
        CDLogRecord record;
        log.Write(ELogLevel::Trace, record.AppendString(title).AppendValue(tag, value));
    }
}
