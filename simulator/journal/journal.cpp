/*
 * Puts one journal, g_journal, behind the library's exported calls. Both write calls end as an
 * entry in it, with id -1 when the caller gave none, and GetJournal hands out that same object.
 */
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

LONG LIBRARY_CALL GetSharedMemory(KvTraceSettings** settings)
{
    *settings = &g_journal.Settings();
    return 0;
}

LONG LIBRARY_CALL WriteUnformattedData(LONG level, const char* source, const BYTE* bytes, ULONG count)
{
    return WriteUnformattedData2(level, source, -1, bytes, count);
}

LONG LIBRARY_CALL WriteUnformattedData2(LONG level, const char* name, LONG id, const BYTE* bytes, ULONG count)
{
    g_journal.Add({level, name, id, {bytes, bytes + count}});
    return 0;
}
