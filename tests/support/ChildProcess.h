// Runs code or programs in child processes and collects what they print and how they end.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kivo::test {

struct ChildOutcome {
    // The exit status, or -1 when the child did not exit normally.
    int exitStatus = -1;
    // The signal that ended the child, or 0.
    int signal = 0;
    bool timedOut = false;
    std::string output;
    std::string errors;
};

// The process's environment with `changes` applied: "NAME=value" replaces, "NAME" alone removes.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// Runs `body` in a forked child with standard output and error captured; returning from it ends the
// child with status 0 after flushing its output.
ChildOutcome RunInChild(const std::function<void()>& body, int timeoutMs = 30000);

// Starts `argv[0]` directly (no shell) with the environment plus `extraEnvironment` ("NAME=value"
// replaces, "NAME" alone removes), standard input from /dev/null, and waits at most timeoutMs; a child
// still running then is killed.
ChildOutcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                        int timeoutMs = 30000);

// A program started in the background, for tests that act on it while it runs (signals, a second
// copy). Its output is collected by Wait; a program still running when the object goes is killed.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The process id, or -1 when the start failed.
    int pid() const { return pid_; }
    void Signal(int signal) const;
    // Waits at most timeoutMs for the end (killing the program then) and returns how it ended.
    ChildOutcome Wait(int timeoutMs = 30000);

private:
    int pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool waited_ = false;
};

// Waits at most timeoutMs for the file to exist; true when it does.
bool WaitForFile(const std::string& path, int timeoutMs = 10000);

} // namespace kivo::test
