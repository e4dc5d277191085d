// What the start-time benchmarks add to the support of the tests: the clock, and the figures of a
// series of timed runs.
#pragma once

#include <vector>

#include "tests/support/Clock.h"

namespace kivo::bench {

using kivo::test::NowMs;

double Median(std::vector<double> values);
double Minimum(const std::vector<double>& values);
// The machine's load average over the last minute, or -1 when it cannot be read: ratios taken on a
// loaded machine flatter, as both sides slow.
double LoadAverage();

} // namespace kivo::bench
