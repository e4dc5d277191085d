// A keymap compiled first in a short-lived child, so that text which crashes the keymap compiler, or
// asks it for all memory or time, costs the child and not the program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct xkb_context;

namespace kivo {

struct XkbLibrary;

// The context every keymap is compiled in, here and in the child: the same, and quiet; null when
// memory is short.
xkb_context* NewKeymapContext(const XkbLibrary& xkb);

class KeymapTrial {
public:
    KeymapTrial() = default;
    // A trial still running is ended, its child killed and reaped.
    ~KeymapTrial();
    KeymapTrial(const KeymapTrial&) = delete;
    KeymapTrial& operator=(const KeymapTrial&) = delete;

    // Forks a child that compiles `text` (`size` bytes, without its NUL) with `xkb` and looks up
    // every key of it as the program would, bounded in address space and time; false when none can
    // be started.
    bool Start(const XkbLibrary& xkb, const char* text, size_t size);
    bool Running() const { return child_ > 0; }
    // Shows POLLIN (or a hang-up) once the child has answered or ended; -1 while none runs.
    int Descriptor() const { return answer_; }
    // When the child must have answered (MonotonicMs), -1 while none runs.
    int64_t DeadlineMs() const { return deadlineMs_; }

    // Whether the text compiled there: read once Descriptor shows or the deadline passed; a child
    // still running is killed. Either way it is reaped and the trial is over.
    bool Finish();

private:
    bool Answered() const;
    void End(bool answered);

    pid_t child_ = -1;
    int answer_ = -1;
    int64_t deadlineMs_ = -1;
};

} // namespace kivo
