// Time from exec to a mapped window on a private Xvfb: the launcher with 10 and 10,000 programs, at
// scale 1 and 2, against dmenu and rofi -dmenu given the same names and against the least Xlib
// program that maps a window, all in the same run, as medians and ratios, with the resident size each
// has once its window shows.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include "bench/x11/MapWatcher.h"
#include "tests/x11/XServer.h"

extern char** environ;

namespace kivo::bench {
namespace {

struct Contender {
    std::string label;
    int entries = 0;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    // Standard input; /dev/null when empty.
    std::string input;
    std::vector<double> times;
    long residentKiB = 0;
    int failures = 0;
};

// A Kivo root whose program folder holds `count` empty programs, and the same names as lines.
struct Catalogue {
    std::string root;
    std::string names;
};

Catalogue MakeCatalogue(const std::string& parent, int count)
{
    Catalogue catalogue;
    catalogue.root = parent + "/root" + std::to_string(count);
    catalogue.names = parent + "/names" + std::to_string(count) + ".txt";
    std::string apps = catalogue.root + "/APPS/KIVOFRMS";
    std::filesystem::create_directories(apps);
    std::ofstream names(catalogue.names);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%06d.EX2", i);
        int fd = open((apps + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
        if (fd >= 0) {
            close(fd);
        }
        names << name << "\n";
    }
    return catalogue;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        bool replaced = text.rfind("KIVO_", 0) == 0;
        for (const std::string& change : changes) {
            replaced = replaced || text.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
        }
        if (!replaced) {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), changes.begin(), changes.end());
    return environment;
}

long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// One start: the milliseconds from just before the spawn to the map, or a negative value.
double RunOnce(MapWatcher& watcher, Contender& contender)
{
    watcher.Forget();
    double start = 0;
    pid_t pid = StartTimed(contender.argv, contender.environment, contender.input, start);
    if (pid < 0) {
        return -1;
    }
    double mapped = watcher.WaitForMap(start + 10000);
    if (mapped >= 0) {
        contender.residentKiB = std::max(contender.residentKiB, ResidentKiB(pid));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (mapped >= 0) {
        watcher.WaitForDestroy(NowMs() + 3000);
    }
    return mapped < 0 ? -1 : mapped - start;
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
    char folderPattern[] = "/tmp/kivo-x11-bench-XXXXXX";
    if (mkdtemp(folderPattern) == nullptr) {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    std::string folder = folderPattern;
    const int sizes[] = {10, 10000, 100000};
    std::vector<Catalogue> catalogues;
    for (int size : sizes) {
        catalogues.push_back(MakeCatalogue(folder, size));
    }
    std::string display = "DISPLAY=" + server.Name();

    std::vector<Contender> contenders;
    contenders.push_back({"bare Xlib window", 0, {KIVO_BARE_WINDOW_PATH}, EnvironmentWith({display}), "", {}, 0, 0});
    for (size_t i = 0; i < catalogues.size(); ++i) {
        if (!dmenu.empty()) {
            contenders.push_back({"dmenu", sizes[i], {dmenu}, EnvironmentWith({display}), catalogues[i].names, {}, 0, 0});
        }
        if (!rofi.empty()) {
            contenders.push_back({"rofi -dmenu", sizes[i], {rofi, "-dmenu"}, EnvironmentWith({display}), catalogues[i].names, {}, 0, 0});
        }
        for (const char* scale : {"1", "2"}) {
            contenders.push_back({std::string("launcher x") + scale, sizes[i], {KIVO_LAUNCHER_PATH},
                                  EnvironmentWith({display, "KIVO_ROOT=" + catalogues[i].root, std::string("KIVO_SCALE=") + scale}),
                                  "", {}, 0, 0});
        }
        for (const std::string& other : others) {
            contenders.push_back({std::filesystem::path(other).filename().string(), sizes[i], {other},
                                  EnvironmentWith({display, "KIVO_ROOT=" + catalogues[i].root}), "", {}, 0, 0});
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
    std::filesystem::remove_all(folder);

    std::printf("Time from exec to a mapped window on Xvfb %s, %d runs each\n\n", server.Name().c_str(), runs);
    std::printf("%-18s %8s %11s %9s %12s %9s\n", "program", "entries", "median ms", "min ms", "resident KiB", "failures");
    for (const Contender& contender : contenders) {
        std::printf("%-18s %8d %11.2f %9.2f %12ld %9d\n", contender.label.c_str(), contender.entries, Median(contender.times),
                    Minimum(contender.times), contender.residentKiB, contender.failures);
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
    std::printf("\n%-18s %8s %11s %11s\n", "per entry past 10", "entries", "ns/entry", "B/entry");
    for (const Contender& contender : contenders) {
        const Contender* ten = find(contender.label.c_str(), 10);
        if (contender.entries <= 10 || ten == nullptr) {
            continue;
        }
        double extra = contender.entries - ten->entries;
        std::printf("%-18s %8d %11.0f %11.0f\n", contender.label.c_str(), contender.entries,
                    (Median(contender.times) - Median(ten->times)) * 1e6 / extra,
                    static_cast<double>(contender.residentKiB - ten->residentKiB) * 1024.0 / extra);
    }
    const Contender* bare = find("bare Xlib window", 0);
    bool allHold = true;
    // The targets hold against dmenu and the bare window; rofi is told for comparison.
    struct Reference {
        const char* label;
        double target;
    };
    const Reference references[] = {{"dmenu", 0.3}, {"rofi -dmenu", 0}, {"bare Xlib window", 2.0}};
    std::printf("\n%-40s %7s %8s %s\n", "ratio of medians", "value", "target", "");
    for (const char* scale : {"launcher x1", "launcher x2"}) {
        for (int entries : {10, 10000}) {
            const Contender* launcher = find(scale, entries);
            for (const Reference& reference : references) {
                const Contender* other = reference.label == std::string("bare Xlib window") ? bare : find(reference.label, entries);
                char label[64];
                std::snprintf(label, sizeof label, "%s / %s, %d", scale, reference.label, entries);
                if (other == nullptr || other->times.empty()) {
                    std::printf("%-40s %s not found: not measured\n", label, reference.label);
                    continue;
                }
                double ratio = Median(launcher->times) / Median(other->times);
                // The targets are set for 10 programs; 10,000 is told for what it costs.
                if (reference.target <= 0 || entries != 10) {
                    std::printf("%-40s %7.2f\n", label, ratio);
                    continue;
                }
                bool holds = ratio <= reference.target && launcher->failures == 0;
                allHold = allHold && holds;
                std::printf("%-40s %7.2f  <= %.1f %s\n", label, ratio, reference.target, holds ? "holds" : "FAILS");
            }
        }
    }
    std::printf("\n%s\n", allHold ? "All targets hold." : "Some targets FAIL.");
    return 0;
}
