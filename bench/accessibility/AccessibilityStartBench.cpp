// What the screen-reader bridge costs a start: the launcher on the headless display with 10 programs,
// without a session bus (the reference), on a session bus whose org.a11y.Status says no, and on one
// that says yes. Each once to its first frame and exit (the bridge never looks: no wait came), and
// once through one wait of the event script (it looks, and with yes it registers).
// Then what a key costs: 100 presses of Tab with no bus, with assistive technology on and no screen
// reader listening for keys, and with one that listens (pyatspi, letting every key through).
// Runs itself again inside dbus-run-session for a private session bus.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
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

// A screen reader that listens for every key and keeps none, as Orca does with the keys it has no
// command for.
constexpr const char* kListener = R"(
import pyatspi, time
from gi.repository import GLib
pyatspi.Registry.registerKeystrokeListener(lambda event: False,
    kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT), mask=pyatspi.allModifiers(),
    synchronous=True, preemptive=True)
context = GLib.MainContext.default()
while True:
    if not context.iteration(False):
        time.sleep(0.001)
)";

constexpr int kKeys = 100;

bool MeasureKeys(const KivoRoot& root)
{
    // The wait lets the bridge register and hear who listens first.
    std::string keys = "wait 100\n";
    for (int i = 0; i < kKeys; ++i) {
        keys += "key Tab\n";
    }
    std::string script = root.dir().WriteFile("keys.txt", keys);
    const char* sessions[] = {
        "no session bus (reference)", "on, no reader listens for keys", "on, a reader listens for keys"};
    if (!SetAssistiveTechnology(true)) {
        return false;
    }
    Series series[3];
    for (int session = 0; session < 3; ++session) {
        std::unique_ptr<ChildProcess> listener;
        if (session == 2) {
            listener = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/python3", "-c", kListener},
                std::vector<std::string>{});
            // Registered with the registry by then.
            usleep(1500000);
        }
        for (int run = 0; run < kRuns; ++run) {
            RunOnce(Environment(root, script, session > 0), series[session]);
        }
        if (listener != nullptr) {
            listener->Signal(SIGKILL);
            listener->Wait();
        }
    }
    std::printf("\n%d key presses, assistive technology\n%-36s %9s %7s %12s\n", kKeys, "", "ms", "ratio", "ms a key");
    double reference = Median(series[0].times);
    bool ok = true;
    for (int session = 0; session < 3; ++session) {
        double milliseconds = Median(series[session].times);
        std::printf("%-36s %9.2f %6.2fx %12.3f\n", sessions[session], milliseconds, milliseconds / reference,
            (milliseconds - reference) / kKeys);
        ok = ok && series[session].ok;
    }
    std::printf("medians of %d runs; a key is offered to the registry (one round trip, pressed and let go, each\n"
                "bounded by 250 ms) only while a reader listens for keys, and without one costs nothing\n",
        kRuns);
    return ok;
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
    ok = MeasureKeys(root) && ok;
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
