// Prints the usual console report and keeps each benchmark's times, to set pairs side by side.
#include "bench/core/RatioReporter.h"

#include <algorithm>
#include <cstdio>

namespace kivo::bench {
namespace {

// A time per iteration in the unit that reads best.
std::string Readable(double nanoseconds)
{
    // The unit is chosen before rounding, so 999,999 ns is printed as 1000.00 us and 1,000,000 ns
    // as 1.00 ms.
    char text[32];
    if (nanoseconds >= 1e6) {
        snprintf(text, sizeof text, "%.2f ms", nanoseconds / 1e6);
    } else if (nanoseconds >= 1e3) {
        snprintf(text, sizeof text, "%.2f us", nanoseconds / 1e3);
    } else {
        snprintf(text, sizeof text, "%.2f ns", nanoseconds);
    }
    return text;
}

} // namespace

// With repetitions the library also reports aggregates such as mean and deviation. Only plain
// iteration runs without an error are kept, or those summaries would be mixed into the median. The
// base call does the console printing.
void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
            // The adjusted time is per iteration but scaled to the run's display unit, so the
            // multiplier is divided out: 2.5 in milliseconds becomes 0.0025 s, stored as 2,500,000
            // ns.
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            times_[run.run_name.function_name].push_back(seconds * 1e9);
        }
    }
    ConsoleReporter::ReportRuns(reports);
}

double RatioReporter::MedianNanoseconds(const std::string& name) const
{
    auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) {
        return -1;
    }
    // Sorts a copy, as the method is const and the stored times keep their run order. An even
    // count averages the middle two: 1, 2, 4 and 9 give 3.
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

void RatioReporter::PrintRatios(const std::vector<Pairing>& pairings) const
{
    int targeted = 0;
    int met = 0;
    printf("\n%-36s %12s %12s %7s  %s\n", "work (median of repetitions)", "ours", "std", "ratio", "target");
    for (const Pairing& pairing : pairings) {
        double ours = MedianNanoseconds(pairing.ours);
        double reference = MedianNanoseconds(pairing.reference);
        // Counted before the check for missing times, so a pairing that did not run still raises
        // the total. The check also keeps a zero reference out of the division.
        targeted += pairing.target > 0 ? 1 : 0;
        if (ours < 0 || reference <= 0) {
            printf("%-36s not run\n", pairing.work.c_str());
            continue;
        }
        double ratio = ours / reference;
        std::string verdict = "-";
        if (pairing.target > 0) {
            // The unrounded ratio is compared, so 1.2504 against 1.25 is missed although the table
            // shows 1.250.
            bool reached = ratio <= pairing.target;
            met += reached ? 1 : 0;
            char text[32];
            snprintf(text, sizeof text, "<= %.2f %s", pairing.target, reached ? "met" : "MISSED");
            verdict = text;
        }
        printf("%-36s %12s %12s %7.3f  %s\n", pairing.work.c_str(), Readable(ours).c_str(), Readable(reference).c_str(),
               ratio, verdict.c_str());
    }
    printf("ratio = ours / std: below 1 is faster than the standard library\ntargets met: %d of %d\n", met,
           targeted);
}

} // namespace kivo::bench
