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

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/TempDir.h"

// Runs one program directly, without a shell, and follows it by its process id. The constructor
// spawns it with its output going to two files, Wait polls for its end and reaps it, and the
// readers look at the files or at /proc. They share pid_, which is above 0 just while there is a
// child to reap; Wait and a failed start set it to -1, and the destructor kills whatever is left.
extern char** environ;

namespace kivo::test {

LauncherProcess::LauncherProcess(const std::string& program, const std::vector<std::string>& extraEnvironment,
                                 const std::string& outputFolder)
    : outputPath_(outputFolder + "/stdout.txt"), errorsPath_(outputFolder + "/stderr.txt")
{
    std::vector<std::string> environment = EnvironmentWith(extraEnvironment);
    // These pointers lead into the strings of environment, which must neither change nor go away
    // before the spawn; the list ends with a null.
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
    // Without this flag the empty mask is ignored and the child inherits the signals blocked in
    // the test, which could hold back a SIGTERM.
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
        // SIGKILL alone would leave a zombie; the wait reaps it.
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
            // Once reaped, the id may be given to another process, so it is forgotten here. A
            // second Wait then returns a default Ending.
            pid_ = -1;
            if (WIFEXITED(status)) {
                ending.exitStatus = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                ending.signal = WTERMSIG(status);
            }
            return ending;
        }
        // A result of 0 means the child still runs, which counts as a timeout; an error such as
        // ECHILD ends the wait without one.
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
    // Skips the 6 characters of "VmRSS:"; strtol passes over the blanks and stops at the unit.
    return std::strtol(status.c_str() + at + 6, nullptr, 10);
}

} // namespace kivo::test
