// What screen readers were told of the window, and the events that tell them what changed.
#include "hosted/accessibility/ReaderView.h"

#include <string>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/MessageWriter.h"

namespace kivo {

namespace {

// Compares the window's present state with what was last told, and sends an AT-SPI signal for each
// difference. Update asks the tree for its activation, focus and pressed buttons, sends the events
// through Emit, and keeps what it told in active_, focus_ and pressed_ for the next comparison.
// The kept focus must be overwritten only after both focus events, as they are chosen by comparing
// old with new.
constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";

// An AT-SPI event: detail, two numbers, the data (a text, or 0), and no further properties.
void Emit(const DBusLibrary& dbus, DBusConnection* bus, const std::string& path, const char* interface,
    const char* member, const char* detail, int32_t detail1, const std::string* data = nullptr)
{
    DBusMessage* signal = dbus.dbus_message_new_signal(path.c_str(), interface, member);
    if (signal == nullptr) {
        return;
    }
    MessageWriter out(dbus, signal);
    out.String(detail);
    out.Int32(detail1);
    out.Int32(0);
    MessageWriter variant = out.Open(DBUS_TYPE_VARIANT, data != nullptr ? "s" : "i");
    if (data != nullptr) {
        variant.String(*data);
    } else {
        variant.Int32(0);
    }
    out.Close(variant);
    MessageWriter properties = out.Open(DBUS_TYPE_ARRAY, "{sv}");
    out.Close(properties);
    // A signal that could not be written whole is dropped. Sending takes a reference of its own,
    // so ours is released either way.
    if (out.Ok()) {
        dbus.dbus_connection_send(bus, signal, nullptr);
    }
    dbus.dbus_message_unref(signal);
}

void EmitFocus(const DBusLibrary& dbus, DBusConnection* bus, int32_t button, bool focused)
{
    std::string path = ButtonPath(button);
    Emit(dbus, bus, path, kObjectEvents, "StateChanged", "focused", focused ? 1 : 0);
    if (focused) {
        Emit(dbus, bus, path, "org.a11y.atspi.Event.Focus", "Focus", "", 0);
    }
}

int32_t FocusedButton(const AccessibleTree& tree)
{
    AccessibleButton button;
    // The tree ends the walk: Button returns false at the first index it does not have.
    for (int32_t i = 0; tree.Button(i, button); ++i) {
        if (button.focused) {
            return i;
        }
    }
    return -1;
}

} // namespace

void ReaderView::Update(const DBusLibrary& dbus, DBusConnection* bus, const AccessibleTree& tree, bool heard)
{
    // Without heard, active is false and focus is -1, so the comparisons below take back the focus
    // and the activation that were told.
    bool active = heard && tree.Active();
    int32_t focus = active ? FocusedButton(tree) : -1;
    // When focus goes from button 1 to 3, 1 is told as unfocused here and 3 as focused further
    // down, with any activation event in between.
    if (focus_ >= 0 && focus_ != focus) {
        EmitFocus(dbus, bus, focus_, false);
    }
    if (active_ != active) {
        std::string title = tree.Title();
        Emit(dbus, bus, kFramePath, kObjectEvents, "StateChanged", "active", active ? 1 : 0);
        Emit(dbus, bus, kFramePath, "org.a11y.atspi.Event.Window", active ? "Activate" : "Deactivate", "", 0, &title);
    }
    if (focus >= 0 && focus != focus_) {
        EmitFocus(dbus, bus, focus, true);
    }
    active_ = active;
    focus_ = focus;
    if (!heard) {
        // Once heard again, each button that is then pressed is told anew.
        pressed_.clear();
        return;
    }
    AccessibleButton button;
    for (int32_t i = 0; tree.Button(i, button); ++i) {
        size_t at = static_cast<size_t>(i);
        if (at >= pressed_.size()) {
            // A button seen for the first time counts as not pressed, so it is told only if it is
            // pressed now.
            pressed_.push_back(false);
        }
        if (pressed_[at] != button.pressed) {
            Emit(dbus, bus, ButtonPath(i), kObjectEvents, "StateChanged", "pressed", button.pressed ? 1 : 0);
            pressed_[at] = button.pressed;
        }
    }
}

} // namespace kivo
