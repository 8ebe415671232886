// A log in memory: that of the simulated trace_journal.dll, and that of the simulated host.
#pragma once

#include <kv_host.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Simulator {

struct CLogEntry {
    LONG level;
    std::string source;
    LONG id; // -1 for a record that was written without one
    std::vector<std::uint8_t> bytes;

    bool operator==(const CLogEntry&) const = default;
};

class CJournal {
public:
    // Nothing is logged until a test changes these.
    KvTraceSettings& Settings() { return m_settings; }

    // The records written since the last call.
    std::vector<CLogEntry> Take()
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

} // namespace Simulator

extern "C" Simulator::CJournal* GetJournal();
