// What the start-time benchmarks add to the support of the tests: the clock, and the figures of a
// series of timed runs.
#pragma once

#include <vector>

#include "tests/support/Clock.h"

namespace kivo::bench {

using kivo::test::NowMs;

double Median(std::vector<double> values);
double Minimum(const std::vector<double>& values);

} // namespace kivo::bench
