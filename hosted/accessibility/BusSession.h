// The steps to the accessibility bus: whether the session wants assistive technology, where the bus
// is, a connection to it and the registry's embedding. Every call waits a bounded time, so that a bus
// that hangs costs a moment once and never the program.
#pragma once

#include <string>
#include <vector>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/DBusLibrary.h"

namespace kivo {

// Long enough for the bus to start its accessibility service, short enough not to be felt much.
inline constexpr int kCallTimeoutMs = 1000;

// Messages that came while a call waited for its reply, in order: the bridge answers them later.
using EarlyMessages = std::vector<DBusMessage*>;
void DropMessages(const DBusLibrary& dbus, EarlyMessages& messages);

// The session bus's address from the environment, or its usual socket; empty without one.
std::string SessionBusAddress();

// A private connection that has said hello; null when it cannot be had, and what came on it is dropped.
// Sets `uniqueName`.
DBusConnection* ConnectBus(const DBusLibrary& dbus, const std::string& address, std::string& uniqueName,
    EarlyMessages& early);
void DisconnectBus(const DBusLibrary& dbus, DBusConnection* connection);

// Whether the session's org.a11y.Status says IsEnabled or ScreenReaderEnabled; and where the
// accessibility bus is, empty when it cannot say.
bool AssistiveTechnologyOn(const DBusLibrary& dbus, DBusConnection* session, EarlyMessages& early);
std::string AccessibilityBusAddress(const DBusLibrary& dbus, DBusConnection* session, EarlyMessages& early);

// Hands our root to the registry, which becomes its parent; false when it does not take it.
bool EmbedInRegistry(const DBusLibrary& dbus, DBusConnection* bus, BusIdentity& identity, EarlyMessages& early);

} // namespace kivo
