// The monotonic clock in milliseconds, for the bounded waits of tests.
#pragma once

#include <time.h>

namespace kivo::test {

inline long long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace kivo::test
