// The DLL's two locks. Neither allocates once it is made, neither can throw, and neither keeps anything after it ends.
// std::mutex is no such lock here: see docs/architecture.md.
#pragma once

#include <windows.h>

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
// which a host that answers an outgoing call by calling back comes through a second time. Made without debug
// information, which would be a block of the process heap.
class CReentrantLock {
public:
    CReentrantLock() noexcept { InitializeCriticalSectionEx(&m_section, 0, CRITICAL_SECTION_NO_DEBUG_INFO); }
    ~CReentrantLock() { DeleteCriticalSection(&m_section); }
    CReentrantLock(const CReentrantLock&) = delete;
    CReentrantLock& operator=(const CReentrantLock&) = delete;

    void lock() noexcept { EnterCriticalSection(&m_section); }
    void unlock() noexcept { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};
