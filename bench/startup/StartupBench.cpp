// Start to first frame and exit on the headless display, against `ls -f` of the same folder, with
// peak memory and the cost per program: the price of a large catalogue, and proof that pixel memory
// follows the screen alone. Beside the times, the user-space instructions that valgrind's callgrind
// counts, which the other work on the machine does not change. Other launcher builds given as
// arguments are measured the same way, and so is what a click costs with 10 and with 100,000 buttons.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ProgramStructures.h"
#include "bench/support/Timing.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"

namespace {

using kivo::bench::FixedBytesPerProgram;
using kivo::bench::NowMs;
using kivo::test::ChildOutput;
using kivo::test::ChildProcess;
using kivo::test::KivoRoot;

struct Sample {
    double milliseconds = 0;
    long peakKib = 0;
    bool ok = false;
};

// Runs the program and returns its wall time and peak resident size. A run counts only when it ends
// with status 0 and, where its output is captured, prints nothing: a launcher that finds another copy
// running says so and ends at once, which is no start at all.
Sample RunOnce(const std::vector<std::string>& argv, const std::vector<std::string>& environment, ChildOutput output)
{
    Sample sample;
    ChildProcess program(argv, environment, {output, "", ""});
    if (!program.started()) {
        return sample;
    }
    kivo::test::ChildOutcome outcome = program.Wait(60000);
    sample.milliseconds = NowMs() - program.startMs();
    sample.peakKib = outcome.peakKiB;
    sample.ok = outcome.exitStatus == 0 && outcome.output.empty() && outcome.errors.empty();
    return sample;
}

// Runs of one program: the median time and the largest peak of them.
struct Series {
    std::vector<double> times;
    long peakKib = 0;
    bool ok = true;

    void Add(const Sample& one)
    {
        ok = ok && one.ok;
        times.push_back(one.milliseconds);
        peakKib = std::max(peakKib, one.peakKib);
    }

    Sample Result() const
    {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        return Sample{sorted.empty() ? 0 : sorted[sorted.size() / 2], peakKib, ok};
    }
};

// With an empty event script the first frame is drawn, then the loop ends.
std::vector<std::string> LauncherEnvironment(const KivoRoot& root, const char* screen,
                                             const std::string& events = "/dev/null")
{
    return root.Environment({"KIVO_DISPLAY=headless", std::string("KIVO_SCREEN=") + screen, "KIVO_EVENTS=" + events, "DISPLAY"});
}

// The user-space instructions of one start under callgrind, or -1 when valgrind is missing or the
// start did not end silent with status 0.
long long Instructions(const std::string& launcher, const std::vector<std::string>& environment)
{
    // A program started by a click is forked first: only the launcher's own count is wanted.
    ChildProcess counted({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--child-silent-after-fork=yes",
                          launcher},
                         environment, {ChildOutput::Captured, "", ""});
    if (!counted.started()) {
        return -1;
    }
    kivo::test::ChildOutcome outcome = counted.Wait(600000);
    const std::string mark = "Collected : ";
    size_t at = outcome.errors.find(mark);
    if (outcome.exitStatus != 0 || !outcome.output.empty() || at == std::string::npos) {
        return -1;
    }
    return std::atoll(outcome.errors.c_str() + at + mark.size());
}

// The whole start without a program, and what each program adds between 1,000 and 100,000.
void PrintInstructions(const std::string& launcher, const KivoRoot& none, const KivoRoot& thousand,
                       const KivoRoot& hundredThousand)
{
    long long empty = Instructions(launcher, LauncherEnvironment(none, "800x600"));
    long long small = Instructions(launcher, LauncherEnvironment(thousand, "800x600"));
    long long large = Instructions(launcher, LauncherEnvironment(hundredThousand, "800x600"));
    if (empty < 0 || small < 0 || large < 0) {
        std::printf("instructions: not counted (valgrind missing, or a start did not end silent)\n");
        return;
    }
    std::printf("instructions (callgrind, user space): the start with no program %lld (target at most 1,300,000);\n"
                "  per program between 1,000 and 100,000: %.0f (target at most 1,050)\n",
                empty, static_cast<double>(large - small) / 99000.0);
}

// The press and release of the second button, in screen coordinates: the window stands at the top-right
// corner of the 800x600 screen, 132 wide with its border of 2 and its title bar of 20.
constexpr const char* kClickOnSecondButton = "clickat 734 52\n";

// The instructions a click adds to a start: the script's press and release, the repaints they ask
// for, and the start of the program, which marks the root so that a click that missed is told.
long long ClickCost(const std::string& launcher, const KivoRoot& root)
{
    std::string script = root.path() + "/click.txt";
    std::ofstream(script) << kClickOnSecondButton;
    root.AddProgram("P0000001.EX2", "#!/bin/sh\n: > \"${0%/APPS/*}/clicked\"\n");
    std::string marker = root.path() + "/clicked";
    std::remove(marker.c_str());
    long long without = Instructions(launcher, LauncherEnvironment(root, "800x600"));
    long long with = Instructions(launcher, LauncherEnvironment(root, "800x600", script));
    bool started = false;
    for (int wait = 0; wait < 300 && !started; ++wait) {
        started = access(marker.c_str(), F_OK) == 0;
        if (!started) {
            usleep(10000);
        }
    }
    return without < 0 || with < 0 || !started ? -1 : with - without;
}

void PrintClick(const std::string& launcher, const KivoRoot& ten, const KivoRoot& hundredThousand)
{
    long long small = ClickCost(launcher, ten);
    long long large = ClickCost(launcher, hundredThousand);
    if (small <= 0 || large <= 0) {
        std::printf("a click: not counted (valgrind missing, a start not silent, or the click started nothing)\n");
        return;
    }
    std::printf("a click on the second button, to its program's start (callgrind): %lld instructions with 10\n"
                "  buttons, %lld with 100,000: %.2fx (target at most 1.2x)\n",
                small, large, static_cast<double>(large) / static_cast<double>(small));
}

struct Row {
    int programs = 0;
    Sample small;
    Sample list;
    long pixelsKib = 0;
};

// What each program past the first ten costs, in time and in peak memory.
void PrintPerProgram(const Row& row, const Row& first)
{
    double extra = row.programs - first.programs;
    double nanoseconds = (row.small.milliseconds - first.small.milliseconds) * 1e6 / extra;
    double bytes = static_cast<double>(row.small.peakKib - first.small.peakKib) * 1024.0 / extra;
    std::printf(" %11.0f %11.0f", nanoseconds, bytes);
}

} // namespace

// Usage: bench_startup [other launcher builds to compare...]
int main(int argc, char** argv)
{
    std::vector<std::string> launchers = {KIVO_LAUNCHER_PATH};
    launchers.insert(launchers.end(), argv + 1, argv + argc);
    const int sizes[] = {10, 1000, 10000, 100000};
    KivoRoot none;
    const char* smallScreen = "800x600";
    const char* largeScreen = "1600x1200";
    std::vector<std::unique_ptr<KivoRoot>> roots;
    for (int programs : sizes) {
        roots.push_back(std::make_unique<KivoRoot>());
        roots.back()->AddEmptyPrograms(programs);
    }

    // Every launcher's starts and those of ls take turns, so that the load of the machine, which
    // drifts, falls on all alike.
    std::vector<std::vector<Row>> rows(launchers.size());
    bool allOk = true;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        int runs = sizes[i] >= 100000 ? 7 : 21;
        std::vector<Series> small(launchers.size());
        std::vector<Series> large(launchers.size());
        Series list;
        for (int run = 0; run < runs; ++run) {
            for (size_t l = 0; l < launchers.size(); ++l) {
                std::vector<std::string> program = {launchers[l]};
                small[l].Add(RunOnce(program, LauncherEnvironment(*roots[i], smallScreen), ChildOutput::Captured));
                if (run < 3) {
                    large[l].Add(RunOnce(program, LauncherEnvironment(*roots[i], largeScreen), ChildOutput::Captured));
                }
            }
            // What ls lists goes to /dev/null, as a pipe would cost it more than the launcher.
            list.Add(RunOnce({"ls", "-f", roots[i]->apps()}, {"LC_ALL=C"}, ChildOutput::Discarded));
        }
        for (size_t l = 0; l < launchers.size(); ++l) {
            Row row;
            row.programs = sizes[i];
            row.small = small[l].Result();
            row.list = list.Result();
            allOk = allOk && row.small.ok && large[l].ok && row.list.ok;
            // What a four times larger screen costs: the pixels, whatever the folder holds.
            row.pixelsKib = large[l].Result().peakKib - row.small.peakKib;
            rows[l].push_back(row);
        }
    }

    for (size_t l = 0; l < launchers.size(); ++l) {
        std::printf("%s: start to first frame and exit, headless, median of the runs; ls -f of the same folder.\n",
                    launchers[l].c_str());
        std::printf("%9s %11s %11s %7s %10s %11s %11s %11s\n", "programs", "launcher ms", "ls -f ms", "ratio",
                    "peak KiB", "pixels KiB", "ns/program", "B/program");
        for (const Row& row : rows[l]) {
            std::printf("%9d %11.2f %11.2f %7.2f %10ld %11ld", row.programs, row.small.milliseconds,
                        row.list.milliseconds, row.small.milliseconds / row.list.milliseconds, row.small.peakKib,
                        row.pixelsKib);
            if (&row != &rows[l].front()) {
                PrintPerProgram(row, rows[l].front());
            }
            std::printf("\n");
        }
        const Row& largest = rows[l].back();
        double bytesPerEntry = static_cast<double>(largest.small.peakKib - rows[l].front().small.peakKib) * 1024.0 /
                               (largest.programs - rows[l].front().programs);
        std::printf("memory per catalogue entry: %.0f bytes (target at most 780); the structures a program keeps\n"
                    "  come to %zu of them\n",
                    bytesPerEntry, FixedBytesPerProgram());
        std::printf("at 100,000 programs: %.2fx ls -f (target at most 1.5x)\n",
                    largest.small.milliseconds / largest.list.milliseconds);
        PrintInstructions(launchers[l], none, *roots[1], *roots[3]);
        PrintClick(launchers[l], *roots[0], *roots[3]);
        std::printf("\n");
    }
    std::printf("per program: time and peak memory past those of 10 programs\n");
    std::printf("pixels column: extra peak for a 1600x1200 screen over 800x600; the same for every folder size\n");
    std::printf("load average at the end: %.2f (times from a machine loaded past 4 mean little)\n", kivo::bench::LoadAverage());
    if (!allOk) {
        std::printf("warning: some runs did not end with status 0 and silent (another LAUNCHER.EX2 running?); "
                    "their figures mean nothing\n");
    }
    return allOk ? 0 : 1;
}
