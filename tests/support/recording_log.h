// A log that keeps what it is given, and global trace settings for the length of a test.
#pragma once

#include "diagnostics/log.h"
#include "support/read_record.h"

#include <utility>

class CRecordingLog final : public IDLogInterface {
public:
    // Each as its level, a blank and the record: "3 >Name".
    std::vector<std::string> Take() { return std::exchange(m_lines, {}); }

    void Write(ELogLevel level, const CDLogRecord& record) override
    {
        m_lines.push_back(std::to_string(static_cast<int>(level)) + ' ' +
                          ReadRecord({record.Bytes(), record.Length()}));
    }

    void WriteNamed(ELogLevel level, const char*, std::int32_t, const CDLogRecord& record) override
    {
        Write(level, record);
    }

private:
    std::vector<std::string> m_lines;
};

class CScopedTraceSettings : public CTraceSettings {
public:
    explicit CScopedTraceSettings(std::int32_t newLevel, std::uint32_t newMask = 0x20)
        : CTraceSettings{newLevel, newMask}
    {
    }
    ~CScopedTraceSettings() { g_traceSettings = m_former; }

private:
    const CTraceSettings* m_former = g_traceSettings.exchange(this);
};
