#include "platform/lock.h"

#include <bit>
#include <cstdint>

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

namespace {

// Each thread's count of call outs under way, in a slot of its own, which costs no allocation. The slot is made on
// first use, since objects of other files call out while they are made, and given back when the module is unloaded.
// Without a slot no call out is seen, and a call back waits as any call does.
class CCallOutDepth {
public:
    constexpr CCallOutDepth() = default;
    ~CCallOutDepth()
    {
        // What still calls out after this, as other files' objects may while they end, sees no call out.
        const DWORD slot = m_slot.exchange(TLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
        if (slot != kUnmade && slot != TLS_OUT_OF_INDEXES)
            TlsFree(slot);
    }
    CCallOutDepth(const CCallOutDepth&) = delete;
    CCallOutDepth& operator=(const CCallOutDepth&) = delete;

    // Both keep the thread's last error, which the call out may have set for its caller to read.
    std::uintptr_t Get() noexcept
    {
        const DWORD slot = Slot();
        if (slot == TLS_OUT_OF_INDEXES)
            return 0;
        const DWORD error = GetLastError();
        const auto depth = std::bit_cast<std::uintptr_t>(TlsGetValue(slot));
        SetLastError(error);
        return depth;
    }

    void Set(std::uintptr_t depth) noexcept
    {
        const DWORD slot = Slot();
        if (slot == TLS_OUT_OF_INDEXES)
            return;
        const DWORD error = GetLastError();
        TlsSetValue(slot, std::bit_cast<void*>(depth));
        SetLastError(error);
    }

private:
    static constexpr DWORD kUnmade = TLS_OUT_OF_INDEXES - 1;

    DWORD Slot() noexcept
    {
        DWORD slot = m_slot.load(std::memory_order_acquire);
        if (slot != kUnmade)
            return slot;
        const DWORD made = TlsAlloc();
        if (m_slot.compare_exchange_strong(slot, made, std::memory_order_acq_rel))
            return made;
        if (made != TLS_OUT_OF_INDEXES)
            TlsFree(made); // another thread was first
        return slot;
    }

    std::atomic<DWORD> m_slot = kUnmade;
};

constinit CCallOutDepth g_callOutDepth;

} // namespace

CCallOut::CCallOut() noexcept
{
    g_callOutDepth.Set(g_callOutDepth.Get() + 1);
}

CCallOut::~CCallOut()
{
    g_callOutDepth.Set(g_callOutDepth.Get() - 1);
}

bool CCallOut::IsUnderWay() noexcept
{
    return g_callOutDepth.Get() != 0;
}
