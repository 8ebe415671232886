// The DLL's own lock, when many threads want it at once.
#include "platform/lock.h"

#include "support/watchdog.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Each thread adds to a plain counter under the lock, and now and then lets the others pile up behind it, so that
// they have to sleep until it is given back. A waiter that is never woken holds the test up until the watchdog ends it.
TEST(Lock, LetsOneThreadInAtATimeAndWakesEveryWaiter)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    constexpr int kRoundsBetweenPauses = 64;
    const CWatchdog watchdog(std::chrono::seconds(60), "Threads taking turns at one lock");

    CLock lock;
    long counter = 0; // not atomic: only the lock keeps the threads apart
    std::atomic<int> inside = 0;
    std::atomic<bool> met = false;
    {
        std::array<std::jthread, kThreads> threads;
        for (std::jthread& thread : threads) {
            thread = std::jthread([&] {
                for (int round = 0; round < kRounds; ++round) {
                    const std::lock_guard held(lock);
                    if (++inside != 1)
                        met = true;
                    ++counter;
                    if (round % kRoundsBetweenPauses == 0)
                        Sleep(0);
                    --inside;
                }
            });
        }
    }
    EXPECT_FALSE(met) << "two threads held the lock at once";
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

} // namespace
