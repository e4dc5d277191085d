// What the start-time benchmarks share: the clock, a program started to be timed, and the figures.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kivo::bench {

// CLOCK_MONOTONIC in milliseconds.
double NowMs();

// Starts argv[0] directly with exactly `environment`, standard input from `input` (/dev/null when
// empty) and its output to /dev/null; `startMs` gets the time just before the start. -1 on failure.
pid_t StartTimed(std::vector<std::string> argv, std::vector<std::string> environment, const std::string& input, double& startMs);

double Median(std::vector<double> values);
double Minimum(const std::vector<double>& values);

} // namespace kivo::bench
