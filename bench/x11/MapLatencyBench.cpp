// Time from exec to a mapped window on a private Xvfb: the launcher with 10 and 10,000 programs, at
// scale 1 and 2, against dmenu and rofi -dmenu given the same names and against the least Xlib
// program that maps a window (also as a C++ program), all in the same run, as medians and ratios,
// with the resident size each has once its window shows, and the launcher's time to its first frame.
// Beside the floor of each folder, the same floor writing the memory the launcher's structures for it
// take: on a machine slow to hand out fresh pages, that alone is most of what a large folder costs.
// The launcher and the bare window are also run over a relay that holds every byte 10 ms each way, as
// the link to a remote display does, and the load average the run ended at is told beside the ratios.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ProgramStructures.h"
#include "bench/support/Timing.h"
#include "bench/x11/DelayingProxy.h"
#include "bench/x11/MapWatcher.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"
#include "tests/x11/XServer.h"

namespace kivo::bench {
namespace {

using kivo::test::ChildOutput;
using kivo::test::ChildProcess;

struct Contender {
    std::string label;
    int entries = 0;
    std::vector<std::string> argv;
    // Changes to this process's environment.
    std::vector<std::string> environment;
    // Standard input; /dev/null when empty.
    std::string input;
    // Whether the time to the first pixels drawn in the window is taken too.
    bool paints = false;
    std::vector<double> times;
    std::vector<double> paintTimes;
    long residentKiB = 0;
    int failures = 0;
};

// One start: the milliseconds from just before the spawn to the map, or a negative value.
double RunOnce(MapWatcher& watcher, Contender& contender)
{
    watcher.Forget();
    ChildProcess program(contender.argv, contender.environment, {ChildOutput::Discarded, "", contender.input});
    if (!program.started()) {
        return -1;
    }
    double mapped = watcher.WaitForMap(program.startMs() + 10000);
    if (mapped >= 0 && contender.paints) {
        double painted = watcher.WaitForPaint(program.startMs() + 10000);
        if (painted >= 0) {
            contender.paintTimes.push_back(painted - program.startMs());
        }
    }
    if (mapped >= 0) {
        contender.residentKiB = std::max(contender.residentKiB, program.ResidentKiB());
    }
    program.Signal(SIGKILL);
    program.Wait(3000);
    if (mapped >= 0) {
        watcher.WaitForDestroy(NowMs() + 3000);
    }
    return mapped < 0 ? -1 : mapped - program.startMs();
}

} // namespace
} // namespace kivo::bench

// Usage: bench_x11_map [runs [other launcher builds to compare...]]
int main(int argc, char** argv)
{
    using namespace kivo::bench;
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::vector<std::string> others(argv + std::min(argc, 2), argv + argc);
    std::string xvfb = kivo::test::XServer::FindOnPath("Xvfb");
    std::string dmenu = kivo::test::XServer::FindOnPath("dmenu");
    std::string rofi = kivo::test::XServer::FindOnPath("rofi");
    if (xvfb.empty()) {
        std::printf("Xvfb not found: nothing measured\n");
        return 0;
    }
    kivo::test::XServer server;
    if (!server.Start()) {
        std::printf("cannot start Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    MapWatcher watcher(server.Name());
    if (!watcher.Connected()) {
        std::printf("cannot connect to Xvfb %s\n", server.Name().c_str());
        return 1;
    }
    // Each root holds that many empty programs, and the same names as lines for the menus.
    const int sizes[] = {10, 10000, 100000};
    std::vector<std::unique_ptr<kivo::test::KivoRoot>> roots;
    std::vector<std::string> names;
    for (int size : sizes) {
        roots.push_back(std::make_unique<kivo::test::KivoRoot>());
        names.push_back(roots.back()->path() + "/names.txt");
        roots.back()->AddEmptyPrograms(size, names.back());
    }
    std::string display = "DISPLAY=" + server.Name();
    constexpr double kLinkDelayMs = 10;
    DelayingProxy link("/tmp/.X11-unix/X" + server.Name().substr(1), kLinkDelayMs);
    if (!link.Listening()) {
        std::printf("cannot listen on 127.0.0.1 for the delaying relay: the remote display is not measured\n");
    }
    std::string remote = "DISPLAY=" + link.Display();

    std::vector<Contender> contenders;
    contenders.push_back({"bare Xlib window", 0, {KIVO_BARE_WINDOW_PATH}, {display}, "", false, {}, {}, 0, 0});
    // The floor of a C++ program: the loader maps and relocates the shared C++ runtime first.
    contenders.push_back({"bare + C++ runtime", 0, {KIVO_BARE_CXX_WINDOW_PATH}, {display}, "", false, {}, {}, 0, 0});
    if (link.Listening()) {
        contenders.push_back({"bare, remote", 0, {KIVO_BARE_WINDOW_PATH}, {remote}, "", false, {}, {}, 0, 0});
        contenders.push_back({"launcher x1, remote", sizes[0], {KIVO_LAUNCHER_PATH}, roots[0]->Environment({remote}), "",
                              false, {}, {}, 0, 0});
    }
    for (size_t i = 0; i < roots.size(); ++i) {
        if (!dmenu.empty()) {
            contenders.push_back({"dmenu", sizes[i], {dmenu}, {display}, names[i], false, {}, {}, 0, 0});
        }
        if (!rofi.empty()) {
            contenders.push_back({"rofi -dmenu", sizes[i], {rofi, "-dmenu"}, {display}, names[i], false, {}, {}, 0, 0});
        }
        contenders.push_back(
            {"bare + readdir", sizes[i], {KIVO_BARE_WINDOW_PATH, roots[i]->apps()}, {display}, "", false, {}, {}, 0, 0});
        // The floor that also writes the memory the launcher's structures for that folder need.
        std::string structureBytes = std::to_string(FixedBytesPerProgram() * static_cast<size_t>(sizes[i]));
        contenders.push_back({"bare + structures", sizes[i], {KIVO_BARE_WINDOW_PATH, roots[i]->apps(), structureBytes},
                              {display}, "", false, {}, {}, 0, 0});
        contenders.push_back({"bare + C++ + readdir", sizes[i], {KIVO_BARE_CXX_WINDOW_PATH, roots[i]->apps()}, {display}, "",
                              false, {}, {}, 0, 0});
        for (const char* scale : {"1", "2"}) {
            contenders.push_back({std::string("launcher x") + scale, sizes[i], {KIVO_LAUNCHER_PATH},
                                  roots[i]->Environment({display, std::string("KIVO_SCALE=") + scale}), "", true, {}, {}, 0, 0});
        }
        for (const std::string& other : others) {
            contenders.push_back({std::filesystem::path(other).filename().string(), sizes[i], {other},
                                  roots[i]->Environment({display}), "", true, {}, {}, 0, 0});
        }
    }

    // One start each to warm the page cache, then the runs in turn, so drift hits all alike.
    for (Contender& contender : contenders) {
        RunOnce(watcher, contender);
    }
    for (int run = 0; run < runs; ++run) {
        for (Contender& contender : contenders) {
            double took = RunOnce(watcher, contender);
            if (took < 0) {
                ++contender.failures;
            } else {
                contender.times.push_back(took);
            }
        }
    }
    roots.clear();

    std::printf("Time from exec to a mapped window on Xvfb %s, %d runs each\n\n", server.Name().c_str(), runs);
    std::printf("%-20s %8s %11s %9s %14s %12s %9s\n", "program", "entries", "median ms", "min ms", "first frame ms",
                "resident KiB", "failures");
    for (const Contender& contender : contenders) {
        char painted[32] = "-";
        if (!contender.paintTimes.empty()) {
            std::snprintf(painted, sizeof painted, "%.2f", Median(contender.paintTimes));
        }
        std::printf("%-20s %8d %11.2f %9.2f %14s %12ld %9d\n", contender.label.c_str(), contender.entries, Median(contender.times),
                    Minimum(contender.times), painted, contender.residentKiB, contender.failures);
    }

    auto find = [&](const char* label, int entries) -> const Contender* {
        for (const Contender& contender : contenders) {
            if (contender.label == label && contender.entries == entries) {
                return &contender;
            }
        }
        return nullptr;
    };
    // What each entry past the first ten costs, for every program given a catalogue.
    std::printf("\n%-20s %8s %11s %11s\n", "per entry past 10", "entries", "ns/entry", "B/entry");
    for (const Contender& contender : contenders) {
        const Contender* ten = find(contender.label.c_str(), 10);
        if (contender.entries <= 10 || ten == nullptr) {
            continue;
        }
        double extra = contender.entries - ten->entries;
        std::printf("%-20s %8d %11.0f %11.0f\n", contender.label.c_str(), contender.entries,
                    (Median(contender.times) - Median(ten->times)) * 1e6 / extra,
                    static_cast<double>(contender.residentKiB - ten->residentKiB) * 1024.0 / extra);
    }
    bool allHold = true;
    // The targets hold against dmenu and the bare window with 10 programs and against the floor (the
    // bare window that reads the folder first) with 10,000 and 100,000; rofi, the C++ floors and the
    // other sizes are told for what they cost. The first frame is told against the same maps.
    struct Target {
        int entries;
        double most;
    };
    struct Reference {
        const char* label;
        bool sized;
        std::vector<Target> targets;
        // The launcher's first frame is told against this map too.
        bool againstFrame;
    };
    const Reference references[] = {{"dmenu", true, {{10, 0.3}}, false},
                                    {"rofi -dmenu", true, {}, false},
                                    {"bare Xlib window", false, {{10, 1.5}}, true},
                                    {"bare + C++ runtime", false, {}, true},
                                    {"bare + readdir", true, {{10000, 1.8}, {100000, 1.5}}, true},
                                    {"bare + C++ + readdir", true, {}, true},
                                    {"bare + structures", true, {}, false}};
    std::printf("\n%-52s %7s %8s %s\n", "ratio of medians", "value", "target", "");
    for (const char* scale : {"launcher x1", "launcher x2"}) {
        for (int entries : sizes) {
            const Contender* launcher = find(scale, entries);
            for (const Reference& reference : references) {
                const Contender* other = find(reference.label, reference.sized ? entries : 0);
                char label[96];
                std::snprintf(label, sizeof label, "%s / %s, %d", scale, reference.label, entries);
                if (other == nullptr || other->times.empty()) {
                    std::printf("%-52s %s not found: not measured\n", label, reference.label);
                    continue;
                }
                double ratio = Median(launcher->times) / Median(other->times);
                if (reference.againstFrame && !launcher->paintTimes.empty()) {
                    char frameLabel[96];
                    std::snprintf(frameLabel, sizeof frameLabel, "%s first frame / %s, %d", scale, reference.label, entries);
                    std::printf("%-52s %7.2f\n", frameLabel, Median(launcher->paintTimes) / Median(other->times));
                }
                auto target = std::find_if(reference.targets.begin(), reference.targets.end(),
                                           [entries](const Target& t) { return t.entries == entries; });
                if (target == reference.targets.end()) {
                    std::printf("%-52s %7.2f\n", label, ratio);
                    continue;
                }
                bool holds = ratio <= target->most && launcher->failures == 0;
                allHold = allHold && holds;
                std::printf("%-52s %7.2f  <= %.1f %s\n", label, ratio, target->most, holds ? "holds" : "FAILS");
            }
        }
    }
    const Contender* overLink = find("launcher x1, remote", sizes[0]);
    const Contender* bareOverLink = find("bare, remote", 0);
    if (overLink != nullptr && bareOverLink != nullptr && !overLink->times.empty() && !bareOverLink->times.empty()) {
        double ratio = Median(overLink->times) / Median(bareOverLink->times);
        bool holds = ratio <= 1.35 && overLink->failures == 0;
        allHold = allHold && holds;
        std::printf("%-52s %7.2f  <= 1.35 %s\n", "launcher x1 / bare window, 10 ms each way, 10", ratio, holds ? "holds" : "FAILS");
    }
    std::printf("load average at the end: %.2f (ratios from a machine loaded past 4 flatter)\n", LoadAverage());
    std::printf("\n%s\n", allHold ? "All targets hold." : "Some targets FAIL.");
    return 0;
}
