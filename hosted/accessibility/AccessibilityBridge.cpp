// The window on the accessibility bus: connected after the window is shown when the session asks for
// assistive technology, answering calls inside the event loop's waits and telling focus moves.
#include "hosted/accessibility/AccessibilityBridge.h"

#include <errno.h>
#include <poll.h>

#include <vector>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/BusSession.h"
#include "hosted/accessibility/MessageWriter.h"
#include "hosted/accessibility/StatusProbe.h"
#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

// Reads of the bus one wake answers at most.
constexpr int kServeRounds = 16;

struct Bridge {
    // The session's, while a window is shown.
    EventWait* wait = nullptr;
    const DBusLibrary* dbus = nullptr;
    DBusConnection* bus = nullptr;
    // The bus's descriptor as the wait watches it; -1 while it is not watched.
    int busFd = -1;
    AccessibleTree* tree = nullptr;
    BusIdentity identity;
    // Read while the setup waited for its replies; answered first.
    EarlyMessages early;
    // While the switches say no: the session bus, heard for their changes.
    StatusWatch status;
};

Bridge& TheBridge()
{
    static Bridge bridge;
    return bridge;
}

// An AT-SPI event: detail, two numbers, and no further data.
void Emit(Bridge& bridge, const std::string& path, const char* interface, const char* member, const char* detail,
    int32_t detail1)
{
    const DBusLibrary& dbus = *bridge.dbus;
    DBusMessage* signal = dbus.dbus_message_new_signal(path.c_str(), interface, member);
    if (signal == nullptr) {
        return;
    }
    MessageWriter out(dbus, signal);
    out.String(detail);
    out.Int32(detail1);
    out.Int32(0);
    MessageWriter data = out.Open(DBUS_TYPE_VARIANT, "i");
    data.Int32(0);
    out.Close(data);
    MessageWriter properties = out.Open(DBUS_TYPE_ARRAY, "{sv}");
    out.Close(properties);
    if (out.Ok()) {
        dbus.dbus_connection_send(bridge.bus, signal, nullptr);
    }
    dbus.dbus_message_unref(signal);
}

void EmitFocus(Bridge& bridge, int32_t button, bool focused)
{
    std::string path = ButtonPath(button);
    Emit(bridge, path, "org.a11y.atspi.Event.Object", "StateChanged", "focused", focused ? 1 : 0);
    if (focused) {
        Emit(bridge, path, "org.a11y.atspi.Event.Focus", "Focus", "", 0);
    }
}

void Serve(void* context);

// Reads and writes what can go without waiting. Every wait then watches for the rest to fit and for
// calls to come, and serves at once the calls that this read took in.
void Pump(Bridge& bridge)
{
    const DBusLibrary& dbus = *bridge.dbus;
    dbus.dbus_connection_read_write(bridge.bus, 0);
    int fd = -1;
    if (!dbus.dbus_connection_get_unix_fd(bridge.bus, &fd)) {
        fd = -1;
    }
    if (fd != bridge.busFd) {
        bridge.wait->Unwatch(bridge.busFd);
        bridge.busFd = fd;
    }
    short events = dbus.dbus_connection_get_outgoing_size(bridge.bus) > 0 ? POLLIN | POLLOUT : POLLIN;
    bridge.wait->Watch(fd, events, Serve, &bridge);
    if (dbus.dbus_connection_get_dispatch_status(bridge.bus) == DBUS_DISPATCH_DATA_REMAINS) {
        bridge.wait->ServeQueued(fd);
    }
}

void Disconnect(Bridge& bridge)
{
    if (bridge.bus != nullptr) {
        bridge.wait->Unwatch(bridge.busFd);
        bridge.busFd = -1;
        DropMessages(*bridge.dbus, bridge.early);
        DisconnectBus(*bridge.dbus, bridge.bus);
        bridge.bus = nullptr;
    }
    bridge.tree = nullptr;
}

int32_t FocusedButton(const AccessibleTree& tree)
{
    AccessibleButton button;
    for (int32_t i = 0; tree.Button(i, button); ++i) {
        if (button.focused) {
            return i;
        }
    }
    return -1;
}

// The accessibility bus when the session asks for assistive technology, else null.
DBusConnection* OpenAccessibilityBus(const DBusLibrary& dbus, std::string& uniqueName, EarlyMessages& early)
{
    std::string sessionName;
    EarlyMessages ignored;
    DBusConnection* session = ConnectBus(dbus, SessionBusAddress(), sessionName, ignored);
    if (session == nullptr) {
        return nullptr;
    }
    bool on = AssistiveTechnologyOn(dbus, session, ignored);
    std::string address = on ? AccessibilityBusAddress(dbus, session, ignored) : "";
    DropMessages(dbus, ignored);
    DisconnectBus(dbus, session);
    return address.empty() ? nullptr : ConnectBus(dbus, address, uniqueName, early);
}

void StopWatchingStatus(Bridge& bridge)
{
    if (bridge.status.fd >= 0) {
        bridge.wait->Unwatch(bridge.status.fd);
        CloseStatusWatch(bridge.status);
    }
}

void Connect(void* context);

// The switches may have changed: the bus is asked again, on a connection of its own.
void HearStatus(void* context)
{
    Bridge& bridge = *static_cast<Bridge*>(context);
    WatchNews news = ReadStatusWatch(bridge.status);
    if (news != WatchNews::Nothing) {
        StopWatchingStatus(bridge);
    }
    if (news == WatchNews::Changed) {
        Connect(&bridge);
    }
}

// Once the program first waits, and again when the switches change: asks the session bus whether to
// connect, and registers if so. While they say no, every wait hears the bus for their change.
void Connect(void* context)
{
    Bridge& bridge = *static_cast<Bridge*>(context);
    // Without a session bus, or when it says no, libdbus is never loaded.
    std::string address = SessionBusAddress();
    if (bridge.tree == nullptr || bridge.bus != nullptr || address.empty()) {
        return;
    }
    StatusAnswer status = ProbeAssistiveTechnology(address, kCallTimeoutMs, *bridge.wait, &bridge.status);
    if (status == StatusAnswer::Off && bridge.status.fd >= 0) {
        bridge.wait->Watch(bridge.status.fd, POLLIN, HearStatus, &bridge);
        if (!bridge.status.pending.empty()) {
            bridge.wait->ServeQueued(bridge.status.fd);
        }
    }
    if (status == StatusAnswer::Off || status == StatusAnswer::NoAnswer) {
        return;
    }
    bridge.dbus = LoadDBusLibrary();
    if (bridge.dbus == nullptr) {
        return;
    }
    bridge.identity = BusIdentity{};
    bridge.identity.applicationName = program_invocation_short_name;
    bridge.bus = OpenAccessibilityBus(*bridge.dbus, bridge.identity.uniqueName, bridge.early);
    if (bridge.bus == nullptr) {
        return;
    }
    if (!EmbedInRegistry(*bridge.dbus, bridge.bus, bridge.identity, bridge.early)) {
        Disconnect(bridge);
        return;
    }
    Emit(bridge, kFramePath, "org.a11y.atspi.Event.Window", "Activate", "", 0);
    int32_t focused = FocusedButton(*bridge.tree);
    if (focused >= 0) {
        EmitFocus(bridge, focused, true);
    }
    // Calls that came while the embedding waited are already read and wait for no descriptor.
    Serve(&bridge);
}

// Answers one message and lets go of it; a click it asks for is kept for later.
void Answer(Bridge& bridge, DBusMessage* message, std::vector<int32_t>& clicks)
{
    const DBusLibrary& dbus = *bridge.dbus;
    CallOutcome outcome = AnswerCall(dbus, *bridge.tree, bridge.identity, message);
    dbus.dbus_message_unref(message);
    if (outcome.reply != nullptr) {
        dbus.dbus_connection_send(bridge.bus, outcome.reply, nullptr);
        dbus.dbus_message_unref(outcome.reply);
    }
    if (outcome.click >= 0) {
        clicks.push_back(outcome.click);
    }
}

// Answers every call that has come, then does the clicks they asked for.
void Serve(void* context)
{
    Bridge& bridge = *static_cast<Bridge*>(context);
    if (bridge.bus == nullptr) {
        return;
    }
    const DBusLibrary& dbus = *bridge.dbus;
    Pump(bridge);
    std::vector<int32_t> clicks;
    EarlyMessages early;
    early.swap(bridge.early);
    for (DBusMessage* message : early) {
        Answer(bridge, message, clicks);
    }
    // Until a read brings nothing more; a peer that never stops gets a turn again at the next wait.
    for (int round = 0; round < kServeRounds; ++round) {
        DBusMessage* message = dbus.dbus_connection_pop_message(bridge.bus);
        if (message == nullptr) {
            break;
        }
        for (; message != nullptr; message = dbus.dbus_connection_pop_message(bridge.bus)) {
            Answer(bridge, message, clicks);
        }
        Pump(bridge);
    }
    if (!dbus.dbus_connection_get_is_connected(bridge.bus)) {
        Disconnect(bridge);
        return;
    }
    // The replies are out first: a click may start a program or end the window, and the bridge with it.
    for (int32_t button : clicks) {
        if (bridge.tree == nullptr) {
            break;
        }
        bridge.tree->Click(button);
    }
}

} // namespace

void AccessibleWindowShown(AccessibleTree& tree, EventWait& wait)
{
    Bridge& bridge = TheBridge();
    if (bridge.tree != nullptr) {
        return;
    }
    bridge.tree = &tree;
    bridge.wait = &wait;
    wait.WhenIdle(Connect, &bridge);
}

void AccessibleFocusMoved(int32_t from, int32_t to)
{
    Bridge& bridge = TheBridge();
    if (bridge.bus == nullptr) {
        return;
    }
    if (from >= 0) {
        EmitFocus(bridge, from, false);
    }
    if (to >= 0) {
        EmitFocus(bridge, to, true);
    }
    Pump(bridge);
}

void AccessibleWindowHidden()
{
    Bridge& bridge = TheBridge();
    if (bridge.wait == nullptr) {
        return;
    }
    bridge.wait->WhenIdle(nullptr, nullptr);
    StopWatchingStatus(bridge);
    if (bridge.bus != nullptr) {
        Emit(bridge, kFramePath, "org.a11y.atspi.Event.Window", "Deactivate", "", 0);
        bridge.dbus->dbus_connection_flush(bridge.bus);
    }
    Disconnect(bridge);
    bridge.wait = nullptr;
}

} // namespace kivo
