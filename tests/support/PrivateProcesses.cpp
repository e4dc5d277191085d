// Runs a test in a process-id namespace of its own with its own /proc, so that no LAUNCHER.EX2
// outside it can trip the guard of the launchers it starts, and none of those can trip one outside.
//
//   kivo_private_processes TEST [ARGS...]   the test inside one; without one, directly (see below)
//   kivo_private_processes --check          status 0 when this machine gives a private namespace
//
// Where the machine allows none (not root and no unprivileged user namespaces), the test runs
// directly, unless a LAUNCHER.EX2 already runs: then it is skipped with one line and status 77.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int skippedStatus = 77;
constexpr char readyByte = '+';

bool WriteFile(const std::string& path, const std::string& content)
{
    int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    bool written = write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(file);
    return written;
}

// Without root, a user namespace of its own gives the child the right to the others. Our ids map to
// themselves, so files keep their owners, and the exec of the test as that user drops those rights.
bool MapOwnIds(pid_t child)
{
    std::string proc = "/proc/" + std::to_string(child);
    std::string uid = std::to_string(geteuid());
    std::string gid = std::to_string(getegid());
    return WriteFile(proc + "/uid_map", uid + " " + uid + " 1\n") && WriteFile(proc + "/setgroups", "deny") &&
           WriteFile(proc + "/gid_map", gid + " " + gid + " 1\n");
}

std::string Failure(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// In the new namespace: a /proc that shows only its processes, mounted where nobody outside sees it.
std::string MountOwnProc()
{
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Failure("private mounts");
    }
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return Failure("mount /proc");
    }
    return "";
}

struct FirstProcessArguments {
    char** test;
    int go;
    int ready;
};

// Waits for the test's status, reaping every orphan of the namespace meanwhile.
int WaitForTest(pid_t test)
{
    for (;;) {
        int status = 0;
        pid_t pid = wait(&status);
        if (pid == test) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (pid < 0 && errno != EINTR) {
            return 127;
        }
    }
}

// The namespace's first process: it runs the test and reaps until the test ends; its own end then
// ends whatever the test left behind.
int RunAsFirstProcess(void* raw)
{
    const FirstProcessArguments& arguments = *static_cast<FirstProcessArguments*>(raw);
    // Ended with the wrapper, so that a test killed on timeout takes its namespace along.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char go = 0;
    if (read(arguments.go, &go, 1) != 1) {
        return 1;
    }
    std::string failure = MountOwnProc();
    if (!failure.empty()) {
        ssize_t ignored = write(arguments.ready, failure.data(), failure.size());
        (void)ignored;
        return 1;
    }
    if (write(arguments.ready, &readyByte, 1) != 1) {
        return 1;
    }
    if (arguments.test == nullptr) {
        return 0;
    }
    pid_t test = fork();
    if (test == 0) {
        execv(arguments.test[0], arguments.test);
        std::printf("cannot run %s: %s\n", arguments.test[0], std::strerror(errno));
        std::fflush(stdout);
        _exit(127);
    }
    return test < 0 ? 127 : WaitForTest(test);
}

// The first process's stack; it lives only until that process has forked the test.
alignas(16) char firstProcessStack[256 * 1024];

// Starts the first process of new pid and mount namespaces (with a user namespace where we are not
// root, or root lacks the right); this process itself stays where it is.
pid_t StartFirstProcess(FirstProcessArguments& arguments, bool& ownUserNamespace, std::string& why)
{
    char* stackTop = firstProcessStack + sizeof firstProcessStack;
    int flags = CLONE_NEWPID | CLONE_NEWNS | SIGCHLD;
    ownUserNamespace = false;
    if (geteuid() == 0) {
        pid_t first = clone(RunAsFirstProcess, stackTop, flags, &arguments);
        if (first > 0) {
            return first;
        }
    }
    ownUserNamespace = true;
    pid_t first = clone(RunAsFirstProcess, stackTop, flags | CLONE_NEWUSER, &arguments);
    if (first < 0) {
        why = Failure("clone");
    }
    return first;
}

// Runs the test (or, for `test` null, nothing) in a private namespace; false with `why` filled when
// the machine does not allow one, and then nothing has run.
bool RunInPrivateNamespace(char** test, int& status, std::string& why)
{
    int go[2];
    int ready[2];
    if (pipe2(go, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0) {
        why = Failure("pipe");
        return false;
    }
    FirstProcessArguments arguments{test, go[0], ready[1]};
    std::fflush(nullptr);
    bool ownUserNamespace = false;
    pid_t first = StartFirstProcess(arguments, ownUserNamespace, why);
    close(go[0]);
    close(ready[1]);
    bool started = first > 0;
    if (started && ownUserNamespace && !MapOwnIds(first)) {
        why = Failure("user namespace id maps");
        started = false;
    }
    // Closing `go` unwritten tells the first process to end.
    started = started && write(go[1], &readyByte, 1) == 1;
    close(go[1]);
    char answer[256];
    ssize_t got = started ? read(ready[0], answer, sizeof answer) : 0;
    close(ready[0]);
    if (started && (got != 1 || answer[0] != readyByte)) {
        why = got > 0 ? std::string(answer, static_cast<size_t>(got)) : "the namespace's first process failed";
        started = false;
    }
    int ended = 0;
    while (first > 0 && waitpid(first, &ended, 0) < 0 && errno == EINTR) {
    }
    if (!started) {
        return false;
    }
    status = WIFEXITED(ended) ? WEXITSTATUS(ended) : 128 + WTERMSIG(ended);
    return true;
}

// The process id of a process whose command name is LAUNCHER.EX2, or 0 when none runs.
long RunningLauncher()
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    long found = 0;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        std::string path = std::string("/proc/") + entry->d_name + "/comm";
        char name[32] = {};
        int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            continue;
        }
        ssize_t got = read(file, name, sizeof name - 1);
        close(file);
        if (got > 0 && std::strcmp(name, "LAUNCHER.EX2\n") == 0) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

bool ListsTests(char** test)
{
    for (char** arg = test; *arg != nullptr; ++arg) {
        if (std::strcmp(*arg, "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEST [ARGS...] | --check\n", argv[0]);
        return 2;
    }
    bool check = std::strcmp(argv[1], "--check") == 0;
    char** test = check ? nullptr : argv + 1;
    int status = 0;
    std::string why;
    if (RunInPrivateNamespace(test, status, why)) {
        return status;
    }
    if (check) {
        std::printf("no private process-id namespace: %s\n", why.c_str());
        return 1;
    }
    // Listing the tests starts no launcher.
    long other = ListsTests(test) ? 0 : RunningLauncher();
    if (other != 0) {
        std::printf("skipped: LAUNCHER.EX2 (pid %ld) runs and this machine gives tests no private "
                    "process-id namespace (%s)\n", other, why.c_str());
        return skippedStatus;
    }
    execv(test[0], test);
    std::printf("cannot run %s: %s\n", test[0], std::strerror(errno));
    return 127;
}
