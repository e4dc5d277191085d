// The window on the accessibility bus: connected after the window is shown when the session asks for
// assistive technology, answering calls inside the event loop's waits, telling what changes, and
// offering keys to the screen readers that listen for them.
#include "hosted/accessibility/AccessibilityBridge.h"

#include <errno.h>
#include <poll.h>

#include <vector>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/BusSession.h"
#include "hosted/accessibility/ReaderView.h"
#include "hosted/accessibility/RegistryCalls.h"
#include "hosted/accessibility/StatusProbe.h"
#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

// Reads of the bus one wake answers at most.
constexpr int kServeRounds = 16;
// How long a key waits for the screen readers' word: past it the key is the program's.
constexpr int kKeyTimeoutMs = 250;

struct Bridge {
    // The session's, while a window is shown.
    EventWait* wait = nullptr;
    const DBusLibrary* dbus = nullptr;
    DBusConnection* bus = nullptr;
    // The bus's descriptor as the wait watches it; -1 while it is not watched.
    int busFd = -1;
    AccessibleTree* tree = nullptr;
    BusIdentity identity;
    // Read while a call waited for its reply; answered first.
    EarlyMessages early;
    // While there is no accessibility bus: the session bus, heard for the switches and the bus's service.
    StatusWatch status;
    // The registry holds the application; until then nothing is told.
    bool embedded = false;
    // Replies still to come, 0 for none: the embedding (a registry that is late answers it later), who
    // listens for keys, and a key that waited its time out (until it is answered, keys skip the registry).
    uint32_t embedSerial = 0;
    uint32_t listenersSerial = 0;
    uint32_t lateKeySerial = 0;
    bool keyListeners = false;
    ReaderView told;
    // Asked for by calls that came while a key waited, done at the next wait.
    std::vector<int32_t> clicks;
};

Bridge& TheBridge()
{
    static Bridge bridge;
    return bridge;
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
    if (dbus.dbus_connection_get_dispatch_status(bridge.bus) == DBUS_DISPATCH_DATA_REMAINS || !bridge.early.empty() ||
        !bridge.clicks.empty()) {
        bridge.wait->ServeQueued(fd);
    }
}

void Tell(Bridge& bridge)
{
    if (bridge.bus != nullptr && bridge.tree != nullptr) {
        bridge.told.Update(*bridge.dbus, bridge.bus, *bridge.tree, bridge.embedded);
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
    bridge.embedded = false;
    bridge.embedSerial = bridge.listenersSerial = bridge.lateKeySerial = 0;
    bridge.keyListeners = false;
    bridge.told.Forget();
    bridge.clicks.clear();
}

// The accessibility bus when the session names one, else null.
DBusConnection* OpenAccessibilityBus(
    const DBusLibrary& dbus, EventWait& wait, std::string& uniqueName, EarlyMessages& early)
{
    std::string sessionName;
    EarlyMessages ignored;
    DBusConnection* session = ConnectBus(dbus, wait, SessionBusAddress(), sessionName, ignored);
    if (session == nullptr) {
        return nullptr;
    }
    bool on = AssistiveTechnologyOn(dbus, wait, session, ignored);
    std::string address = on ? AccessibilityBusAddress(dbus, wait, session, ignored) : "";
    DropMessages(dbus, ignored);
    DisconnectBus(dbus, session);
    return address.empty() ? nullptr : ConnectBus(dbus, wait, address, uniqueName, early);
}

void StopWatchingStatus(Bridge& bridge)
{
    if (bridge.status.fd >= 0) {
        bridge.wait->Unwatch(bridge.status.fd);
        CloseStatusWatch(bridge.status);
    }
}

void Connect(void* context);

// The switches or the accessibility bus's service may have changed: the bus is asked again.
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

// The registry holds the application: from now on it is told what changes.
void Embedded(Bridge& bridge)
{
    bridge.embedded = true;
    bridge.listenersSerial = AskKeyListeners(*bridge.dbus, bridge.bus);
    Tell(bridge);
}

// Gives the application to the registry, waiting a bounded time; a registry that does not answer in
// time may still answer later, and one that comes later is given it when it comes.
void Embed(Bridge& bridge, int timeoutMs)
{
    bridge.embedded = false;
    bridge.told.Forget();
    bridge.embedSerial = SendEmbed(*bridge.dbus, bridge.bus, bridge.identity);
    DBusMessage* reply = nullptr;
    if (bridge.embedSerial != 0 && timeoutMs > 0) {
        reply = AwaitReply(*bridge.dbus, *bridge.wait, bridge.bus, bridge.embedSerial, timeoutMs, bridge.early);
    }
    if (reply != nullptr) {
        bridge.embedSerial = 0;
        if (TakeEmbedding(*bridge.dbus, reply, bridge.identity)) {
            Embedded(bridge);
        }
        bridge.dbus->dbus_message_unref(reply);
    }
}

// Once the program first waits, and again when the session changes: asks the session bus whether to
// connect, and registers if so. Until there is an accessibility bus, every wait hears the session bus
// for the switches' changes and for the bus's service coming.
void Connect(void* context)
{
    Bridge& bridge = *static_cast<Bridge*>(context);
    // Without a session bus, or when it says no, libdbus is never loaded.
    std::string address = SessionBusAddress();
    if (bridge.tree == nullptr || bridge.bus != nullptr || address.empty()) {
        return;
    }
    StopWatchingStatus(bridge);
    StatusAnswer status = ProbeAssistiveTechnology(address, kCallTimeoutMs, *bridge.wait, &bridge.status);
    if (status == StatusAnswer::On || status == StatusAnswer::CannotTell) {
        bridge.dbus = LoadDBusLibrary();
        if (bridge.dbus != nullptr) {
            bridge.identity = BusIdentity{};
            bridge.identity.applicationName = program_invocation_short_name;
            bridge.bus = OpenAccessibilityBus(*bridge.dbus, *bridge.wait, bridge.identity.uniqueName, bridge.early);
        }
    }
    if (bridge.bus == nullptr) {
        if (bridge.status.fd >= 0) {
            bridge.wait->Watch(bridge.status.fd, POLLIN, HearStatus, &bridge);
            if (!bridge.status.pending.empty()) {
                bridge.wait->ServeQueued(bridge.status.fd);
            }
        }
        return;
    }
    CloseStatusWatch(bridge.status);
    HearRegistry(*bridge.dbus, bridge.bus);
    Embed(bridge, kCallTimeoutMs);
    // Calls that came while the embedding waited are already read and wait for no descriptor.
    Serve(&bridge);
}

// A reply the bridge waits for, a signal of the registry's, else a call: answered, and let go of.
// A click that a call asks for is kept for later.
void Take(Bridge& bridge, DBusMessage* message, std::vector<int32_t>& clicks)
{
    const DBusLibrary& dbus = *bridge.dbus;
    uint32_t replyTo = dbus.dbus_message_get_reply_serial(message);
    bool anyone = false;
    if (replyTo != 0 && replyTo == bridge.embedSerial) {
        bridge.embedSerial = 0;
        if (TakeEmbedding(dbus, message, bridge.identity)) {
            Embedded(bridge);
        }
    } else if (replyTo != 0 && replyTo == bridge.listenersSerial) {
        bridge.listenersSerial = 0;
        // The registry answers in order: a listener that came after the answer is told after it.
        bridge.keyListeners = TakeKeyListeners(dbus, message, anyone) && anyone;
    } else if (replyTo != 0 && replyTo == bridge.lateKeySerial) {
        bridge.lateKeySerial = 0;
    } else if (RegistryNews news = ReadRegistrySignal(dbus, message); news == RegistryNews::RegistryCame) {
        Embed(bridge, 0);
    } else if (news == RegistryNews::ListenerCame) {
        // Known at once, so that a key pressed right after a reader registered goes to it.
        bridge.keyListeners = true;
    } else if (news == RegistryNews::ListenerWent && bridge.embedded && bridge.listenersSerial == 0) {
        bridge.listenersSerial = AskKeyListeners(dbus, bridge.bus);
    } else if (bridge.tree != nullptr) {
        CallOutcome outcome = AnswerCall(dbus, *bridge.tree, bridge.identity, message);
        if (outcome.reply != nullptr) {
            dbus.dbus_connection_send(bridge.bus, outcome.reply, nullptr);
            dbus.dbus_message_unref(outcome.reply);
        }
        if (outcome.click >= 0) {
            clicks.push_back(outcome.click);
        }
    }
    dbus.dbus_message_unref(message);
}

// Answers every call that has come, then does the clicks they asked for.
void Serve(void* context)
{
    Bridge& bridge = *static_cast<Bridge*>(context);
    if (bridge.bus == nullptr) {
        return;
    }
    const DBusLibrary& dbus = *bridge.dbus;
    dbus.dbus_connection_read_write(bridge.bus, 0);
    std::vector<int32_t> clicks;
    clicks.swap(bridge.clicks);
    EarlyMessages early;
    early.swap(bridge.early);
    for (DBusMessage* message : early) {
        Take(bridge, message, clicks);
    }
    // Until a read brings nothing more; a peer that never stops gets a turn again at the next wait.
    for (int round = 0; round < kServeRounds; ++round) {
        DBusMessage* message = dbus.dbus_connection_pop_message(bridge.bus);
        if (message == nullptr) {
            break;
        }
        for (; message != nullptr && bridge.bus != nullptr; message = dbus.dbus_connection_pop_message(bridge.bus)) {
            Take(bridge, message, clicks);
        }
        dbus.dbus_connection_read_write(bridge.bus, 0);
    }
    if (!dbus.dbus_connection_get_is_connected(bridge.bus)) {
        // The accessibility bus went: the session is asked again, and heard until it comes back.
        Disconnect(bridge);
        Connect(&bridge);
        return;
    }
    Pump(bridge);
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

void AccessibleWindowChanged()
{
    Bridge& bridge = TheBridge();
    if (bridge.bus != nullptr) {
        Tell(bridge);
        Pump(bridge);
    }
}

bool AccessibleKeyTaken(bool pressed, const KeyDetail& key)
{
    Bridge& bridge = TheBridge();
    // No screen reader listens, or one has not answered a key yet: the key costs nothing.
    if (bridge.bus == nullptr || !bridge.embedded || !bridge.keyListeners || bridge.lateKeySerial != 0) {
        return false;
    }
    uint32_t serial = OfferKey(*bridge.dbus, bridge.bus, pressed, key);
    int64_t deadline = DeadlineAfter(kKeyTimeoutMs);
    DBusMessage* reply = nullptr;
    // A reader may ask about the window before it answers: its calls are answered meanwhile, their
    // clicks kept for the next wait.
    while (serial != 0 && bridge.bus != nullptr && reply == nullptr) {
        DBusMessage* message = ReadMessage(*bridge.dbus, *bridge.wait, bridge.bus, deadline);
        if (message == nullptr) {
            break;
        }
        if (bridge.dbus->dbus_message_get_reply_serial(message) == serial) {
            reply = message;
        } else {
            Take(bridge, message, bridge.clicks);
        }
    }
    bool kept = false;
    if (reply != nullptr) {
        kept = TakeKeyVerdict(*bridge.dbus, reply, kept) && kept;
        bridge.dbus->dbus_message_unref(reply);
    } else if (bridge.bus != nullptr) {
        bridge.lateKeySerial = serial;
    }
    if (bridge.bus != nullptr) {
        Pump(bridge);
    }
    return kept;
}

void AccessibleWindowHidden()
{
    Bridge& bridge = TheBridge();
    if (bridge.wait == nullptr) {
        return;
    }
    bridge.wait->WhenIdle(nullptr, nullptr);
    StopWatchingStatus(bridge);
    if (bridge.bus != nullptr && bridge.tree != nullptr) {
        // Whatever it was, the window is no one's any more.
        bridge.told.Update(*bridge.dbus, bridge.bus, *bridge.tree, false);
        bridge.dbus->dbus_connection_flush(bridge.bus);
    }
    Disconnect(bridge);
    bridge.tree = nullptr;
    bridge.wait = nullptr;
}

} // namespace kivo
