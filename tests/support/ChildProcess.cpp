// Child processes for tests: fork or spawn, capture both output streams, bound the wait.
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/Clock.h"

extern char** environ;

namespace kivo::test {
namespace {

// Reads both pipes until they close or time runs out, then reaps the child.
ChildOutcome Collect(pid_t child, int outFd, int errFd, int timeoutMs)
{
    ChildOutcome outcome;
    long long deadline = NowMs() + timeoutMs;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.output, &outcome.errors};
    int open = 2;
    while (open > 0) {
        long long left = deadline - NowMs();
        if (left <= 0) {
            outcome.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        int ready = poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buffer[4096];
                ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    close(fds[i].fd);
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
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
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
        std::erase_if(environment, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

ChildOutcome RunInChild(const std::function<void()>& body, int timeoutMs)
{
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return {};
    }
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        body();
        fflush(nullptr);
        _exit(0);
    }
    close(out[1]);
    close(err[1]);
    return Collect(child, out[0], err[0], timeoutMs);
}

namespace {

struct Started {
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    std::string failure;
};

Started Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment = EnvironmentWith(extraEnvironment);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    Started started;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        started.failure = "cannot make pipes";
        return started;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t child = -1;
    int failed = posix_spawn(&child, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (failed != 0) {
        close(out[0]);
        close(err[0]);
        started.failure = std::string("cannot start ") + argv[0] + ": " + strerror(failed);
        return started;
    }
    started.pid = child;
    started.outFd = out[0];
    started.errFd = err[0];
    return started;
}

} // namespace

ChildOutcome RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                        int timeoutMs)
{
    Started started = Start(argv, extraEnvironment);
    if (started.pid < 0) {
        ChildOutcome outcome;
        outcome.errors = started.failure;
        return outcome;
    }
    return Collect(started.pid, started.outFd, started.errFd, timeoutMs);
}

RunningProgram::RunningProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment)
{
    Started started = Start(argv, extraEnvironment);
    pid_ = started.pid;
    outFd_ = started.outFd;
    errFd_ = started.errFd;
}

RunningProgram::~RunningProgram()
{
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        Wait(5000);
    }
}

void RunningProgram::Signal(int signal) const
{
    if (pid_ > 0 && !waited_) {
        kill(pid_, signal);
    }
}

ChildOutcome RunningProgram::Wait(int timeoutMs)
{
    if (pid_ < 0 || waited_) {
        return {};
    }
    waited_ = true;
    return Collect(pid_, outFd_, errFd_, timeoutMs);
}

bool WaitForFile(const std::string& path, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    while (access(path.c_str(), F_OK) != 0) {
        if (NowMs() >= deadline) {
            return false;
        }
        usleep(5000);
    }
    return true;
}

} // namespace kivo::test
