#include "journal.h"

#include <trace_journal.h>

#include <mutex>
#include <utility>

using namespace Simulator;

namespace {

class CJournal final : public IJournal {
public:
    KvTraceSettings& Settings() override { return m_settings; }

    std::vector<CLogEntry> Take() override
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_entries, {});
    }

    void Add(CLogEntry entry)
    {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }

private:
    KvTraceSettings m_settings{-1, 0};
    std::mutex m_mutex;
    std::vector<CLogEntry> m_entries;
};

CJournal g_journal;

} // namespace

IJournal* GetJournal()
{
    return &g_journal;
}

LONG WINAPI GetSharedMemory(KvTraceSettings** settings)
{
    *settings = &g_journal.Settings();
    return 0;
}

LONG WINAPI WriteUnformattedData(LONG level, const char* source, const BYTE* bytes, ULONG count)
{
    return WriteUnformattedData2(level, source, -1, bytes, count);
}

LONG WINAPI WriteUnformattedData2(LONG level, const char* name, LONG id, const BYTE* bytes, ULONG count)
{
    g_journal.Add({level, name, id, {bytes, bytes + count}});
    return 0;
}
