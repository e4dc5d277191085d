// The steps to the accessibility bus: whether the session wants assistive technology, where the bus
// is, a connection to it and the registry's embedding. Every call waits a bounded time, so that a bus
// that hangs costs a moment once and never the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/DBusLibrary.h"
#include "hosted/display/EventWait.h"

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
DBusConnection* ConnectBus(const DBusLibrary& dbus, EventWait& wait, const std::string& address,
    std::string& uniqueName, EarlyMessages& early);
void DisconnectBus(const DBusLibrary& dbus, DBusConnection* connection);

// Whether the session's org.a11y.Status says IsEnabled or ScreenReaderEnabled; and where the
// accessibility bus is, empty when it cannot say.
bool AssistiveTechnologyOn(const DBusLibrary& dbus, EventWait& wait, DBusConnection* session, EarlyMessages& early);
std::string AccessibilityBusAddress(
    const DBusLibrary& dbus, EventWait& wait, DBusConnection* session, EarlyMessages& early);

// Sends `call`, which it takes; the call's serial, 0 when it cannot go.
uint32_t SendCall(const DBusLibrary& dbus, DBusConnection* connection, DBusMessage* call);
// The next message, waiting until deadlineMs at most; null when none came in time, the connection
// ended or a stop signal came.
DBusMessage* ReadMessage(const DBusLibrary& dbus, EventWait& wait, DBusConnection* connection, int64_t deadlineMs);
// The reply to `serial` (a return or an error, for the caller to let go of), waiting at most
// timeoutMs; null when none came in time, the connection ended or a stop signal came. What else
// comes meanwhile is kept in `early`, in order.
DBusMessage* AwaitReply(const DBusLibrary& dbus, EventWait& wait, DBusConnection* connection, uint32_t serial,
    int timeoutMs, EarlyMessages& early);

// Hands our root to the registry, which becomes its parent: the call's serial, 0 when it cannot go.
uint32_t SendEmbed(const DBusLibrary& dbus, DBusConnection* bus, const BusIdentity& identity);
// Whether the reply to the embedding took us, noting our parent if so.
bool TakeEmbedding(const DBusLibrary& dbus, DBusMessage* reply, BusIdentity& identity);

} // namespace kivo
