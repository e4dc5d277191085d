// The stop signals SIGINT, SIGTERM and SIGHUP: status 0 wherever they come, a descriptor in the loop.
#include "hosted/display/StopSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace kivo {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals the loop takes: not those ignored, which a blocked set would queue for the
// descriptor instead of dropping, so that a signal ignored at start (nohup) would end the loop.
sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals) {
        struct sigaction current{};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_IGN) {
            sigaddset(&set, signal);
        }
    }
    return set;
}

void EndAtOnce(int /*signal*/)
{
    _exit(0);
}

} // namespace

void TakeProcessSignals()
{
    struct sigaction action{};
    action.sa_handler = EndAtOnce;
    sigfillset(&action.sa_mask);
    for (int signal : kStopSignals) {
        struct sigaction previous{};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int MakeStopSignalDescriptor()
{
    sigset_t set = StopSet();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        return -1;
    }
    int descriptor = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor < 0) {
        // Blocked signals that nobody reads would make the process deaf to them.
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
    return descriptor;
}

bool ReadStopSignal(int descriptor)
{
    if (descriptor < 0) {
        return false;
    }
    signalfd_siginfo info;
    ssize_t got = -1;
    do {
        got = read(descriptor, &info, sizeof info);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof info);
}

} // namespace kivo
