// What the screen-reader bridge costs a start: the launcher on the headless display with 10 programs,
// without a session bus (the reference), on a session bus whose org.a11y.Status says no, and on one
// that says yes. Each once to its first frame and exit (the bridge never looks: no wait came), and
// once through one wait of the event script (it looks, and with yes it registers).
// Runs itself again inside dbus-run-session for a private session bus.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/TimedStart.h"

extern char** environ;

namespace {

using kivo::bench::Median;
using kivo::bench::NowMs;
using kivo::bench::StartTimed;

constexpr int kRuns = 21;

struct Figures {
    double milliseconds = 0;
    long peakKib = 0;
    bool ok = true;
};

Figures Measure(const std::vector<std::string>& environment)
{
    std::vector<double> times;
    Figures figures;
    for (int i = 0; i < kRuns; ++i) {
        double start = 0;
        pid_t child = StartTimed({KIVO_LAUNCHER_PATH}, environment, "", start);
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child) {
            figures.ok = false;
            continue;
        }
        times.push_back(NowMs() - start);
        figures.peakKib = std::max(figures.peakKib, usage.ru_maxrss);
        figures.ok = figures.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    figures.milliseconds = times.empty() ? 0 : Median(times);
    return figures;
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

std::vector<std::string> Environment(const std::string& root, const std::string& script, bool withBus)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        bool bus = text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || text.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            text.rfind("AT_SPI_BUS_ADDRESS=", 0) == 0;
        if (text.rfind("KIVO_", 0) != 0 && text.rfind("DISPLAY=", 0) != 0 && (withBus || !bus)) {
            environment.push_back(text);
        }
    }
    environment.push_back("KIVO_ROOT=" + root);
    environment.push_back("KIVO_DISPLAY=headless");
    environment.push_back("KIVO_SCREEN=800x600");
    environment.push_back("KIVO_EVENTS=" + script);
    return environment;
}

int Inside(const std::string& base)
{
    std::string root = base + "/root";
    std::filesystem::create_directories(root + "/APPS/KIVOFRMS");
    for (int i = 0; i < 10; ++i) {
        std::ofstream(root + "/APPS/KIVOFRMS/P" + std::to_string(i) + ".EX2");
    }
    std::string oneWait = base + "/one-wait.txt";
    std::ofstream(oneWait) << "wait 1\n";
    struct Script {
        const char* name;
        std::string path;
    };
    const Script scripts[] = {{"to the first frame", "/dev/null"}, {"through one wait", oneWait}};

    std::printf("%-20s %-36s %9s %7s %9s %7s\n", "run", "session", "ms", "ratio", "peak KiB", "ratio");
    bool ok = true;
    for (const Script& script : scripts) {
        Figures reference = Measure(Environment(root, script.path, false));
        std::printf("%-20s %-36s %9.2f %7s %9ld %7s\n", script.name, "no session bus (reference)", reference.milliseconds,
            "1.00x", reference.peakKib, "1.00x");
        for (bool on : {false, true}) {
            if (!SetAssistiveTechnology(on)) {
                std::printf("cannot set org.a11y.Status: at-spi2-core missing?\n");
                return 1;
            }
            Figures figures = Measure(Environment(root, script.path, true));
            std::printf("%-20s %-36s %9.2f %6.2fx %9ld %6.2fx\n", script.name,
                on ? "bus, assistive technology on" : "bus, assistive technology off", figures.milliseconds,
                figures.milliseconds / reference.milliseconds, figures.peakKib,
                static_cast<double>(figures.peakKib) / static_cast<double>(reference.peakKib));
            ok = ok && figures.ok;
        }
        ok = ok && reference.ok;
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
        char pattern[] = "/tmp/kivo-accessibility-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        int status = Inside(pattern);
        std::filesystem::remove_all(pattern);
        return status;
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
