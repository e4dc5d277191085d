// Starts an X server with -displayfd, so that it picks a free display and tells it once it is ready.
#include "tests/x11/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/Clock.h"

// Finds an X server program, starts it as a child process and learns its display number through a
// pipe. Start and StartDummyXorg each check what they need and build an argument list, then hand
// it to Launch, which spawns the child and sets name_ from the number it reports. They return
// false with the reason in error_ when a step fails. A pid_ above zero marks a child that Kill or
// the destructor still has to end, and both collect it through Reap.
extern char** environ;

namespace kivo::test {
namespace {

// Waits at most timeoutMs for the child to end; true when it did.
bool Reap(pid_t pid, int timeoutMs)
{
    // Polls rather than blocks, because waitpid has no timeout of its own. With a timeoutMs of 0
    // the loop body does not run and the answer is false, even for a child that has ended.
    long long deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        // An error other than EINTR, such as ECHILD when the child was already collected, also
        // counts as ended, since there is nothing left to wait for.
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        usleep(2000);
    }
    return false;
}

} // namespace

std::string XServer::FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon give one last empty folder, which stands for the current one:
    // "/bin:" tries /bin/Xvfb and then ./Xvfb. A PATH that is set but empty tries ./Xvfb alone.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        struct stat info {};
        // The regular file test is needed because a folder can pass the X_OK check too.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return "";
}

bool XServer::Start(const char* screen, int timeoutMs, const std::vector<std::string>& extra)
{
    std::string program = FindOnPath("Xvfb");
    if (program.empty()) {
        error_ = "Xvfb not found";
        return false;
    }
    // -noreset keeps the server from resetting when its last client disconnects, so a test can
    // connect several times in a row.
    std::vector<std::string> args = {program, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Launch(std::move(args), timeoutMs);
}

bool XServer::StartDummyXorg(const std::string& folder, int timeoutMs)
{
    std::string program = FindOnPath("Xorg");
    if (program.empty() || access("/usr/lib/xorg/modules/drivers/dummy_drv.so", F_OK) != 0) {
        error_ = "Xorg or its dummy video driver not found";
        return false;
    }
    if (geteuid() != 0) {
        error_ = "Xorg with the dummy driver needs root";
        return false;
    }
    // Room for monitors laid out by xrandr --setmonitor; no input devices but XTest's.
    std::string config = folder + "/dummy.conf";
    FILE* file = std::fopen(config.c_str(), "w");
    if (file == nullptr) {
        error_ = "cannot write " + config;
        return false;
    }
    std::fputs("Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n  Option \"AutoAddGPU\" \"false\"\nEndSection\n"
               "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 64000\nEndSection\n"
               "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n  VertRefresh 5.0 - 200.0\nEndSection\n"
               "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n  DefaultDepth 24\n"
               "  SubSection \"Display\"\n    Depth 24\n    Virtual 2048 1024\n  EndSubSection\nEndSection\n",
               file);
    // Closing flushes the text to disk before Launch starts the server that reads it.
    std::fclose(file);
    return Launch({program, "-config", config, "-logfile", folder + "/Xorg.log", "-nolisten", "tcp", "-noreset"}, timeoutMs);
}

bool XServer::Launch(std::vector<std::string> args, int timeoutMs)
{
    // A copy, not a reference: the insert below moves the elements of args.
    const std::string program = args.front();
    args.insert(args.begin() + 1, {"-displayfd", "3"});
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The server writes its display number to descriptor 3 when it accepts connections.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Both pipe ends close on exec, but the duplicate at 3 does not carry that flag, so it is the
    // one the server keeps.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    // Its own process group, so that a signal meant for the test does not reach it; and no blocked
    // signals, which it would inherit from a test whose display blocks SIGTERM.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    // Each attribute set below takes effect only if its flag is given here. SIGTERM and SIGINT
    // return to their default action because an ignored signal would stay ignored across exec.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // These pointers lead into the strings of args, which must not change until posix_spawn
        // returns.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int failed = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its write end, or read would never report end of file when the server
    // exits before writing its number.
    close(ready[1]);
    if (failed != 0) {
        // posix_spawn may leave any value in pid_ when it fails, and Kill and the destructor act
        // on any above zero. The error comes as the return value, not in errno.
        pid_ = -1;
        close(ready[0]);
        error_ = "cannot start " + program + ": " + std::strerror(failed);
        return false;
    }
    std::string number;
    long long deadline = NowMs() + timeoutMs;
    // A read may deliver only part of the number, so the pieces are gathered until the newline
    // that ends it.
    while (number.find('\n') == std::string::npos) {
        long long left = deadline - NowMs();
        pollfd fd{ready[0], POLLIN, 0};
        if (left <= 0 || (poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR)) {
            break;
        }
        char buffer[32];
        ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
            break;
        }
        if (got > 0) {
            number.append(buffer, static_cast<size_t>(got));
        }
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = program + " did not become ready";
        Kill();
        return false;
    }
    // Built in a fresh string: GCC 12 reports a false overlap when a literal goes before a temporary
    // or replaces a member's text.
    std::string display = ":";
    // Copies what precedes the newline: "12\n" gives ":12".
    display.append(number, 0, number.find('\n'));
    name_ = std::move(display);
    return true;
}

void XServer::Kill()
{
    // The guard matters because kill with a pid of -1 would signal every process the test may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Reap(pid_, 5000);
        pid_ = -1;
    }
}

XServer::~XServer()
{
    if (pid_ > 0) {
        // SIGTERM lets the server shut down in order and remove its own files; SIGKILL follows
        // only if it is still running after 3 seconds.
        kill(pid_, SIGTERM);
        if (!Reap(pid_, 3000)) {
            Kill();
        }
    }
}

} // namespace kivo::test
