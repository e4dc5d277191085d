// The single-instance guard's snapshot scan against a shell-script guard's `pgrep -x LAUNCHER.EX2`.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/KivoAPI.h"
#include "startup/SingleInstanceGuard.h"
#include "tests/support/ChildProcess.h"

namespace kivo {
namespace {

// The scan runs inside this process, and its result is handed to DoNotOptimize so that the call
// cannot be dropped as unused.
void GuardScan(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnotherLauncherRuns());
    }
}

// What a script guard pays: a whole pgrep process, started and waited for, its output discarded.
void PgrepStart(benchmark::State& state)
{
    for (auto _ : state) {
        test::ChildProcess pgrep({"pgrep", "-x", "LAUNCHER.EX2"}, {}, {test::ChildOutput::Discarded, "", ""});
        if (!pgrep.started()) {
            // SkipWithError only marks the run, so the break is needed to leave the loop.
            // MeanCollector then ignores the run, and main reports that the comparison cannot be
            // made.
            state.SkipWithError("cannot start pgrep");
            break;
        }
        pgrep.Wait();
    }
}

// Wall time is used because the work of a child process does not show in this process's own CPU
// time. Both benchmarks use the same clock, so their means can be divided.
BENCHMARK(GuardScan)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(PgrepStart)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's mean real time per iteration, in microseconds, as the console shows it.
class MeanCollector : public benchmark::ConsoleReporter {
public:
    // Colour is left out when the output goes to a file or a pipe, which keeps escape codes out of
    // it.
    MeanCollector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                // The accumulated time covers all iterations of the run: 2 s over 4,000 iterations
                // is stored as 500 us.
                double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
                meansUs_[run.run_name.function_name] = seconds * 1e6;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::map<std::string, double>& meansUs() const { return meansUs_; }

private:
    std::map<std::string, double> meansUs_;
};

size_t ProcessCount()
{
    // The dump is set up once, then read record by record into the same variable until a call
    // returns something other than 0.
    syscall_set_ps_dump();
    size_t count = 0;
    ProcessRecord record;
    while (syscall_read_ps_dump(&record) == 0) {
        ++count;
    }
    return count;
}

} // namespace
} // namespace kivo

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    kivo::MeanCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const std::map<std::string, double>& means = collector.meansUs();
    auto scan = means.find("GuardScan");
    auto pgrep = means.find("PgrepStart");
    // A failed start of pgrep or a filter on the command line can leave either mean out, and no
    // ratio exists then.
    if (scan == means.end() || pgrep == means.end()) {
        printf("\nboth the guard scan and pgrep must run to compare them\n");
        return 1;
    }
    double ratio = scan->second / pgrep->second;
    printf("\n%-28s %12s\n", "measure", "value");
    // Counted after the benchmarks have finished, so it describes the machine at printing time.
    printf("%-28s %12zu\n", "processes in the snapshot", kivo::ProcessCount());
    printf("%-28s %12.1f\n", "guard scan, mean us", scan->second);
    printf("%-28s %12.1f\n", "pgrep -x start, mean us", pgrep->second);
    printf("%-28s %12.3f\n", "ratio scan / pgrep", ratio);
    // A scan of 300 us against 2,000 us for pgrep gives 0.150, which meets the target. A missed
    // target is only printed, and the exit status stays 0.
    printf("target scan <= 0.25 x pgrep: %s\n", ratio <= 0.25 ? "met" : "NOT met");
    return 0;
}
