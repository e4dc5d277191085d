// Starts a program with posix_spawn and keeps it until the test ends it or it ends by itself.
#include "tests/x11/LauncherProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/support/TempDir.h"

extern char** environ;

namespace kivo::test {
namespace {

long long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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

} // namespace

LauncherProcess::LauncherProcess(const std::string& program, const std::vector<std::string>& extraEnvironment,
                                 const std::string& outputFolder)
    : outputPath_(outputFolder + "/stdout.txt"), errorsPath_(outputFolder + "/stderr.txt")
{
    std::vector<std::string> environment = EnvironmentWith(extraEnvironment);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigmask(&attributes, &none);
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

LauncherProcess::~LauncherProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait(5000);
    }
}

Ending LauncherProcess::Wait(int timeoutMs)
{
    Ending ending;
    if (pid_ <= 0) {
        return ending;
    }
    long long deadline = NowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            if (WIFEXITED(status)) {
                ending.exitStatus = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                ending.signal = WTERMSIG(status);
            }
            return ending;
        }
        if ((done < 0 && errno != EINTR) || NowMs() >= deadline) {
            ending.timedOut = done == 0;
            return ending;
        }
        usleep(2000);
    }
}

std::string LauncherProcess::Output() const
{
    return ReadFile(outputPath_);
}

std::string LauncherProcess::Errors() const
{
    return ReadFile(errorsPath_);
}

long LauncherProcess::ResidentKiB() const
{
    std::string status = ReadFile("/proc/" + std::to_string(pid_) + "/status");
    size_t at = status.find("VmRSS:");
    if (pid_ <= 0 || at == std::string::npos) {
        return -1;
    }
    return std::strtol(status.c_str() + at + 6, nullptr, 10);
}

} // namespace kivo::test
