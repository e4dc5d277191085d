// The seat: pointer and keyboard events on the display's windows, as the toolkit's display events.
#pragma once

#include <cstdint>
#include <vector>

#include "hosted/wayland/WaylandKeys.h"

struct wl_keyboard;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;

namespace kivo {

class EventWait;
struct WaylandConnection;
class WaylandWindow;

class WaylandInput {
public:
    // The keymap's trial is watched through `wait`.
    explicit WaylandInput(EventWait& wait) : wait_(wait) {}
    ~WaylandInput();
    WaylandInput(const WaylandInput&) = delete;
    WaylandInput& operator=(const WaylandInput&) = delete;

    // Binds the seat announced as global `name`; the first seat is the one used.
    void BindSeat(WaylandConnection& connection, wl_registry* registry, uint32_t name, uint32_t version);
    // The seat, and the serial of the last left-button press on it, which a move the compositor
    // carries out must name; null and 0 before there are.
    wl_seat* Seat() const { return seat_; }
    uint32_t PressSerial() const { return pressSerial_; }
    // A window that goes takes no more input.
    void Forget(const WaylandWindow* window);

    // Starts the trial of a keymap that waits for one; the display calls it as it first waits, so that
    // the first frame does not wait for the trial.
    void BeginKeymapTrial();
    // When the keymap's trial must have answered, or -1; one past it is ended by EndOverdueTrial.
    int64_t KeymapDeadlineMs() const;
    void EndOverdueTrial(int64_t nowMs);
    // The trial's descriptor while keys wait for its answer, else -1: the display then waits for the
    // answer first, since the wait for the compositor would not end when the keys are read.
    int TrialKeysWaitFor() const;
    void TakeTrialAnswer() { KeymapAnswered(); }

    // When a held key repeats next (CLOCK_MONOTONIC milliseconds), or -1.
    int64_t NextRepeatMs() const;
    // Queues the repeats that are due by `nowMs`.
    void Repeat(int64_t nowMs);

    // The listeners' work, public for the C callbacks.
    void SetCapabilities(uint32_t capabilities);
    void PointerEnter(wl_surface* surface, int32_t fixedX, int32_t fixedY);
    void PointerLeave();
    void PointerMotion(int32_t fixedX, int32_t fixedY);
    void PointerButton(uint32_t serial, uint32_t button, uint32_t state);
    void KeyboardEnter(wl_surface* surface);
    void KeyboardLeave();
    // `time` is the compositor's, in ms.
    void Key(uint32_t key, uint32_t state, uint32_t time);
    void Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void TakeKeymap(int fd, uint32_t size);
    KeyboardMap& keys() { return keys_; }
    void SetRepeat(int32_t rate, int32_t delayMs);

private:
    // A key (code, state, time) or a change of the modifiers that came while the keymap was being
    // decided.
    struct HeldKey {
        bool modifiers;
        uint32_t values[4];
    };

    WaylandWindow* WindowOf(wl_surface* surface) const;
    void Hold(const HeldKey& held);
    void KeymapAnswered();
    void WatchTrial();
    void QueuePointer(DisplayEvent::Kind kind, int32_t button);
    void QueueKey(DisplayEvent::Kind kind, uint32_t key, uint32_t time);

    EventWait& wait_;
    WaylandConnection* connection_ = nullptr;
    wl_seat* seat_ = nullptr;
    uint32_t seatVersion_ = 0;
    uint32_t pressSerial_ = 0;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    WaylandWindow* pointerFocus_ = nullptr;
    WaylandWindow* keyboardFocus_ = nullptr;
    // Surface coordinates in 24.8 fixed point.
    int32_t fixedX_ = 0;
    int32_t fixedY_ = 0;
    KeyboardMap keys_;
    // What came while the keymap was decided, in order, read once it is.
    std::vector<HeldKey> held_;
    // The trial's descriptor that the wait watches, or -1.
    int watchedTrial_ = -1;
    // Keys per second and the wait before the first repeat; rate 0 means no repeating.
    int32_t repeatRate_ = 25;
    int32_t repeatDelayMs_ = 600;
    uint32_t repeatKey_ = 0;
    int64_t repeatAtMs_ = -1;
};

} // namespace kivo
