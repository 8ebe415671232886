// What a test sees of the simulated trace_journal.dll, which keeps its records in memory.
#pragma once

#include <kv_host.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Simulator {

struct CLogEntry {
    LONG level;
    std::string source;
    LONG id; // -1 for a record that was written without one
    std::vector<std::uint8_t> bytes;

    bool operator==(const CLogEntry&) const = default;
};

class IJournal {
public:
    // Nothing is logged until a test changes these.
    virtual KvTraceSettings& Settings() = 0;
    // The records written since the last call.
    virtual std::vector<CLogEntry> Take() = 0;

protected:
    ~IJournal() = default;
};

} // namespace Simulator

extern "C" Simulator::IJournal* GetJournal();
