// Where records go, whether they are wanted, and the guard that traces a function.
#pragma once

#include "diagnostics/log_record.h"

#include <atomic>

enum class ELogLevel : std::int32_t { Error = 1, Message = 2, Trace = 3 };

// The bit of a trace mask that stands for this sub-system.
inline constexpr std::uint32_t kTraceMask = 0x20;

// Belongs to the log library or to the host, which may change it at any moment.
struct CTraceSettings {
    volatile std::int32_t level = -1;
    volatile std::uint32_t mask = 0;

    bool Allows(ELogLevel wanted) const
    {
        return (mask & kTraceMask) != 0 && level >= static_cast<std::int32_t>(wanted);
    }
};

inline constinit const CTraceSettings kLogOff;

// The log library's settings while it is loaded.
inline constinit std::atomic<const CTraceSettings*> g_traceSettings = &kLogOff;

// Ask this before building a record.
inline bool IsLogged(ELogLevel level)
{
    return g_traceSettings.load()->Allows(level);
}

class IDLogInterface {
public:
    virtual void Write(ELogLevel level, const CDLogRecord& record) = 0;
    virtual void WriteNamed(ELogLevel level, const char* name, std::int32_t id, const CDLogRecord& record) = 0;

protected:
    ~IDLogInterface() = default;
};

// The log of code that has no object log at hand.
IDLogInterface& GlobalLog();

// A remark among the traces.
inline void LogText(IDLogInterface& log, const char* text)
{
    if (IsLogged(ELogLevel::Trace))
        log.Write(ELogLevel::Trace, CDLogTextRecord(text));
}

// Writes a record on entering a function and another on leaving it, however it is left.
class CDLogFunctionTrace {
public:
    // The texts of `name` outlive the guard.
    CDLogFunctionTrace(const CTraceName& name, IDLogInterface& log) noexcept : m_name(name), m_log(log)
    {
        if (IsLogged(ELogLevel::Trace))
            Write(ELogEvent::Entered);
    }

    CDLogFunctionTrace(const CDLogFunctionTrace&) = delete;
    CDLogFunctionTrace& operator=(const CDLogFunctionTrace&) = delete;

    ~CDLogFunctionTrace()
    {
        if (IsLogged(ELogLevel::Trace))
            Write(ELogEvent::Left);
    }

private:
    void Write(ELogEvent event) const noexcept;

    CTraceName m_name;
    IDLogInterface& m_log;
};
