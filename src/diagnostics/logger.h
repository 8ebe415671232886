// The road to the diagnostic log library, trace_journal.dll. Its one instance is GlobalLog().
#pragma once

#include "diagnostics/log.h"
#include "platform/library.h"
#include "platform/lock.h"

#include <trace_journal.h>

#include <mutex>

// Held only while a record is handed to the library, which never calls back.
using DLog_CCriticalSection = CLock;

// Loads the library and makes its settings the global ones. Without a usable library it accepts and drops all records.
template <class Lock>
class CLoggerT final : public IDLogInterface {
public:
    CLoggerT();
    ~CLoggerT();

    void Write(ELogLevel level, const CDLogRecord& record) override;
    void WriteNamed(ELogLevel level, const char* name, std::int32_t id, const CDLogRecord& record) override;

private:
    Lock m_lock;
    CLibrary m_library;
    CLibraryFunction<decltype(WriteUnformattedData)> m_write;
    CLibraryFunction<decltype(WriteUnformattedData2)> m_writeNamed;
};

extern template class CLoggerT<DLog_CCriticalSection>;

// The core's view of the settings that the library and the host hand out.
inline const CTraceSettings* AsTraceSettings(const KvTraceSettings* settings)
{
    static_assert(sizeof(CTraceSettings) == sizeof(KvTraceSettings));
    return reinterpret_cast<const CTraceSettings*>(settings);
}
