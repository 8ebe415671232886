// The DLL's two locks. Neither allocates once it is made, neither can throw, and neither keeps anything after it ends.
// The standard library's mutexes are no such locks with this toolchain: see docs/architecture.md.
#pragma once

#include <windows.h>

#include <atomic>

// For state that several threads share and that is held only for a few steps: no exchange, no call into the host.
// Not re-entrant: a thread that takes it twice waits for itself.
class CLock {
public:
    CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void lock() noexcept { AcquireSRWLockExclusive(&m_lock); }
    void unlock() noexcept { ReleaseSRWLockExclusive(&m_lock); }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};

// For the one lock that a thread must be able to take again: the one that makes an object serve one call at a time,
// which a host that answers an outgoing call by calling back comes through a second time. Only the thread that holds
// the lock ever writes its own id into it, so another thread never reads that id there.
class CReentrantLock {
public:
    CReentrantLock() = default;
    CReentrantLock(const CReentrantLock&) = delete;
    CReentrantLock& operator=(const CReentrantLock&) = delete;

    void lock() noexcept
    {
        const DWORD self = GetCurrentThreadId();
        if (m_owner.load(std::memory_order_relaxed) != self) {
            m_lock.lock();
            m_owner.store(self, std::memory_order_relaxed);
        }
        ++m_depth;
    }

    void unlock() noexcept
    {
        if (--m_depth != 0)
            return;
        m_owner.store(0, std::memory_order_relaxed);
        m_lock.unlock();
    }

private:
    CLock m_lock;
    std::atomic<DWORD> m_owner = 0; // 0 is no thread's id
    unsigned m_depth = 0;
};
