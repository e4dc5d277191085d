// The monotonic clock in milliseconds, for the bounded waits of tests and the timings of benchmarks.
#pragma once

#include <time.h>
#include <unistd.h>

namespace kivo::test {

inline double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Asks `done` every stepMs until it holds or timeoutMs have passed; whether it held at last.
template <typename Done>
bool WaitUntil(Done done, int timeoutMs = 5000, int stepMs = 10)
{
    double deadline = NowMs() + timeoutMs;
    while (!done()) {
        if (NowMs() >= deadline) {
            return done();
        }
        usleep(static_cast<useconds_t>(stepMs) * 1000);
    }
    return true;
}

} // namespace kivo::test
