// A keymap compiled first in a short-lived child, so that text which crashes the keymap compiler, or
// asks it for all memory or time, costs the child and not the program.
#include "hosted/wayland/KeymapTrial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/XkbLibrary.h"

// A sanitizer's report of the child's end would run the program's last words (a fuzzer writes the
// input as a crash of its own); the child clears them. Null where no sanitizer is linked.
extern "C" [[gnu::weak]] void __sanitizer_set_death_callback(void (*callback)());

namespace kivo {
namespace {

// What a real keymap needs many times over, in address space beyond what the child starts with, and
// in time; a text past these is no keymap worth waiting for.
constexpr rlim_t kAddressSpaceBudget = rlim_t{256} << 20;
constexpr rlim_t kCpuSeconds = 2;
constexpr int32_t kAnswerMs = 5000;
constexpr char kCompiled = 'Y';

// The address space the child has now, from /proc/self/statm (its first field, in pages); 0 when it
// cannot be read, and the budget is then the whole bound.
rlim_t AddressSpaceNow()
{
    int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return 0;
    }
    char text[64] = {};
    ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    rlim_t pages = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
        pages = pages * 10 + static_cast<rlim_t>(text[i] - '0');
    }
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// The child: nothing of the program's but the text and the answer's pipe, silent, bounded, and ended
// by a fault the plain way, with no core file.
[[noreturn]] void Try(const XkbLibrary& xkb, const char* text, size_t size, int answer, pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(1);
    }
    for (int fault : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGSYS, SIGXCPU}) {
        signal(fault, SIG_DFL);
    }
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(nullptr);
    }
    int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int standard = 0; standard <= 2 && quiet >= 0; ++standard) {
        dup2(quiet, standard);
    }
    close_range(3, static_cast<unsigned>(answer) - 1, 0);
    close_range(static_cast<unsigned>(answer) + 1, ~0u, 0);
    rlimit none{0, 0};
    rlimit cpu{kCpuSeconds, kCpuSeconds + 1};
    rlim_t space = AddressSpaceNow() + kAddressSpaceBudget;
    rlimit addressSpace{space, space};
    if (setrlimit(RLIMIT_CORE, &none) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        setrlimit(RLIMIT_AS, &addressSpace) != 0) {
        _exit(1);
    }
    xkb_context* context = NewKeymapContext(xkb);
    xkb_keymap* keymap = context != nullptr ? xkb.xkb_keymap_new_from_buffer(context, text, size, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                             XKB_KEYMAP_COMPILE_NO_FLAGS)
                                            : nullptr;
    xkb_state* state = keymap != nullptr ? xkb.xkb_state_new(keymap) : nullptr;
    if (state == nullptr) {
        _exit(1);
    }
    // Every key as a key press reads it, so that a keymap that only breaks there breaks here.
    struct Reading {
        const XkbLibrary* xkb;
        xkb_state* state;
    } reading{&xkb, state};
    xkb.xkb_keymap_key_for_each(
        keymap,
        [](xkb_keymap* map, xkb_keycode_t code, void* data) {
            auto* keys = static_cast<Reading*>(data);
            xkb_layout_index_t layout = keys->xkb->xkb_state_key_get_layout(keys->state, code);
            const xkb_keysym_t* symbols = nullptr;
            if (layout != XKB_LAYOUT_INVALID) {
                keys->xkb->xkb_keymap_key_get_syms_by_level(map, code, layout, 0, &symbols);
            }
            keys->xkb->xkb_keymap_key_repeats(map, code);
        },
        &reading);
    xkb.xkb_state_mod_name_is_active(state, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE);
    char compiled = kCompiled;
    _exit(write(answer, &compiled, 1) == 1 ? 0 : 1);
}

} // namespace

// The library's messages about a text would be lines of its own beside ours.
xkb_context* NewKeymapContext(const XkbLibrary& xkb)
{
    xkb_context* context = xkb.xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context != nullptr) {
        xkb.xkb_context_set_log_fn(context, [](xkb_context*, xkb_log_level, const char*, va_list) {});
    }
    return context;
}

KeymapTrial::~KeymapTrial()
{
    End(Answered());
}

bool KeymapTrial::Start(const XkbLibrary& xkb, const char* text, size_t size)
{
    End(Answered());
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        Try(xkb, text, size, pipe[1], parent);
    }
    close(pipe[1]);
    if (child < 0) {
        close(pipe[0]);
        return false;
    }
    child_ = child;
    answer_ = pipe[0];
    deadlineMs_ = DeadlineAfter(kAnswerMs);
    return true;
}

bool KeymapTrial::Finish()
{
    if (child_ <= 0) {
        return false;
    }
    char compiled = 0;
    ssize_t got = -1;
    do {
        got = read(answer_, &compiled, 1);
    } while (got < 0 && errno == EINTR);
    End(got >= 0);
    return got == 1 && compiled == kCompiled;
}

// Whether the child has answered or ended, without waiting.
bool KeymapTrial::Answered() const
{
    pollfd shown{answer_, POLLIN, 0};
    return answer_ >= 0 && poll(&shown, 1, 0) == 1;
}

// The pipe's end is open as long as the child lives, so one that has neither answered nor ended is
// still there and its id still its own: it is killed. Then it is reaped (where the program lets the
// kernel reap its children, the wait ends once it is gone).
void KeymapTrial::End(bool answered)
{
    if (child_ > 0) {
        if (!answered) {
            kill(child_, SIGKILL);
        }
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    if (answer_ >= 0) {
        close(answer_);
        answer_ = -1;
    }
    deadlineMs_ = -1;
}

} // namespace kivo
