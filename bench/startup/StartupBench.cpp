// Start to first frame and exit on the headless display, against `ls -f` of the same folder, with
// peak memory and the cost per program: the price of a large catalogue, and proof that pixel memory
// follows the screen alone. Other launcher builds given as arguments are measured the same way.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double milliseconds = 0;
    long peakKib = 0;
    bool ok = false;
};

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the program with output to /dev/null and returns its wall time and peak resident size.
Sample RunOnce(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Sample sample;
    double start = NowMs();
    pid_t child = -1;
    if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return sample;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    sample.milliseconds = NowMs() - start;
    sample.peakKib = usage.ru_maxrss;
    sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return sample;
}

// The median time and the largest peak of several runs.
Sample Measure(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int runs)
{
    std::vector<double> times;
    Sample result;
    result.ok = true;
    for (int i = 0; i < runs; ++i) {
        Sample one = RunOnce(argv, environment);
        result.ok = result.ok && one.ok;
        times.push_back(one.milliseconds);
        result.peakKib = std::max(result.peakKib, one.peakKib);
    }
    std::sort(times.begin(), times.end());
    result.milliseconds = times[times.size() / 2];
    return result;
}

std::string MakeRoot(const std::string& base, int programs)
{
    std::string root = base + "/root" + std::to_string(programs);
    std::string apps = root + "/APPS/KIVOFRMS";
    std::filesystem::create_directories(apps);
    char name[64];
    for (int i = 0; i < programs; ++i) {
        std::snprintf(name, sizeof name, "/P%07d.EX2", i);
        int fd = open((apps + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
        if (fd >= 0) {
            close(fd);
        }
    }
    return root;
}

std::vector<std::string> LauncherEnvironment(const std::string& root, const char* screen)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        if (text.rfind("KIVO_", 0) != 0 && text.rfind("DISPLAY=", 0) != 0) {
            environment.push_back(text);
        }
    }
    environment.push_back("KIVO_ROOT=" + root);
    environment.push_back("KIVO_DISPLAY=headless");
    environment.push_back(std::string("KIVO_SCREEN=") + screen);
    // An empty event script: the first frame, then the loop ends.
    environment.push_back("KIVO_EVENTS=/dev/null");
    return environment;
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
    char pattern[] = "/tmp/kivo-startup-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string base = pattern;
    std::vector<std::string> launchers = {KIVO_LAUNCHER_PATH};
    launchers.insert(launchers.end(), argv + 1, argv + argc);
    const int sizes[] = {10, 1000, 10000, 100000};
    const char* smallScreen = "800x600";
    const char* largeScreen = "1600x1200";
    std::vector<std::string> roots;
    for (int programs : sizes) {
        roots.push_back(MakeRoot(base, programs));
    }

    bool allOk = true;
    for (const std::string& launcher : launchers) {
        std::printf("%s: start to first frame and exit, headless, median of the runs; ls -f of the same folder.\n",
                    launcher.c_str());
        std::printf("%9s %11s %11s %7s %10s %11s %11s %11s\n", "programs", "launcher ms", "ls -f ms", "ratio",
                    "peak KiB", "pixels KiB", "ns/program", "B/program");
        std::vector<Row> rows;
        for (size_t i = 0; i < std::size(sizes); ++i) {
            Row row;
            row.programs = sizes[i];
            int runs = row.programs >= 100000 ? 7 : 21;
            row.small = Measure({launcher}, LauncherEnvironment(roots[i], smallScreen), runs);
            Sample large = Measure({launcher}, LauncherEnvironment(roots[i], largeScreen), 3);
            row.list = Measure({"ls", "-f", roots[i] + "/APPS/KIVOFRMS"}, {"PATH=/usr/bin:/bin", "LC_ALL=C"}, runs);
            allOk = allOk && row.small.ok && large.ok && row.list.ok;
            // What a four times larger screen costs: the pixels, whatever the folder holds.
            row.pixelsKib = large.peakKib - row.small.peakKib;
            std::printf("%9d %11.2f %11.2f %7.2f %10ld %11ld", row.programs, row.small.milliseconds,
                        row.list.milliseconds, row.small.milliseconds / row.list.milliseconds, row.small.peakKib,
                        row.pixelsKib);
            if (!rows.empty()) {
                PrintPerProgram(row, rows.front());
            }
            std::printf("\n");
            rows.push_back(row);
        }
        const Row& largest = rows.back();
        double bytesPerEntry = static_cast<double>(largest.small.peakKib - rows.front().small.peakKib) * 1024.0 /
                               (largest.programs - rows.front().programs);
        std::printf("memory per catalogue entry: %.0f bytes (target at most 840)\n", bytesPerEntry);
        std::printf("at 100,000 programs: %.2fx ls -f (target at most 1.5x)\n\n",
                    largest.small.milliseconds / largest.list.milliseconds);
    }
    std::printf("per program: time and peak memory past those of 10 programs\n");
    std::printf("pixels column: extra peak for a 1600x1200 screen over 800x600; the same for every folder size\n");
    if (!allOk) {
        std::printf("warning: some runs did not end with status 0\n");
    }
    std::filesystem::remove_all(base);
    return allOk ? 0 : 1;
}
