// Child processes for tests and benchmarks: spawn or fork, capture or redirect the output, bound the
// wait, reap with the peak memory.
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/Clock.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace kivo::test {
namespace {

// Milliseconds left, rounded up so that poll does not spin on a remainder below one: 0.4 gives 1.
// A passed deadline gives 0, since poll takes a negative timeout as no limit.
int Left(double deadline)
{
    double left = deadline - NowMs();
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

// Reads both pipes into the outcome until they close or the deadline passes; false on the deadline.
bool ReadUntilClosed(int outFd, int errFd, double deadline, ChildOutcome& outcome)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.output, &outcome.errors};
    int open = 2;
    bool inTime = true;
    while (open > 0) {
        // Checked on every round, so a child that never stops printing cannot hold the loop past
        // the deadline.
        if (NowMs() >= deadline) {
            inTime = false;
            break;
        }
        int ready = poll(fds, 2, Left(deadline));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed write end may show as POLLHUP alone; reading on it still drains what is
            // left before it returns 0 for the end.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[4096];
                ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    // poll skips negative descriptors, so the other pipe can be read on alone.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (pollfd& entry : fds) {
        if (entry.fd >= 0) {
            close(entry.fd);
        }
    }
    return inTime;
}

// Whether the child ends before the deadline; it is not reaped yet.
bool EndsBefore(pid_t child, double deadline)
{
    // A process descriptor becomes readable when the process ends and leaves it unreaped, so
    // Collect can still fetch its status and memory use.
    int pidFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidFd >= 0) {
        pollfd entry{pidFd, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&entry, 1, Left(deadline));
        } while (ready < 0 && errno == EINTR);
        close(pidFd);
        return ready > 0;
    }
    // Kernels before 5.3 have no process descriptors.
    siginfo_t info{};
    while (NowMs() < deadline) {
        // With WNOHANG, waitid also returns 0 when nothing has ended, so a zeroed si_pid tells the
        // two apart. WNOWAIT leaves the child to be reaped later.
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

// Reads the pipes (when given), waits for the end until the deadline, kills the child past it, and reaps.
ChildOutcome Collect(pid_t child, int outFd, int errFd, int timeoutMs)
{
    ChildOutcome outcome;
    // One deadline covers both the reading and the wait for the end: if the pipes close after 29
    // of 30 seconds, one second is left for the exit.
    double deadline = NowMs() + timeoutMs;
    // A pipe ends only when the last holder of its write end is gone, so a grandchild that
    // inherited it can hold the read until the deadline.
    bool inTime = outFd < 0 || ReadUntilClosed(outFd, errFd, deadline, outcome);
    if (!inTime || !EndsBefore(child, deadline)) {
        outcome.timedOut = true;
        kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    // This wait has no limit of its own; it relies on the child having ended or been sent SIGKILL
    // above.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    outcome.peakKiB = usage.ru_maxrss;
    return outcome;
}

// The pointers borrow the strings' storage, so `strings` must outlive them unchanged. The closing
// null is what exec expects at the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& entry : strings) {
        pointers.push_back(entry.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        // Matching the name together with "=" keeps longer names: removing "PATH" leaves
        // "PATHEXT=x" in place.
        std::erase_if(environment, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

// A failed start does not throw: pid_ stays or becomes -1 and failure_ holds the reason, which
// Wait hands on as the outcome's errors.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environmentChanges,
                           const ChildStreams& streams)
    : folder_(streams.output == ChildOutput::Files ? streams.folder : "")
{
    std::vector<std::string> environment = EnvironmentWith(environmentChanges);
    std::vector<char*> envp = Pointers(environment);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args = Pointers(arguments);

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // O_CLOEXEC closes the pipe ends in the program at exec; the copies that dup2 makes as 1 and 2
    // lack the flag and stay open.
    if (streams.output == ChildOutput::Captured && (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)) {
        failure_ = "cannot make pipes";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, streams.input.empty() ? "/dev/null" : streams.input.c_str(), O_RDONLY, 0);
    std::string outputPath = folder_ + "/stdout.txt";
    std::string errorsPath = folder_ + "/stderr.txt";
    switch (streams.output) {
    case ChildOutput::Captured:
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        break;
    case ChildOutput::Files:
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
    case ChildOutput::Discarded:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        break;
    }
    // What the test runner blocks is no business of the program.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigmask(&attributes, &none);
    startMs_ = NowMs();
    // posix_spawnp returns the error number itself instead of setting errno, hence
    // strerror(failed) below.
    int failed = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its write ends, or its reads would not see the end of the output after
    // the program exits.
    if (out[1] >= 0) {
        close(out[1]);
        close(err[1]);
    }
    if (failed != 0) {
        pid_ = -1;
        failure_ = "cannot start " + argv[0] + ": " + strerror(failed);
        if (out[0] >= 0) {
            close(out[0]);
            close(err[0]);
        }
        return;
    }
    // Without capture these are -1, which makes Collect skip the reading.
    outFd_ = out[0];
    errFd_ = err[0];
}

ChildProcess::~ChildProcess()
{
    // After a Wait pid_ is -1 and nothing is left to do. Otherwise Wait also closes the pipes, not
    // just reaps.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait(5000);
    }
}

void ChildProcess::Signal(int signal) const
{
    // The guard matters: kill with -1 would signal every process this one is allowed to signal.
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

ChildOutcome ChildProcess::Wait(int timeoutMs)
{
    if (pid_ < 0) {
        if (!reaped_) {
            outcome_.errors = failure_;
        }
        return outcome_;
    }
    outcome_ = Collect(pid_, outFd_, errFd_, timeoutMs);
    // Collect has closed the pipes and reaped the child, so the old numbers may be reused by the
    // system and must not be touched again.
    outFd_ = errFd_ = -1;
    pid_ = -1;
    reaped_ = true;
    return outcome_;
}

bool ChildProcess::Running() const
{
    if (pid_ <= 0) {
        return false;
    }
    siginfo_t info{};
    // si_pid still 0 after a successful call means that the child has not ended.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

long ChildProcess::ResidentKiB() const
{
    if (pid_ <= 0) {
        return -1;
    }
    std::string status = ReadFile("/proc/" + std::to_string(pid_) + "/status");
    size_t at = status.find("VmRSS:");
    // The 6 skips "VmRSS:"; strtol passes the blanks and stops at the unit. An ended but unreaped
    // child has no such line, which gives -1.
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

std::string ChildProcess::Output() const
{
    return folder_.empty() ? "" : ReadFile(folder_ + "/stdout.txt");
}

std::string ChildProcess::Errors() const
{
    return folder_.empty() ? "" : ReadFile(folder_ + "/stderr.txt");
}

ChildOutcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environmentChanges,
                        int timeoutMs)
{
    return ChildProcess(argv, environmentChanges).Wait(timeoutMs);
}

ChildOutcome RunInChild(const std::function<void()>& body, int timeoutMs)
{
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return {};
    }
    // Text still buffered at the fork would be copied into the child and flushed into the captured
    // output as well.
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        return {};
    }
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        body();
        fflush(nullptr);
        // _exit skips the exit handlers and static destructors the child inherited from the test
        // process.
        _exit(0);
    }
    close(out[1]);
    close(err[1]);
    return Collect(child, out[0], err[0], timeoutMs);
}

bool WaitForFile(const std::string& path, int timeoutMs)
{
    double deadline = NowMs() + timeoutMs;
    // Existence is tested before the clock, so a timeout of 0 still checks once. It says nothing
    // of whether the file is fully written.
    while (access(path.c_str(), F_OK) != 0) {
        if (NowMs() >= deadline) {
            return false;
        }
        usleep(5000);
    }
    return true;
}

} // namespace kivo::test
