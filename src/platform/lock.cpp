#include "platform/lock.h"

void CLock::WaitAndTake() noexcept
{
    // Marking the lock awaited is also the attempt to take it: whoever gives it back then wakes a waiter.
    while (m_state.exchange(kAwaited, std::memory_order_acquire) != kFree) {
        AcquireSRWLockExclusive(&m_waiters);
        // A holder that gives the lock back sets its state before it takes m_waiters, so this either sees that or
        // is asleep by the time of the wake.
        while (m_state.load(std::memory_order_relaxed) == kAwaited)
            SleepConditionVariableSRW(&m_released, &m_waiters, INFINITE, 0);
        ReleaseSRWLockExclusive(&m_waiters);
    }
}

void CLock::WakeOne() noexcept
{
    AcquireSRWLockExclusive(&m_waiters);
    WakeConditionVariable(&m_released);
    ReleaseSRWLockExclusive(&m_waiters);
}
