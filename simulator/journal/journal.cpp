#include "journal.h"

#include <trace_journal.h>

using namespace Simulator;

namespace {

CJournal g_journal;

} // namespace

CJournal* GetJournal()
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
