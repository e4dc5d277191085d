// What the bridge asks of the registry once embedded, without waiting for the answers: which screen
// readers listen for keys, and whether one of them keeps a key; and the registry's signals it hears.
#pragma once

#include <cstdint>

#include "hosted/accessibility/DBusLibrary.h"
#include "hosted/display/Display.h"

namespace kivo {

// Subscribes the connection to the registry's coming and going and to the key listeners' changes;
// false when the requests cannot go.
bool HearRegistry(const DBusLibrary& dbus, DBusConnection* bus);

enum class RegistryNews {
    Nothing,
    // The registry's name has a new owner: it must be given the application again.
    RegistryCame,
    // A key listener came: someone listens, from now on.
    ListenerCame,
    // One went: whether anyone still listens must be asked.
    ListenerWent,
};
RegistryNews ReadRegistrySignal(const DBusLibrary& dbus, DBusMessage* message);

// Each sends its call and gives its serial, 0 when it cannot go; the Take that goes with it reads the
// reply, false for an error or a reply of another shape.
uint32_t AskKeyListeners(const DBusLibrary& dbus, DBusConnection* bus);
bool TakeKeyListeners(const DBusLibrary& dbus, DBusMessage* reply, bool& anyone);
// The key as GTK hands it over: pressed or released, symbol, code, modifiers, time, text.
uint32_t OfferKey(const DBusLibrary& dbus, DBusConnection* bus, bool pressed, const KeyDetail& key);
bool TakeKeyVerdict(const DBusLibrary& dbus, DBusMessage* reply, bool& kept);

} // namespace kivo
