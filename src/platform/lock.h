// The DLL's locks. None allocates once it is made, none can throw, and none keeps anything after it ends.
// The standard library's mutexes are no such locks with this toolchain: see docs/architecture.md.
#pragma once

#include <windows.h>

#include <atomic>
#include <utility>

// Marks this thread, for its lifetime, as inside a call out of ours: into the host, into a caller's object or into a
// library that we loaded. Whatever comes in on the thread meanwhile is a call back, which must never wait for another
// thread: that one may be waiting for what this thread holds, through us or through the host. Marks nest.
class CCallOut {
public:
    CCallOut() noexcept;
    ~CCallOut();
    CCallOut(const CCallOut&) = delete;
    CCallOut& operator=(const CCallOut&) = delete;

    static bool IsUnderWay() noexcept;
};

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
        if (!try_lock())
            WaitAndTake();
    }

    [[nodiscard]] bool try_lock() noexcept
    {
        State expected = kFree;
        return m_state.compare_exchange_strong(expected, kTaken, std::memory_order_acquire);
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

// How an entry into an owned lock ended.
enum class EEntry {
    Taken,
    HeldHere,  // by this thread already: nothing taken
    WouldWait, // held by another thread while this one is inside a call out: nothing taken, nothing waited for
};

// A lock that knows the thread that holds it, and so never makes that thread wait for itself: a second entry on the
// same thread is turned away, and what it means is for the holder to say. A thread inside a call out never waits for
// it either, so that no cycle of waits can pass through a call back; a thread in no call out waits, and takes such
// locks in one order. Only the thread that holds the lock ever writes its own id into it, so another thread never
// reads that id there.
class COwnedLock {
public:
    COwnedLock() = default;
    COwnedLock(const COwnedLock&) = delete;
    COwnedLock& operator=(const COwnedLock&) = delete;

    [[nodiscard]] EEntry Enter() noexcept
    {
        const DWORD self = GetCurrentThreadId();
        if (m_owner.load(std::memory_order_relaxed) == self)
            return EEntry::HeldHere;
        if (!m_lock.try_lock()) {
            if (CCallOut::IsUnderWay())
                return EEntry::WouldWait;
            m_lock.lock();
        }
        m_owner.store(self, std::memory_order_relaxed);
        return EEntry::Taken;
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
    explicit COwnedLockHold(COwnedLock& lock) noexcept : m_entry(lock.Enter()), m_lock(&lock) {}
    COwnedLockHold(const COwnedLockHold&) = delete;
    COwnedLockHold& operator=(const COwnedLockHold&) = delete;
    ~COwnedLockHold()
    {
        if (m_entry == EEntry::Taken)
            m_lock->Leave();
    }

    // Why nothing is held, where that is so.
    EEntry Entry() const noexcept { return m_entry; }
    explicit operator bool() const noexcept { return m_entry == EEntry::Taken; }

private:
    EEntry m_entry;
    COwnedLock* m_lock;
};

// For the one lock that a thread must be able to take again: the one that makes an object serve one call at a time,
// which a host that answers an outgoing call by calling back comes through a second time. It is held only through a
// CReentrantHold, which says when a call back would have had to wait for it.
class CReentrantLock {
public:
    CReentrantLock() = default;
    CReentrantLock(const CReentrantLock&) = delete;
    CReentrantLock& operator=(const CReentrantLock&) = delete;

private:
    friend class CReentrantHold;

    // False, with nothing taken, where another thread holds it and this one is inside a call out.
    [[nodiscard]] bool Enter() noexcept
    {
        if (m_lock.Enter() == EEntry::WouldWait)
            return false;
        ++m_depth;
        return true;
    }

    void Leave() noexcept
    {
        if (--m_depth == 0)
            m_lock.Leave();
    }

    COwnedLock m_lock;
    unsigned m_depth = 0; // written only by the thread that holds m_lock
};

// Holds an object's lock until it ends or is moved from, where it could be had without a wait that a call back must
// not make.
class CReentrantHold {
public:
    CReentrantHold() = default;
    explicit CReentrantHold(CReentrantLock& lock) noexcept : m_lock(lock.Enter() ? &lock : nullptr) {}
    CReentrantHold(CReentrantHold&& other) noexcept : m_lock(std::exchange(other.m_lock, nullptr)) {}
    CReentrantHold& operator=(CReentrantHold&& other) noexcept
    {
        CReentrantHold(std::move(other)).Swap(*this);
        return *this;
    }
    ~CReentrantHold()
    {
        if (m_lock != nullptr)
            m_lock->Leave();
    }

    explicit operator bool() const noexcept { return m_lock != nullptr; }

private:
    void Swap(CReentrantHold& other) noexcept { std::swap(m_lock, other.m_lock); }

    CReentrantLock* m_lock = nullptr;
};
