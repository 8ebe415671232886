// Ends the test program as a failure when a test has not got past a point in time: a call that waits for itself
// would otherwise hold up the whole run of the tests for good.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

class CWatchdog {
public:
    // Until it is destroyed, `what` has `limit` to end.
    CWatchdog(std::chrono::seconds limit, std::string what)
        : m_what(std::move(what)), m_thread([this, limit](const std::stop_token& ended) {
              std::unique_lock lock(m_mutex);
              m_wake.wait_for(lock, ended, limit, [] { return false; });
              if (ended.stop_requested())
                  return;
              std::fprintf(stderr, "%s has not ended within %lld s: the program is ended\n", m_what.c_str(),
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              TerminateProcess(GetCurrentProcess(), 3);
          })
    {
    }

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread; // last, for it uses the others; its end is the sign that all has ended in time
};
