// A compositor's process for one test, run as an unprivileged user when the test runs as root.
#include "tests/wayland/UserCompositor.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wayland-client.h>

#include "tests/support/Clock.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/SwayCompositor.h"

namespace kivo::test {

// Runs a compositor as a child process in a temporary folder that holds its log and the files made
// for it. Prepare comes first, since it sets the folder and the ids that WriteFile, Copy and
// Launch use; Launch then forks, and WaitForSocket polls until a Wayland client gets an answer.
// Only after that does Environment name the socket. A pid_ above zero stands for a child not yet
// reaped, which is why Running and Kill set it to -1.
std::string UserCompositor::Missing(const std::vector<const char*>& programs)
{
    for (const char* program : programs) {
        if (FindProgram(program).empty()) {
            return std::string(program) + " not found";
        }
    }
    if (geteuid() == 0 && getpwnam(kUser) == nullptr) {
        return std::string("running as root without the user ") + kUser + " (./dev creates it)";
    }
    return "";
}

UserCompositor::~UserCompositor()
{
    if (pid_ > 0) {
        // The negative pid signals the whole process group that setsid gave the child, so its
        // helpers are told to end too.
        kill(-pid_, SIGTERM);
        long long deadline = NowMs() + 3000;
        // Zero means the child still runs; its pid or an error ends the loop. A compositor that
        // ignores SIGTERM for 3 s is killed.
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (NowMs() > deadline) {
                Kill();
                break;
            }
            usleep(5000);
        }
    }
    if (!runtimeDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
}

bool UserCompositor::Prepare()
{
    // mkdtemp writes the final name into this array, so it cannot be a string literal. The folder
    // is open to its owner only, hence the chown below when another user runs the compositor.
    char pattern[] = "/tmp/kivo-compositor-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error_ = "cannot make a runtime folder";
        return false;
    }
    runtimeDir_ = pattern;
    uid_ = geteuid();
    gid_ = getegid();
    if (uid_ == 0) {
        passwd* user = getpwnam(kUser);
        if (user == nullptr) {
            error_ = std::string("no user ") + kUser;
            return false;
        }
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        if (chown(runtimeDir_.c_str(), uid_, gid_) != 0) {
            error_ = "cannot hand the runtime folder to " + std::string(kUser);
            return false;
        }
    }
    return true;
}

std::string UserCompositor::WriteFile(const std::string& name, const std::string& content)
{
    std::string path = runtimeDir_ + "/" + name;
    std::ofstream(path) << content;
    // Without root these are the test's own ids, and the call changes nothing.
    if (chown(path.c_str(), uid_, gid_) != 0) {
        return "";
    }
    return path;
}

std::string UserCompositor::Copy(const std::string& program)
{
    std::string path = runtimeDir_ + "/" + std::filesystem::path(program).filename().string();
    std::error_code failed;
    std::filesystem::copy_file(program, path, failed);
    if (failed || chown(path.c_str(), uid_, gid_) != 0 || chmod(path.c_str(), 0755) != 0) {
        return "";
    }
    return path;
}

bool UserCompositor::Launch(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    std::vector<std::string> variables = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + runtimeDir_, "XDG_RUNTIME_DIR=" + runtimeDir_};
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    // The pointers lead into the strings of `variables`, which must not change or go away before
    // execve.
    for (std::string& entry : variables) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (std::string& argument : arguments) {
        args.push_back(argument.data());
    }
    args.push_back(nullptr);
    std::string log = runtimeDir_ + "/compositor.log";
    uid_t uid = uid_;
    gid_t gid = gid_;
    pid_ = fork();
    if (pid_ == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // A session of its own, so that signals meant for the test do not reach it, and its helpers
        // end with it.
        setsid();
        // A signal mask survives execve, so a signal blocked in the test, SIGTERM for instance,
        // would stay blocked in the compositor.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The user id goes last: once it is given up, the process may no longer change its groups.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            _exit(127);
        }
        execve(args[0], args.data(), envp.data());
        // _exit keeps the forked copy from running the test's exit handlers. Launch has already
        // returned true by then, so a failed exec shows only when Running finds the child ended.
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = "cannot fork";
        return false;
    }
    return true;
}

bool UserCompositor::Running()
{
    // This reaps the child, after which the system may reuse its pid; forgetting it keeps later
    // signals from reaching a stranger.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = "the compositor ended:\n" + Log();
    }
    return pid_ > 0;
}

bool UserCompositor::WaitForSocket(const std::string& name, int timeoutMs)
{
    std::string path = runtimeDir_ + "/" + name;
    long long deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline && Running()) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // The display takes over the descriptor and closes it, so only a failed connect closes
            // it by hand.
            wl_display* display = wl_display_connect_to_fd(fd);
            // A connection can succeed while the compositor is still starting; a completed
            // roundtrip shows that it handles requests.
            bool answers = display != nullptr && wl_display_roundtrip(display) >= 0;
            if (display != nullptr) {
                wl_display_disconnect(display);
            }
            if (answers) {
                socket_ = name;
                return true;
            }
        } else if (fd >= 0) {
            close(fd);
        }
        usleep(20000);
    }
    // When the compositor ended, Running has already stored the reason, which is kept.
    if (error_.empty()) {
        error_ = "the compositor did not answer on " + name + ":\n" + Log();
    }
    return false;
}

void UserCompositor::Kill()
{
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::vector<std::string> UserCompositor::Environment() const
{
    return {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + socket_, "DISPLAY"};
}

std::string UserCompositor::Log() const
{
    return ReadFile(runtimeDir_ + "/compositor.log");
}

} // namespace kivo::test
