// The one way tests and benchmarks start a program or run code in a child process: without a shell,
// with a bounded wait that reaps it, and what it printed, how it ended and the memory it used.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kivo::test {

struct ChildOutcome {
    // The exit status, or -1 when the child did not exit normally.
    int exitStatus = -1;
    // The signal that ended the child, or 0.
    int signal = 0;
    // The child still ran when the wait ran out; it was killed then.
    bool timedOut = false;
    // What it printed, when its output was captured.
    std::string output;
    std::string errors;
    // Its peak resident set in KiB, or 0 when it was never reaped.
    long peakKiB = 0;
};

// Where a child's standard output and error go.
enum class ChildOutput {
    // Pipes, read by Wait: for programs that end and whose output the caller wants whole.
    Captured,
    // The files stdout.txt and stderr.txt in a folder, readable while it runs: for programs that
    // stay up, and whose own children keep the streams open.
    Files,
    // /dev/null: for programs that are only timed.
    Discarded,
};

struct ChildStreams {
    ChildOutput output = ChildOutput::Captured;
    // The folder of the files, for ChildOutput::Files.
    std::string folder;
    // The file standard input is read from; /dev/null when empty.
    std::string input;
};

// The process's environment with `changes` applied in order: "NAME=value" replaces, "NAME" alone removes.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// A started program. It is found on PATH when argv[0] holds no slash, and starts with this process's
// environment plus `environmentChanges` (as EnvironmentWith takes them) and an empty signal mask.
// A program still running when the object goes is killed and reaped.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environmentChanges,
                 const ChildStreams& streams = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The process id, or -1 when the start failed (see failure) or it has been reaped.
    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0 || reaped_; }
    const std::string& failure() const { return failure_; }
    // The clock (NowMs) just before the start.
    double startMs() const { return startMs_; }

    void Signal(int signal) const;
    // Whether it has not ended yet; it is not reaped, so Wait still tells how it ended.
    bool Running() const;
    // Waits at most timeoutMs for the end (killing the program then) and returns how it ended; its
    // captured output is read meanwhile. A second wait returns the first one's outcome.
    ChildOutcome Wait(int timeoutMs = 30000);
    // The resident set (VmRSS) in KiB while it runs, or -1 when it cannot be read.
    long ResidentKiB() const;
    // What it wrote so far to its files (ChildOutput::Files); "" otherwise.
    std::string Output() const;
    std::string Errors() const;

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    double startMs_ = 0;
    bool reaped_ = false;
    std::string folder_;
    std::string failure_;
    ChildOutcome outcome_;
};

// Starts the program with output captured and waits for it (see ChildProcess).
ChildOutcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environmentChanges,
                        int timeoutMs = 30000);

// Runs `body` in a forked child with standard output and error captured; returning from it ends the
// child with status 0 after flushing its output.
ChildOutcome RunInChild(const std::function<void()>& body, int timeoutMs = 30000);

// Waits at most timeoutMs for the file to exist; true when it does.
bool WaitForFile(const std::string& path, int timeoutMs = 10000);

} // namespace kivo::test
