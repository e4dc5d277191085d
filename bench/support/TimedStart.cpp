// What the start-time benchmarks share: the clock, a program started to be timed, and the figures.
#include "bench/support/TimedStart.h"

#include <fcntl.h>
#include <spawn.h>
#include <time.h>

#include <algorithm>

namespace kivo::bench {

// CLOCK_MONOTONIC does not jump when the wall clock is set, so two readings can be subtracted. 2 s
// and 500000 ns give 2000.5.
double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Both lists are taken by value because posix_spawn wants writable char pointers; the copies own
// that text until the call returns.
pid_t StartTimed(std::vector<std::string> argv, std::vector<std::string> environment, const std::string& input, double& startMs)
{
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    // The null ends the list; posix_spawn gets no count.
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Read after the lists and file actions are ready, so that their cost stays out of the
    // measured time.
    startMs = NowMs();
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
}

// Sorts its own copy, so the caller's order stays. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5; no values
// give 0.
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Minimum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

} // namespace kivo::bench
