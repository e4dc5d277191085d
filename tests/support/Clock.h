// The monotonic clock in milliseconds, for the bounded waits of tests and the timings of benchmarks.
#pragma once

#include <time.h>

namespace kivo::test {

inline double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace kivo::test
