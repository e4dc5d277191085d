// Program start: the mapped file itself, detached in its own session, clean, and never left a zombie.
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include "hosted/os/KivoRoot.h"
#include "platform/KivoAPI.h"

extern char** environ;

namespace kivo {
namespace {

// Started programs are never waited for, so the kernel is told to reap them as they end: SIGCHLD
// keeps its default disposition, with SA_NOCLDWAIT, so an ended child leaves no zombie and no
// handler runs (none can interrupt the event loop or race a waitpid). It holds for the whole
// process, which waits for no child of its own; the started programs get default signals again.
bool ReapChildrenAsTheyEnd()
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    action.sa_flags = SA_NOCLDWAIT;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGCHLD, &action, nullptr) == 0;
}

// A new session (it outlives the launcher and its terminal), default signal dispositions, an empty
// signal mask and only descriptors 0, 1 and 2.
bool Spawn(const char* file)
{
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return false;
    }
    sigset_t allSignals;
    sigset_t noSignals;
    sigfillset(&allSignals);
    sigemptyset(&noSignals);
    bool prepared = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                                                              POSIX_SPAWN_SETSIGMASK) == 0 &&
                    posix_spawnattr_setsigdefault(&attributes, &allSignals) == 0 &&
                    posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
                    posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    // The file itself is run, never a shell: its name is a name, whatever characters it holds.
    char* arguments[] = {const_cast<char*>(file), nullptr};
    pid_t child = 0;
    bool started = prepared && posix_spawn(&child, file, &actions, &attributes, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return started;
}

} // namespace
} // namespace kivo

// The mode is not used. Non-zero when the program started; 0 when the path does not map or the
// file cannot be run (missing, a folder, not executable, not a program).
int32_t kivoapi_call_process_execute_file(const char* path, int32_t /*mode*/)
{
    kivo::HostPath hostPath;
    if (!kivo::MapKivoPath(path, hostPath)) {
        return 0;
    }
    static const bool reaping = kivo::ReapChildrenAsTheyEnd();
    if (!reaping) {
        return 0;
    }
    return kivo::Spawn(hostPath.text) ? 1 : 0;
}
