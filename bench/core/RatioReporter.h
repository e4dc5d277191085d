// Prints the usual console report and keeps each benchmark's times, to set pairs side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kivo::bench {

// One piece of work measured twice: on the system's type and on the standard library's.
struct Pairing {
    std::string work;
    std::string ours;
    std::string reference;
    // The largest acceptable ratio of our time to the reference's; 0 for none.
    double target;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override;

    // The median time in nanoseconds per iteration over the repetitions, or a negative value.
    double MedianNanoseconds(const std::string& name) const;

    // Prints one line per pairing and how many targets were met; a pairing not run meets none.
    void PrintRatios(const std::vector<Pairing>& pairings) const;

private:
    std::map<std::string, std::vector<double>> times_;
};

} // namespace kivo::bench
