// The DLL's own locks, when many threads want them at once.
#include "platform/lock.h"

#include "support/watchdog.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;
constexpr int kRoundsBetweenPauses = 64;

// Each thread adds to a plain counter under the lock, taking it `depth` times over, and now and then lets the others
// pile up behind it, so that they have to sleep until it is given back. A waiter that is never woken, or a thread that
// is not told that it holds the lock already, holds the test up until the watchdog ends it.
template <class Held, class Lock>
void TakeTurns(Lock& lock, int depth, const char* what)
{
    const CWatchdog watchdog(std::chrono::seconds(60), what);
    long counter = 0; // not atomic: only the lock keeps the threads apart
    std::atomic<int> inside = 0;
    std::atomic<bool> met = false;
    const auto take = [&](int round, int levels, auto& again) -> void {
        const Held held(lock);
        if (levels > 1) {
            again(round, levels - 1, again);
            return;
        }
        if (++inside != 1)
            met = true;
        ++counter;
        if (round % kRoundsBetweenPauses == 0)
            Sleep(0);
        --inside;
    };
    {
        std::array<std::jthread, kThreads> threads;
        for (std::jthread& thread : threads) {
            thread = std::jthread([&] {
                for (int round = 0; round < kRounds; ++round)
                    take(round, depth, take);
            });
        }
    }
    EXPECT_FALSE(met) << "two threads held the lock at once";
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(Lock, LetsOneThreadInAtATimeAndWakesEveryWaiter)
{
    CLock lock;
    TakeTurns<std::lock_guard<CLock>>(lock, 1, "Threads taking turns at one lock");
}

// The thread that holds it comes in again at once, and the lock goes to another only when it has left every time.
TEST(Lock, LetsTheThreadThatHoldsItInAgainAndNoOtherMeanwhile)
{
    CReentrantLock lock;
    TakeTurns<CReentrantHold>(lock, 2, "Threads taking turns at one lock, each taking it twice");
}

// A thread inside a call out is turned away at once from a lock that another thread holds, for that thread may be
// waiting for it; the holder itself still comes in, and a thread in no call out waits its turn.
TEST(Lock, TurnsAwayACallBackThatWouldWaitAndNothingElse)
{
    const CWatchdog watchdog(std::chrono::seconds(60), "A call back at a lock that another thread holds");
    CReentrantLock objectLock;
    COwnedLock ownedLock;
    std::atomic<bool> isHeld = false;
    std::atomic<bool> isReleased = false;
    std::jthread holder([&] {
        const CReentrantHold object(objectLock);
        const COwnedLockHold owned(ownedLock);
        isHeld = true;
        while (!isReleased)
            Sleep(1);
    });
    while (!isHeld)
        Sleep(1);
    {
        const CCallOut out;
        EXPECT_FALSE(CReentrantHold(objectLock));
        EXPECT_EQ(COwnedLockHold(ownedLock).Entry(), EEntry::WouldWait);
    }
    std::jthread waiter([&] {
        const CReentrantHold object(objectLock);
        EXPECT_TRUE(object);
        EXPECT_TRUE(isReleased);
    });
    Sleep(50);
    isReleased = true;
    waiter.join();

    const CReentrantHold mine(objectLock);
    const CCallOut out;
    EXPECT_TRUE(CReentrantHold(objectLock)) << "the holder is let in again inside a call out";
    const COwnedLockHold owned(ownedLock);
    EXPECT_EQ(COwnedLockHold(ownedLock).Entry(), EEntry::HeldHere);
}

} // namespace
