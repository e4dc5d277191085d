// The seat: pointer and keyboard events on the display's windows, as the toolkit's display events.
#include "hosted/wayland/WaylandInput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include <wayland-client.h>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/WaylandConnection.h"
#include "hosted/wayland/WaylandWindow.h"

namespace kivo {
namespace {

// Linux's codes of the mouse buttons.
constexpr uint32_t kButtonLeft = 0x110;
constexpr uint32_t kButtonRight = 0x111;
constexpr uint32_t kButtonMiddle = 0x112;
// Keys held while a keymap is decided: a few seconds of typing; a flood beyond is dropped.
constexpr size_t kMostHeldKeys = 256;

WaylandInput& InputOf(void* data)
{
    // Every listener below is added with the WaylandInput itself as its data, so the cast back
    // holds for the seat, the pointer and the keyboard alike.
    return *static_cast<WaylandInput*>(data);
}

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    InputOf(data).SetCapabilities(capabilities);
}

// The library calls through the listener table, so an event of no interest still needs a function
// in its slot.
void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

void PointerEnterEvent(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    InputOf(data).PointerEnter(surface, x, y);
}

void PointerLeaveEvent(void* data, wl_pointer*, uint32_t, wl_surface*)
{
    InputOf(data).PointerLeave();
}

void PointerMotionEvent(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    InputOf(data).PointerMotion(x, y);
}

void PointerButtonEvent(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state)
{
    InputOf(data).PointerButton(serial, button, state);
}

// The wheel and the grouping of pointer events mean nothing to the toolkit.
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

// The entries stand in the protocol's order of events, and the table is static because the library
// keeps a pointer to it, not a copy.
const wl_pointer_listener kPointerListener = {PointerEnterEvent, PointerLeaveEvent, PointerMotionEvent, PointerButtonEvent,
                                              PointerAxis, PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete,
                                              PointerAxisValue120};

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        // The descriptor belongs to the client once the event arrives, so a keymap that is not
        // taken must still be closed, or each one would leak a descriptor.
        close(fd);
        return;
    }
    InputOf(data).TakeKeymap(fd, size);
}

// The array of keys already down is passed over: a key held while the focus arrives makes no key
// event.
void KeyboardEnterEvent(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*)
{
    InputOf(data).KeyboardEnter(surface);
}

void KeyboardLeaveEvent(void* data, wl_keyboard*, uint32_t, wl_surface*)
{
    InputOf(data).KeyboardLeave();
}

void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t time, uint32_t key, uint32_t state)
{
    InputOf(data).Key(key, state, time);
}

void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    InputOf(data).Modifiers(depressed, latched, locked, group);
}

void KeyboardRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay)
{
    InputOf(data).SetRepeat(rate, delay);
}

const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnterEvent, KeyboardLeaveEvent, KeyboardKey,
                                                KeyboardModifiers, KeyboardRepeatInfo};

// Surface units in 24.8 fixed point as device pixels: within those of the surface unit under the
// pointer, which at a fractional scale start at the nearest device pixel to the unit's edge. Exact in
// integers, and without libm, which the module would map for it.
int32_t DevicePixel(int32_t fixed, ScaleFactor scale)
{
    constexpr int64_t kFixedOne = 256;
    // Flooring, not truncating, keeps positions left of or above the surface negative: -256 is
    // unit -1, and so is -1.
    int64_t unit = ScaleFactor::FloorDivide(fixed, kFixedOne);
    int64_t device = ScaleFactor::FloorDivide(int64_t{fixed} * scale.In120ths(), kFixedOne * ScaleFactor::kOne);
    // At a scale of 150/120, fixed 768 is unit 3 and scales to 3.75, floored to 3; but unit 3
    // starts at the device pixel nearest 3.75, which is 4, so the clamp gives 4. The bounds are in
    // order only while a unit covers at least one device pixel.
    int64_t held = std::clamp(device, scale.ToDevice(unit), scale.ToDevice(unit + 1) - 1);
    return static_cast<int32_t>(std::clamp<int64_t>(held, INT32_MIN, INT32_MAX));
}

} // namespace

WaylandInput::~WaylandInput()
{
    // The wait holds this object as its callback's argument, so the watch must go before the
    // object does.
    if (watchedTrial_ >= 0) {
        wait_.Unwatch(watchedTrial_);
    }
    if (pointer_ != nullptr) {
        wl_pointer_destroy(pointer_);
    }
    if (keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
}

void WaylandInput::BindSeat(WaylandConnection& connection, wl_registry* registry, uint32_t name, uint32_t version)
{
    // The first seat announced is the one used; later ones are ignored.
    if (seat_ != nullptr) {
        return;
    }
    connection_ = &connection;
    // Version 5 has the pointer's frame and axis events the listener above answers; 4 the repeat info.
    seatVersion_ = std::min<uint32_t>(version, 5);
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, seatVersion_));
    // The listener is in place before anything more is dispatched, so the seat's first
    // capabilities event is not missed.
    wl_seat_add_listener(seat_, &kSeatListener, this);
}

void WaylandInput::SetCapabilities(uint32_t capabilities)
{
    // Each event carries the whole set of capabilities, so it is compared with the objects already
    // held: a repeated one changes nothing.
    bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!pointer && pointer_ != nullptr) {
        // No leave event can come once the pointer is destroyed, so the leave is played here,
        // while the focus is still set and the move outside can be queued.
        PointerLeave();
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
    }
    if (keyboard && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!keyboard && keyboard_ != nullptr) {
        KeyboardLeave();
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
    }
}

// Must run before a window is destroyed, as the focus pointers do not own it. No event is queued
// for the loss, unlike in the leave handlers.
void WaylandInput::Forget(const WaylandWindow* window)
{
    if (pointerFocus_ == window) {
        pointerFocus_ = nullptr;
    }
    if (keyboardFocus_ == window) {
        keyboardFocus_ = nullptr;
        repeatAtMs_ = -1;
    }
}

WaylandWindow* WaylandInput::WindowOf(wl_surface* surface) const
{
    for (WaylandWindow* window : connection_->windows) {
        if (window->Surface() == surface) {
            return window;
        }
    }
    // Null becomes the focus, and events for a surface that is none of the listed windows are then
    // dropped.
    return nullptr;
}

void WaylandInput::QueuePointer(DisplayEvent::Kind kind, int32_t button)
{
    if (pointerFocus_ == nullptr) {
        return;
    }
    DisplayEvent event;
    event.kind = kind;
    // The scale is applied when the event is queued; one already waiting keeps the pixels it got.
    event.x = DevicePixel(fixedX_, connection_->scale);
    event.y = DevicePixel(fixedY_, connection_->scale);
    event.button = button;
    // Only the pointer's last place matters: a move replaces a move not yet taken.
    std::deque<DisplayEvent>& events = connection_->events;
    // Only the last event in the queue may be replaced, so a move never passes a press: move,
    // down, move stay three events, while move, move become one.
    if (kind == DisplayEvent::Kind::MouseMove && !events.empty() && events.back().kind == DisplayEvent::Kind::MouseMove) {
        events.back() = event;
    } else {
        events.push_back(event);
    }
}

void WaylandInput::PointerEnter(wl_surface* surface, int32_t fixedX, int32_t fixedY)
{
    // The focus comes first, since the motion is dropped without one.
    pointerFocus_ = WindowOf(surface);
    PointerMotion(fixedX, fixedY);
}

// The pointer leaving is told as a move outside the window, so hovering ends.
void WaylandInput::PointerLeave()
{
    fixedX_ = wl_fixed_from_int(-1);
    fixedY_ = wl_fixed_from_int(-1);
    // Queued before the focus is cleared, or it would be dropped. Fixed -1 gives a negative device
    // pixel at whatever scale, because the clamp's upper bound is the pixel before unit 0.
    QueuePointer(DisplayEvent::Kind::MouseMove, 0);
    pointerFocus_ = nullptr;
}

void WaylandInput::PointerMotion(int32_t fixedX, int32_t fixedY)
{
    fixedX_ = fixedX;
    fixedY_ = fixedY;
    QueuePointer(DisplayEvent::Kind::MouseMove, 0);
}

void WaylandInput::PointerButton(uint32_t serial, uint32_t button, uint32_t state)
{
    if (button == kButtonLeft && state == WL_POINTER_BUTTON_STATE_PRESSED) {
        pressSerial_ = serial;
    }
    // The toolkit's numbers do not follow Linux's order: middle is 2 and right is 3. Any other
    // button becomes 0 and is dropped.
    int32_t number = button == kButtonLeft ? 1 : button == kButtonMiddle ? 2 : button == kButtonRight ? 3 : 0;
    if (number == 0) {
        return;
    }
    bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    QueuePointer(pressed ? DisplayEvent::Kind::MouseDown : DisplayEvent::Kind::MouseUp, number);
}

void WaylandInput::KeyboardEnter(wl_surface* surface)
{
    keyboardFocus_ = WindowOf(surface);
    if (keyboardFocus_ != nullptr) {
        DisplayEvent event;
        event.kind = DisplayEvent::Kind::KeyboardGained;
        connection_->events.push_back(event);
    }
}

void WaylandInput::KeyboardLeave()
{
    if (keyboardFocus_ != nullptr) {
        DisplayEvent event;
        event.kind = DisplayEvent::Kind::KeyboardLost;
        connection_->events.push_back(event);
    }
    keyboardFocus_ = nullptr;
    // The key's release will not be told here once the focus is gone; a repeat left running would
    // go on at the next enter.
    repeatAtMs_ = -1;
}

void WaylandInput::QueueKey(DisplayEvent::Kind kind, uint32_t key, uint32_t time)
{
    DisplayEvent event;
    // Without a focus the key is not even translated; a key that translates to nothing queues
    // nothing.
    if (keyboardFocus_ != nullptr && keys_.Translate(key, kind == DisplayEvent::Kind::KeyDown, event)) {
        event.detail.time = time;
        connection_->events.push_back(event);
    }
}

void WaylandInput::Key(uint32_t key, uint32_t state, uint32_t time)
{
    if (keys_.Deciding()) {
        // Held before the trial begins, because a trial that is decided at once replays the held
        // keys from within BeginKeymapTrial, this one included.
        Hold(HeldKey{false, {key, state, time, 0}});
        BeginKeymapTrial();
        return;
    }
    bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    QueueKey(down ? DisplayEvent::Kind::KeyDown : DisplayEvent::Kind::KeyUp, key, time);
    // The compositor does not repeat keys; the client does, as the X server would.
    if (down && repeatRate_ > 0 && keys_.Repeats(key)) {
        // The newest repeating key takes over: with A held, pressing B repeats B, and releasing A
        // then leaves B repeating.
        repeatKey_ = key;
        repeatAtMs_ = MonotonicMs() + repeatDelayMs_;
    } else if (!down && key == repeatKey_) {
        repeatAtMs_ = -1;
    }
}

void WaylandInput::Modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    if (keys_.Deciding()) {
        // Modifiers share the list with the keys, so that a Shift before a letter is still before
        // it when both are replayed.
        Hold(HeldKey{true, {depressed, latched, locked, group}});
        return;
    }
    keys_.SetModifiers(depressed, latched, locked, group);
}

void WaylandInput::Hold(const HeldKey& held)
{
    if (held_.size() < kMostHeldKeys) {
        held_.push_back(held);
    }
}

void WaylandInput::TakeKeymap(int fd, uint32_t size)
{
    keys_.Take(fd, size);
    // A trial of the keymap before has ended with it.
    WatchTrial();
}

void WaylandInput::BeginKeymapTrial()
{
    // Callers may ask at any time, as each wait and each held key does: a decided keymap or a
    // running trial makes this a no-op.
    if (!keys_.Deciding() || keys_.trial().Running()) {
        return;
    }
    keys_.BeginTrial();
    WatchTrial();
    // The trial can be settled without ever running; no descriptor would then report it, so the
    // held keys are replayed here.
    if (!keys_.Deciding()) {
        KeymapAnswered();
    }
}

int64_t WaylandInput::KeymapDeadlineMs() const
{
    return keys_.trial().DeadlineMs();
}

int WaylandInput::TrialKeysWaitFor() const
{
    // With no keys held there is no reason to put the trial before the compositor's events, and
    // the watch alone brings its answer.
    return held_.empty() ? -1 : keys_.trial().Descriptor();
}

void WaylandInput::EndOverdueTrial(int64_t nowMs)
{
    int64_t deadline = keys_.trial().DeadlineMs();
    // A negative deadline means no trial is running. An overdue one is ended just as an answered
    // one is, so that held keys do not wait for good.
    if (deadline >= 0 && nowMs >= deadline) {
        KeymapAnswered();
    }
}

// The keymap is decided: the keys that waited for it are read with it, in the order they came.
void WaylandInput::KeymapAnswered()
{
    // Ended before the replay, because Key and Modifiers hold again whatever reaches them while
    // the keymap is undecided.
    keys_.EndTrial();
    WatchTrial();
    std::vector<HeldKey> held;
    // The list is emptied first, so a key held again during the replay goes into a fresh list and
    // not into the one being walked.
    held.swap(held_);
    for (const HeldKey& key : held) {
        if (key.modifiers) {
            Modifiers(key.values[0], key.values[1], key.values[2], key.values[3]);
        } else {
            Key(key.values[0], key.values[1], key.values[2]);
        }
    }
}

// The wait watches the trial's descriptor while there is one, and no other.
void WaylandInput::WatchTrial()
{
    int fd = keys_.trial().Descriptor();
    if (fd == watchedTrial_) {
        return;
    }
    // The old descriptor is unwatched before the new one is stored, as its number is known only
    // from watchedTrial_.
    if (watchedTrial_ >= 0) {
        wait_.Unwatch(watchedTrial_);
    }
    watchedTrial_ = fd;
    if (fd >= 0) {
        wait_.Watch(fd, POLLIN, [](void* input) { static_cast<WaylandInput*>(input)->KeymapAnswered(); }, this);
    }
}

void WaylandInput::SetRepeat(int32_t rate, int32_t delayMs)
{
    repeatRate_ = std::max(0, rate);
    repeatDelayMs_ = std::max(0, delayMs);
    // A rate of 0 means no repeat, and also stops one already under way.
    if (repeatRate_ == 0) {
        repeatAtMs_ = -1;
    }
}

int64_t WaylandInput::NextRepeatMs() const
{
    return repeatAtMs_;
}

void WaylandInput::Repeat(int64_t nowMs)
{
    if (repeatAtMs_ < 0 || nowMs < repeatAtMs_ || repeatRate_ <= 0) {
        return;
    }
    // A repeat is a further KeyDown with no KeyUp between, stamped with the time of the wake-up.
    QueueKey(DisplayEvent::Kind::KeyDown, repeatKey_, static_cast<uint32_t>(nowMs));
    // A late wake-up repeats once and goes on from now, rather than flooding the form.
    int64_t period = 1000 / repeatRate_ > 0 ? 1000 / repeatRate_ : 1;
    // At 25 a second the period is 40 ms. Due at 1000 and woken at 1010, the next is at 1040, so
    // the pace holds; woken at 1100, 1040 is already past and the next is at 1140. Rates above
    // 1000 are held to 1 ms.
    repeatAtMs_ += period;
    if (repeatAtMs_ <= nowMs) {
        repeatAtMs_ = nowMs + period;
    }
}

} // namespace kivo
