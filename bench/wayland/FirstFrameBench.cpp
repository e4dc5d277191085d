// Time from exec to the first frame the compositor receives (a surface committed with a buffer), on
// a private headless sway: the launcher with 10 programs against tofi and fuzzel given the same
// names, all in the same run, as medians and ratios.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/TimedStart.h"
#include "bench/wayland/FrameProxy.h"
#include "tests/support/ChildProcess.h"
#include "tests/wayland/SwayCompositor.h"

namespace kivo::bench {
namespace {

constexpr int kEntries = 10;

struct Contender {
    std::string label;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    // Standard input; /dev/null when empty.
    std::string input;
    std::vector<double> times;
    int failures = 0;
};

// A Kivo root whose program folder holds `count` empty programs, and the same names as lines.
void MakeCatalogue(const std::string& root, const std::string& namesPath, int count)
{
    std::string apps = root + "/APPS/KIVOFRMS";
    std::filesystem::create_directories(apps);
    std::ofstream names(namesPath);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%06d.EX2", i);
        std::ofstream(apps + "/" + name).close();
        names << name << "\n";
    }
}

// One start: the milliseconds from just before the spawn to the first frame, or a negative value.
double RunOnce(FrameProxy& proxy, Contender& contender)
{
    double start = 0;
    pid_t pid = StartTimed(contender.argv, contender.environment, contender.input, start);
    if (pid < 0) {
        return -1;
    }
    double frame = proxy.WaitForFirstFrame(start + 10000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    proxy.Drain(NowMs() + 2000);
    return frame < 0 ? -1 : frame - start;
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
    char folderPattern[] = "/tmp/kivo-wayland-bench-XXXXXX";
    if (mkdtemp(folderPattern) == nullptr) {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    std::string folder = folderPattern;
    std::vector<std::string> swayEnvironment = sway.Environment();
    std::string compositorSocket = Value(swayEnvironment, "XDG_RUNTIME_DIR") + "/" + Value(swayEnvironment, "WAYLAND_DISPLAY");
    // The clients reach sway only through the relay, in a runtime folder of their own.
    FrameProxy proxy(folder + "/wayland-relay", compositorSocket);
    if (!proxy.Listening()) {
        std::printf("cannot listen at %s/wayland-relay\n", folder.c_str());
        return 1;
    }
    std::string root = folder + "/root";
    std::string names = folder + "/names.txt";
    MakeCatalogue(root, names, kEntries);
    std::vector<std::string> client = kivo::test::EnvironmentWith({"XDG_RUNTIME_DIR=" + folder, "WAYLAND_DISPLAY=wayland-relay",
                                                                   "XDG_CONFIG_HOME=" + folder, "HOME=" + folder, "DISPLAY",
                                                                   "KIVO_DISPLAY", "KIVO_EVENTS", "KIVO_DUMP", "KIVO_SCREENSHOT",
                                                                   "KIVO_SCALE"});
    std::vector<std::string> launcherEnvironment = client;
    launcherEnvironment.push_back("KIVO_ROOT=" + root);

    std::vector<Contender> contenders;
    contenders.push_back({"launcher", {KIVO_LAUNCHER_PATH}, launcherEnvironment, "", {}, 0});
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

    // One start each to warm the page cache, then the runs in turn, so drift hits all alike.
    for (Contender& contender : contenders) {
        RunOnce(proxy, contender);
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
    std::filesystem::remove_all(folder);

    std::printf("Time from exec to the first frame on headless sway, %d entries, %d runs each\n\n", kEntries, runs);
    std::printf("%-10s %11s %9s %9s\n", "program", "median ms", "min ms", "failures");
    for (const Contender& contender : contenders) {
        std::printf("%-10s %11.2f %9.2f %9d\n", contender.label.c_str(), Median(contender.times), Minimum(contender.times),
                    contender.failures);
    }
    const Contender& launcher = contenders.front();
    bool allHold = launcher.failures == 0;
    std::printf("\n%-22s %7s %8s\n", "ratio of medians", "value", "target");
    for (const char* other : {"tofi", "fuzzel"}) {
        auto found = std::find_if(contenders.begin(), contenders.end(), [&](const Contender& c) { return c.label == other; });
        if (found == contenders.end() || found->times.empty()) {
            std::printf("launcher / %-11s not measured (not found or never drew)\n", other);
            continue;
        }
        double ratio = Median(launcher.times) / Median(found->times);
        if (std::string(other) == "tofi") {
            bool holds = ratio <= 0.5;
            allHold = allHold && holds;
            std::printf("launcher / %-11s %7.2f   <= 0.5 %s\n", other, ratio, holds ? "holds" : "FAILS");
        } else {
            std::printf("launcher / %-11s %7.2f\n", other, ratio);
        }
    }
    std::printf("\n%s\n", allHold ? "All targets hold." : "Some targets FAIL.");
    return 0;
}
