// What the screen-reader bridge costs a start: the launcher on the headless display with 10 programs,
// without a session bus (the reference), on a session bus whose org.a11y.Status says no, and on one
// that says yes. Each once to its first frame and exit (the bridge never looks: no wait came), and
// once through one wait of the event script (it looks, and with yes it registers).
// Runs itself again inside dbus-run-session for a private session bus.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/Timing.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"

namespace {

using kivo::bench::Median;
using kivo::bench::NowMs;
using kivo::test::ChildOutcome;
using kivo::test::ChildProcess;
using kivo::test::KivoRoot;

constexpr int kRuns = 21;

// The times and the largest peak of a series of runs.
struct Series {
    std::vector<double> times;
    long peakKib = 0;
    bool ok = true;
};

// A run counts only when it ends with status 0 and says nothing: a launcher that finds another copy
// running says so and ends at once, which is no start at all.
void RunOnce(const std::vector<std::string>& environment, Series& series)
{
    ChildProcess program({KIVO_LAUNCHER_PATH}, environment);
    ChildOutcome outcome = program.Wait(60000);
    series.times.push_back(NowMs() - program.startMs());
    series.peakKib = std::max(series.peakKib, outcome.peakKiB);
    series.ok = series.ok && outcome.exitStatus == 0 && outcome.output.empty() && outcome.errors.empty();
}

// Sets both org.a11y.Status switches on the session bus.
bool SetAssistiveTechnology(bool on)
{
    for (const char* name : {"IsEnabled", "ScreenReaderEnabled"}) {
        std::string command = std::string("dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
                                          "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:") +
            name + " variant:boolean:" + (on ? "true" : "false") + " >/dev/null";
        if (std::system(command.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Environment(const KivoRoot& root, const std::string& script, bool withBus)
{
    std::vector<std::string> extra = {"KIVO_DISPLAY=headless", "KIVO_SCREEN=800x600", "KIVO_EVENTS=" + script,
        "DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"};
    if (!withBus) {
        extra.push_back("DBUS_SESSION_BUS_ADDRESS");
        extra.push_back("XDG_RUNTIME_DIR");
    }
    return root.Environment(extra);
}

int MeasureAll()
{
    KivoRoot root;
    root.AddEmptyPrograms(10);
    std::string oneWait = root.dir().WriteFile("one-wait.txt", "wait 1\n");
    struct Script {
        const char* name;
        std::string path;
    };
    const Script scripts[] = {{"to the first frame", "/dev/null"}, {"through one wait", oneWait}};

    std::printf("%-20s %-36s %9s %7s %9s %7s\n", "run", "session", "ms", "ratio", "peak KiB", "ratio");
    const char* sessions[] = {"no session bus (reference)", "bus, assistive technology off", "bus, assistive technology on"};
    bool ok = true;
    for (const Script& script : scripts) {
        // The three take turns, so that a machine whose load changes weighs on each alike.
        Series series[3];
        for (int run = 0; run < kRuns; ++run) {
            for (int session = 0; session < 3; ++session) {
                if (session > 0 && !SetAssistiveTechnology(session == 2)) {
                    std::printf("cannot set org.a11y.Status: at-spi2-core missing?\n");
                    return 1;
                }
                RunOnce(Environment(root, script.path, session > 0), series[session]);
            }
        }
        double reference = Median(series[0].times);
        for (int session = 0; session < 3; ++session) {
            double milliseconds = Median(series[session].times);
            std::printf("%-20s %-36s %9.2f %6.2fx %9ld %6.2fx\n", script.name, sessions[session], milliseconds,
                milliseconds / reference, series[session].peakKib,
                static_cast<double>(series[session].peakKib) / static_cast<double>(series[0].peakKib));
            ok = ok && series[session].ok;
        }
    }
    std::printf("medians of %d runs; \"to the first frame\" must stay at 1.00x: the bridge looks only once the\n"
                "program waits, after its window is up\n",
        kRuns);
    if (!ok) {
        std::printf("warning: some runs did not end with status 0\n");
    }
    return ok ? 0 : 1;
}

} // namespace

// Usage: bench_accessibility
int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--inside") {
        return MeasureAll();
    }
    if (access("/usr/bin/dbus-run-session", X_OK) != 0 || access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0) {
        std::printf("bench_accessibility: needs dbus-run-session and at-spi2-core; skipped\n");
        return 0;
    }
    std::fflush(stdout);
    execl("/usr/bin/dbus-run-session", "dbus-run-session", "--", argv[0], "--inside", static_cast<char*>(nullptr));
    std::perror("dbus-run-session");
    return 1;
}
