// A program kept running while a test looks at it: started without a shell, its output to files,
// ended and reaped with bounded waits.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kivo::test {

struct Ending {
    // The exit status, or -1 when the program did not exit normally (see signal) or is still running.
    int exitStatus = -1;
    int signal = 0;
    bool timedOut = false;
};

class LauncherProcess {
public:
    // Starts `program` with the environment plus `extraEnvironment` ("NAME=value" sets, "NAME" alone
    // removes), standard input from /dev/null and its output to files in `outputFolder`.
    LauncherProcess(const std::string& program, const std::vector<std::string>& extraEnvironment,
                    const std::string& outputFolder);
    // Kills the program when it still runs.
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Waits at most timeoutMs for the program to end.
    Ending Wait(int timeoutMs);
    std::string Output() const;
    std::string Errors() const;
    // The resident set (VmRSS) in KiB, or -1 when it cannot be read.
    long ResidentKiB() const;

private:
    pid_t pid_ = -1;
    std::string outputPath_;
    std::string errorsPath_;
};

} // namespace kivo::test
