// The exports of the diagnostic log library, trace_journal.dll. Their results mean nothing to the caller.
#pragma once

#include <kv_host.h>

extern "C" {

LONG WINAPI GetSharedMemory(KvTraceSettings** settings);
LONG WINAPI WriteUnformattedData(LONG level, const char* source, const BYTE* bytes, ULONG count);
LONG WINAPI WriteUnformattedData2(LONG level, const char* name, LONG id, const BYTE* bytes, ULONG count);

} // extern "C"
