#include "host/ledger.h"

#include <utility>

namespace Simulator {

void CLedger::Spoil(const CHostCall& call, HRESULT answer)
{
    const std::lock_guard lock(m_mutex);
    m_entries[call.key].answer = answer;
}

void CLedger::Mend(const CHostCall& call)
{
    const std::lock_guard lock(m_mutex);
    m_entries[call.key].answer.reset();
}

void CLedger::During(const CHostCall& call, std::function<void()> action)
{
    const std::lock_guard lock(m_mutex);
    m_entries[call.key].action = std::move(action);
}

int CLedger::Count(const CHostCall& call) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(call.key);
    return found != m_entries.end() ? found->second.count : 0;
}

std::optional<HRESULT> CLedger::Book(const CHostCall& call)
{
    std::unique_lock lock(m_mutex);
    CEntry& entry = m_entries[call.key];
    ++entry.count;
    const auto answer = entry.answer;
    const auto action = std::exchange(entry.action, nullptr);
    lock.unlock();

    if (action)
        action();
    NoteCallOut();
    return answer;
}

void CLedger::AtCallOut(int n, std::function<void()> action)
{
    const std::lock_guard lock(m_mutex);
    m_callOuts = 0;
    m_callOutDue = n;
    m_callOutAction = std::move(action);
}

void CLedger::NoteCallOut()
{
    std::unique_lock lock(m_mutex);
    const bool isDue = ++m_callOuts == m_callOutDue;
    const auto action = isDue ? std::exchange(m_callOutAction, nullptr) : nullptr;
    lock.unlock();

    if (action)
        action();
}

} // namespace Simulator
