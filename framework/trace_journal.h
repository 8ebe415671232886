// The exports of the diagnostic log library, trace_journal.dll. Their results mean nothing to the caller.
#pragma once

#include <kv_host.h>

// How the exports are declared. 32-bit builds of the library may pop their arguments or not; the sub-system calls them
// so that either works. A simulated library is built the other way by defining this as __cdecl.
#ifndef LIBRARY_CALL
#define LIBRARY_CALL WINAPI
#endif

extern "C" {

LONG LIBRARY_CALL GetSharedMemory(KvTraceSettings** settings);
LONG LIBRARY_CALL WriteUnformattedData(LONG level, const char* source, const BYTE* bytes, ULONG count);
LONG LIBRARY_CALL WriteUnformattedData2(LONG level, const char* name, LONG id, const BYTE* bytes, ULONG count);

} // extern "C"
