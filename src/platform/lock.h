// The DLL's locks. None allocates once it is made, none can throw, and none keeps anything after it ends.
// The standard library's mutexes are no such locks with this toolchain: see docs/architecture.md.
#pragma once

#include <windows.h>

#include <atomic>

// Used alone, for state that several threads share for a few steps: no exchange, no call into the host. COwnedLock,
// built on it, is held through an operation's exchanges instead. Not re-entrant: a thread that takes it twice waits
// for itself.
// Taking it when it is free, and giving it back when nobody waits, is one interlocked step each. An exchange takes
// several such locks, and under Wine a slim reader/writer lock costs several times that even when nobody else wants
// it, so that lock serves only the threads that have to wait.
class CLock {
public:
    CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void lock() noexcept
    {
        State expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kTaken, std::memory_order_acquire))
            WaitAndTake();
    }

    void unlock() noexcept
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kAwaited)
            WakeOne();
    }

private:
    using State = LONG;
    static constexpr State kFree = 0;
    static constexpr State kTaken = 1;
    static constexpr State kAwaited = 2; // taken, and a thread may be waiting for it

    void WaitAndTake() noexcept;
    void WakeOne() noexcept;

    std::atomic<State> m_state = kFree;
    SRWLOCK m_waiters = SRWLOCK_INIT; // guards the sleep on m_released against a wake that comes before it
    CONDITION_VARIABLE m_released = CONDITION_VARIABLE_INIT;
};

// A lock that knows the thread that holds it, and so never makes that thread wait for itself: a second entry on the
// same thread is turned away, and what it means is for the holder to say. Only the thread that holds the lock ever
// writes its own id into it, so another thread never reads that id there.
class COwnedLock {
public:
    COwnedLock() = default;
    COwnedLock(const COwnedLock&) = delete;
    COwnedLock& operator=(const COwnedLock&) = delete;

    // Waits while another thread holds the lock. False at once, with nothing taken, when this thread holds it.
    [[nodiscard]] bool Enter() noexcept
    {
        const DWORD self = GetCurrentThreadId();
        if (m_owner.load(std::memory_order_relaxed) == self)
            return false;
        m_lock.lock();
        m_owner.store(self, std::memory_order_relaxed);
        return true;
    }

    void Leave() noexcept
    {
        m_owner.store(0, std::memory_order_relaxed);
        m_lock.unlock();
    }

private:
    CLock m_lock;
    std::atomic<DWORD> m_owner = 0; // 0 is no thread's id
};

// Holds an owned lock for its lifetime, where it could be had.
class COwnedLockHold {
public:
    explicit COwnedLockHold(COwnedLock& lock) noexcept : m_lock(lock.Enter() ? &lock : nullptr) {}
    COwnedLockHold(const COwnedLockHold&) = delete;
    COwnedLockHold& operator=(const COwnedLockHold&) = delete;
    ~COwnedLockHold()
    {
        if (m_lock != nullptr)
            m_lock->Leave();
    }

    // False where this thread held the lock already.
    explicit operator bool() const noexcept { return m_lock != nullptr; }

private:
    COwnedLock* m_lock;
};

// For the one lock that a thread must be able to take again: the one that makes an object serve one call at a time,
// which a host that answers an outgoing call by calling back comes through a second time.
class CReentrantLock {
public:
    CReentrantLock() = default;
    CReentrantLock(const CReentrantLock&) = delete;
    CReentrantLock& operator=(const CReentrantLock&) = delete;

    void lock() noexcept
    {
        // Turned away only where this thread holds it already, which is what lets the call back through.
        static_cast<void>(m_lock.Enter());
        ++m_depth;
    }

    void unlock() noexcept
    {
        if (--m_depth == 0)
            m_lock.Leave();
    }

private:
    COwnedLock m_lock;
    unsigned m_depth = 0;
};
