// Time from exec to the first frame the compositor receives (a surface committed with a buffer), on
// a private headless sway: the launcher with 10 programs against tofi and fuzzel given the same
// names and against the least layer-shell client, all in the same run, as medians and ratios, with
// the load average the run ended at.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/Timing.h"
#include "bench/wayland/FrameProxy.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/SwayCompositor.h"

namespace kivo::bench {
namespace {

using kivo::test::ChildOutput;
using kivo::test::ChildProcess;

constexpr int kEntries = 10;

struct Contender {
    std::string label;
    std::vector<std::string> argv;
    // Changes to this process's environment.
    std::vector<std::string> environment;
    // Standard input; /dev/null when empty.
    std::string input;
    std::vector<double> times;
    int failures = 0;
};

// One start: the milliseconds from just before the spawn to the first frame, or a negative value. The
// program lives `lingerMs` past its frame, as one that is used does, so that what it keeps for the
// next start (the launcher's glyphs) is written.
double RunOnce(FrameProxy& proxy, Contender& contender, double lingerMs = 0)
{
    ChildProcess program(contender.argv, contender.environment, {ChildOutput::Discarded, "", contender.input});
    if (!program.started()) {
        return -1;
    }
    double frame = proxy.WaitForFirstFrame(program.startMs() + 10000);
    if (frame >= 0 && lingerMs > 0) {
        proxy.Drain(NowMs() + lingerMs);
    }
    program.Signal(SIGKILL);
    program.Wait(3000);
    proxy.Drain(NowMs() + 2000);
    return frame < 0 ? -1 : frame - program.startMs();
}

std::string Value(const std::vector<std::string>& environment, const std::string& name)
{
    for (const std::string& entry : environment) {
        if (entry.rfind(name + "=", 0) == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    return "";
}

} // namespace
} // namespace kivo::bench

// Usage: bench_wayland_frame [runs]
int main(int argc, char** argv)
{
    using namespace kivo::bench;
    using kivo::test::FindProgram;
    using kivo::test::SwayCompositor;
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::string missing = SwayCompositor::Missing();
    if (!missing.empty()) {
        std::printf("%s: nothing measured\n", missing.c_str());
        return 0;
    }
    SwayCompositor sway;
    if (!sway.Start()) {
        std::printf("cannot start sway: %s\n", sway.Error().c_str());
        return 1;
    }
    kivo::test::TempDir runtime;
    const std::string& folder = runtime.path();
    std::vector<std::string> swayEnvironment = sway.Environment();
    std::string compositorSocket = Value(swayEnvironment, "XDG_RUNTIME_DIR") + "/" + Value(swayEnvironment, "WAYLAND_DISPLAY");
    // The clients reach sway only through the relay, in a runtime folder of their own.
    FrameProxy proxy(folder + "/wayland-relay", compositorSocket);
    if (!proxy.Listening()) {
        std::printf("cannot listen at %s/wayland-relay\n", folder.c_str());
        return 1;
    }
    kivo::test::KivoRoot root;
    std::string names = folder + "/names.txt";
    root.AddEmptyPrograms(kEntries, names);
    std::vector<std::string> client = {"XDG_RUNTIME_DIR=" + folder, "WAYLAND_DISPLAY=wayland-relay",
                                       "XDG_CONFIG_HOME=" + folder, "HOME=" + folder, "DISPLAY"};
    std::vector<std::string> launcherEnvironment = root.Environment(client);

    std::vector<Contender> contenders;
    contenders.push_back({"launcher", {KIVO_LAUNCHER_PATH}, launcherEnvironment, "", {}, 0});
    contenders.push_back({"bare layer", {KIVO_BARE_LAYER_PATH}, client, "", {}, 0});
    for (const char* program : {"tofi", "fuzzel"}) {
        std::string path = FindProgram(program);
        if (!path.empty()) {
            std::vector<std::string> arguments = {path};
            if (std::string(program) == "fuzzel") {
                arguments.push_back("--dmenu");
            }
            contenders.push_back({program, arguments, client, names, {}, 0});
        }
    }

    // One start each to warm the page cache and let each keep what it keeps between starts, then the
    // runs in turn, so drift hits all alike.
    for (Contender& contender : contenders) {
        RunOnce(proxy, contender, 500);
    }
    for (int run = 0; run < runs; ++run) {
        for (Contender& contender : contenders) {
            double took = RunOnce(proxy, contender);
            if (took < 0) {
                ++contender.failures;
            } else {
                contender.times.push_back(took);
            }
        }
    }
    std::printf("Time from exec to the first frame on headless sway, %d entries, %d runs each\n\n", kEntries, runs);
    std::printf("%-10s %11s %9s %9s\n", "program", "median ms", "min ms", "failures");
    for (const Contender& contender : contenders) {
        std::printf("%-10s %11.2f %9.2f %9d\n", contender.label.c_str(), Median(contender.times), Minimum(contender.times),
                    contender.failures);
    }
    const Contender& launcher = contenders.front();
    bool allHold = launcher.failures == 0;
    std::printf("\n%-22s %7s %8s\n", "ratio of medians", "value", "target");
    for (const char* other : {"tofi", "fuzzel", "bare layer"}) {
        auto found = std::find_if(contenders.begin(), contenders.end(), [&](const Contender& c) { return c.label == other; });
        if (found == contenders.end() || found->times.empty()) {
            std::printf("launcher / %-11s not measured (not found or never drew)\n", other);
            continue;
        }
        double ratio = Median(launcher.times) / Median(found->times);
        double target = std::string(other) == "tofi" ? 0.5 : std::string(other) == "bare layer" ? 1.6 : 0;
        if (target > 0) {
            bool holds = ratio <= target;
            allHold = allHold && holds;
            std::printf("launcher / %-11s %7.2f   <= %.1f %s\n", other, ratio, target, holds ? "holds" : "FAILS");
        } else {
            std::printf("launcher / %-11s %7.2f\n", other, ratio);
        }
    }
    std::printf("load average at the end: %.2f (ratios from a machine loaded past 4 flatter)\n", LoadAverage());
    std::printf("\n%s\n", allHold ? "All targets hold." : "Some targets FAIL.");
    return 0;
}
