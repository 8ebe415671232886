// A log in memory: that of the simulated trace_journal.dll, and that of the simulated host.
#pragma once

#include <kv_host.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

    // Runs `action` once, inside the writing of the next record that holds `text`, as a log that takes its time would
    // keep the writer there.
    void During(std::string text, std::function<void()> action)
    {
        // The one it replaces ends after the lock: it may hold the last reference to an object that logs as it ends.
        std::function<void()> replaced;
        const std::lock_guard lock(m_mutex);
        m_awaited = std::move(text);
        replaced = std::exchange(m_action, std::move(action));
    }

    // Runs `each` inside the writing of every record from now on, until it is replaced.
    void DuringEach(std::function<void(const CLogEntry& entry)> each)
    {
        const std::lock_guard lock(m_mutex);
        m_each = std::move(each);
    }

    void Add(CLogEntry entry)
    {
        std::function<void()> action;
        std::function<void(const CLogEntry&)> each;
        const CLogEntry written = entry;
        {
            const std::lock_guard lock(m_mutex);
            each = m_each;
            if (m_action && std::search(entry.bytes.begin(), entry.bytes.end(), m_awaited.begin(), m_awaited.end()) !=
                                entry.bytes.end())
                action = std::exchange(m_action, {});
            m_entries.push_back(std::move(entry));
        }
        if (each)
            each(written);
        if (action)
            action();
    }

private:
    KvTraceSettings m_settings{-1, 0};
    std::mutex m_mutex;
    std::vector<CLogEntry> m_entries;
    std::string m_awaited;
    std::function<void()> m_action;
    std::function<void(const CLogEntry&)> m_each;
};

} // namespace Simulator

extern "C" Simulator::CJournal* GetJournal();
