#include "diagnostics/logger.h"

#include "platform/registry.h"

namespace {

CLibrary LoadJournal()
{
    const auto value = CMachineKey(R"(SOFTWARE\Kalvane\OXV\Diagnostic Log)").Read("DiagnosticLogFilesPath");
    const auto folder = value ? value->Text() : "";
    if (!folder)
        return {};
    return CLibrary::Load(*folder + (folder->empty() ? "" : "\\") + "trace_journal.dll");
}

CLoggerT<DLog_CCriticalSection> g_logger;

} // namespace

IDLogInterface& GlobalLog()
{
    return g_logger;
}

template <class Lock>
CLoggerT<Lock>::CLoggerT()
{
    CLibrary library = LoadJournal();
    if (!library)
        return;
    const auto write = library.Find<decltype(WriteUnformattedData)>("WriteUnformattedData");
    const auto getSharedMemory = library.Find<decltype(GetSharedMemory)>("GetSharedMemory");
    if (!write || !getSharedMemory)
        return;

    m_write = write;
    m_writeNamed = library.Find<decltype(WriteUnformattedData2)>("WriteUnformattedData2");
    m_library = std::move(library);

    KvTraceSettings* settings = nullptr;
    getSharedMemory(&settings);
    if (settings != nullptr)
        g_traceSettings = AsTraceSettings(settings);
}

template <class Lock>
CLoggerT<Lock>::~CLoggerT()
{
    if (m_library)
        g_traceSettings = &kLogOff;
}

template <class Lock>
void CLoggerT<Lock>::Write(ELogLevel level, const CDLogRecord& record)
{
    const std::lock_guard lock(m_lock);
    if (m_write)
        m_write(static_cast<LONG>(level), "", record.Bytes(), record.Length());
}

template <class Lock>
void CLoggerT<Lock>::WriteNamed(ELogLevel level, const char* name, std::int32_t id, const CDLogRecord& record)
{
    const std::lock_guard lock(m_lock);
    if (m_writeNamed)
        m_writeNamed(static_cast<LONG>(level), name, id, record.Bytes(), record.Length());
}

template class CLoggerT<DLog_CCriticalSection>;
