// The steps to the accessibility bus, each a call that waits a bounded time.
#include "hosted/accessibility/BusSession.h"

#include <poll.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "hosted/accessibility/MessageReader.h"
#include "hosted/accessibility/MessageWriter.h"
#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

// The reply to a call, null for an error or no reply in time.
DBusMessage* CallMethod(
    const DBusLibrary& dbus, EventWait& wait, DBusConnection* connection, DBusMessage* call, EarlyMessages& early)
{
    // SendCall gives up the call's reference even when it fails, so `call` must not be touched
    // after this. A serial of 0 means nothing went out, and waiting would only use up the timeout.
    uint32_t serial = SendCall(dbus, connection, call);
    DBusMessage* reply = serial != 0 ? AwaitReply(dbus, wait, connection, serial, kCallTimeoutMs, early) : nullptr;
    // An error carries the reply serial too, so AwaitReply hands it over like a return. Dropping
    // it here leaves callers two cases: null, or a return they must unref.
    if (reply != nullptr && dbus.dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        dbus.dbus_message_unref(reply);
        return nullptr;
    }
    return reply;
}

// A call whose arguments `write` appends; false when they do not fit.
template <typename Write>
DBusMessage* CallWith(const DBusLibrary& dbus, EventWait& wait, DBusConnection* connection, EarlyMessages& early,
    const char* destination, const char* path, const char* interface, const char* method, Write write)
{
    DBusMessage* call = dbus.dbus_message_new_method_call(destination, path, interface, method);
    if (call == nullptr) {
        return nullptr;
    }
    MessageWriter out(dbus, call);
    write(out);
    // The call is still ours until SendCall takes it, so a half-written one is released here.
    if (!out.Ok()) {
        dbus.dbus_message_unref(call);
        return nullptr;
    }
    return CallMethod(dbus, wait, connection, call, early);
}

// A null `argument` sends the call with an empty body, as GetAddress needs; GetAll passes the name
// of the interface whose properties it wants.
DBusMessage* CallA11yBus(const DBusLibrary& dbus, EventWait& wait, DBusConnection* session, EarlyMessages& early,
    const char* interface, const char* method, const char* argument)
{
    auto write = [argument](MessageWriter& out) {
        if (argument != nullptr) {
            out.String(argument);
        }
    };
    return CallWith(dbus, wait, session, early, "org.a11y.Bus", "/org/a11y/bus", interface, method, write);
}

} // namespace

uint32_t SendCall(const DBusLibrary& dbus, DBusConnection* connection, DBusMessage* call)
{
    dbus_uint32_t serial = 0;
    bool sent = dbus.dbus_connection_send(connection, call, &serial);
    // libdbus keeps its own reference to a queued message, so ours goes whether or not the send
    // worked.
    dbus.dbus_message_unref(call);
    return sent ? serial : 0;
}

// It waits through the program's one wait, so a stop signal ends it.
DBusMessage* ReadMessage(const DBusLibrary& dbus, EventWait& wait, DBusConnection* connection, int64_t deadlineMs)
{
    for (;;) {
        // With a timeout of 0 this only moves the bytes that are ready. One read can bring several
        // messages, so the queue is emptied before any wait: polling first could sleep on a quiet
        // socket while a message already lies in the queue.
        dbus.dbus_connection_read_write(connection, 0);
        DBusMessage* message = dbus.dbus_connection_pop_message(connection);
        int fd = -1;
        if (message != nullptr || !dbus.dbus_connection_get_is_connected(connection) ||
            !dbus.dbus_connection_get_unix_fd(connection, &fd)) {
            return message;
        }
        // POLLOUT is asked for only while bytes are left to send. An idle socket is nearly always
        // writable, so asking every time would turn this loop into a busy one.
        short events = dbus.dbus_connection_get_outgoing_size(connection) > 0 ? POLLIN | POLLOUT : POLLIN;
        if (wait.WaitFor(fd, events, deadlineMs).why != Wake::Ready) {
            return nullptr;
        }
    }
}

// The time counts from the call, the greeting of a new connection included, which libdbus's own
// waits do not bound.
DBusMessage* AwaitReply(const DBusLibrary& dbus, EventWait& wait, DBusConnection* connection, uint32_t serial,
    int timeoutMs, EarlyMessages& early)
{
    // Fixed once, so other traffic can't stretch the wait: with 1000 ms, a signal that arrives
    // after 900 leaves 100 for the reply.
    int64_t deadline = DeadlineAfter(timeoutMs);
    DBusMessage* message = nullptr;
    while ((message = ReadMessage(dbus, wait, connection, deadline)) != nullptr) {
        // Signals and incoming calls have a reply serial of 0, which never matches because callers
        // pass only serials of calls that went out.
        if (dbus.dbus_message_get_reply_serial(message) == serial) {
            return message;
        }
        early.push_back(message);
    }
    return nullptr;
}

void DropMessages(const DBusLibrary& dbus, EarlyMessages& messages)
{
    for (DBusMessage* message : messages) {
        dbus.dbus_message_unref(message);
    }
    // The pointers are dead after the unref; clearing them keeps a second drop of the same list
    // harmless.
    messages.clear();
}

std::string SessionBusAddress()
{
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') {
        return address;
    }
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') {
        return std::string();
    }
    std::string socket = std::string(runtime) + "/bus";
    struct stat info{};
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return std::string();
    }
    // The bus address syntax escapes every byte outside a few safe ones.
    std::string escaped = "unix:path=";
    static const char kHex[] = "0123456789abcdef";
    // Read as unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127. A space (0x20)
    // becomes %20 and byte 0xC3 becomes %c3, while /run/user/1000/bus passes unchanged.
    for (unsigned char c : socket) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '.' || c == '_' || c == '-';
        if (safe) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

DBusConnection* ConnectBus(const DBusLibrary& dbus, EventWait& wait, const std::string& address,
    std::string& uniqueName, EarlyMessages& early)
{
    DBusError error;
    dbus.dbus_error_init(&error);
    // A private connection is one we may close ourselves; libdbus forbids that for its shared
    // ones. Opening it doesn't register with the bus, hence the Hello below.
    DBusConnection* connection = dbus.dbus_connection_open_private(address.c_str(), &error);
    dbus.dbus_error_free(&error);
    if (connection == nullptr) {
        return nullptr;
    }
    // A bus that goes away ends the bridge, never the program.
    dbus.dbus_connection_set_exit_on_disconnect(connection, FALSE);
    // The bus expects Hello before anything else on a new connection. Sent as an ordinary call, it
    // waits through EventWait with our timeout, and libdbus must then be told the name by hand.
    DBusMessage* reply = CallWith(dbus, wait, connection, early, DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
        "Hello", [](MessageWriter&) {});
    MessageReader in(dbus, reply);
    bool named = reply != nullptr && in.String(uniqueName) && !uniqueName.empty() &&
        dbus.dbus_bus_set_unique_name(connection, uniqueName.c_str());
    if (reply != nullptr) {
        dbus.dbus_message_unref(reply);
    }
    if (!named) {
        // What came on a connection given up goes with it: a bus that closes after its greeting has
        // left its Disconnected signal there.
        DropMessages(dbus, early);
        DisconnectBus(dbus, connection);
        return nullptr;
    }
    return connection;
}

void DisconnectBus(const DBusLibrary& dbus, DBusConnection* connection)
{
    // libdbus wants a private connection closed before its last reference goes, so this order
    // matters.
    dbus.dbus_connection_close(connection);
    dbus.dbus_connection_unref(connection);
}

bool AssistiveTechnologyOn(const DBusLibrary& dbus, EventWait& wait, DBusConnection* session, EarlyMessages& early)
{
    // One GetAll fetches both properties, so a slow bus costs one timeout and not two.
    DBusMessage* reply =
        CallA11yBus(dbus, wait, session, early, DBUS_INTERFACE_PROPERTIES, "GetAll", "org.a11y.Status");
    MessageReader in(dbus, reply);
    MessageReader properties(dbus);
    bool on = false;
    if (reply != nullptr && in.Enter(DBUS_TYPE_ARRAY, properties)) {
        MessageReader entry(dbus);
        // Stops at the first property that switches `on`, so a later false can't undo it:
        // IsEnabled false and ScreenReaderEnabled true give true in either order. Entries whose
        // value is no boolean are passed over, and no reply counts as off.
        while (!on && properties.Enter(DBUS_TYPE_DICT_ENTRY, entry)) {
            std::string name;
            MessageReader value(dbus);
            bool enabled = false;
            if (entry.String(name) && entry.Enter(DBUS_TYPE_VARIANT, value) && value.Bool(enabled)) {
                on = enabled && (name == "IsEnabled" || name == "ScreenReaderEnabled");
            }
        }
    }
    if (reply != nullptr) {
        dbus.dbus_message_unref(reply);
    }
    return on;
}

std::string AccessibilityBusAddress(
    const DBusLibrary& dbus, EventWait& wait, DBusConnection* session, EarlyMessages& early)
{
    DBusMessage* reply = CallA11yBus(dbus, wait, session, early, "org.a11y.Bus", "GetAddress", nullptr);
    MessageReader in(dbus, reply);
    std::string address;
    if (reply != nullptr) {
        // A reply that doesn't begin with a string ends up like no reply: an empty address.
        if (!in.String(address)) {
            address.clear();
        }
        dbus.dbus_message_unref(reply);
    }
    return address;
}

// Only sends and doesn't wait, unlike the steps before it. The caller keeps the serial to
// recognise the reply, which then goes to TakeEmbedding.
uint32_t SendEmbed(const DBusLibrary& dbus, DBusConnection* bus, const BusIdentity& identity)
{
    DBusMessage* call =
        dbus.dbus_message_new_method_call("org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed");
    if (call == nullptr) {
        return 0;
    }
    MessageWriter out(dbus, call);
    out.Reference(identity.uniqueName.c_str(), kRootPath);
    if (!out.Ok()) {
        dbus.dbus_message_unref(call);
        return 0;
    }
    return SendCall(dbus, bus, call);
}

// The reply may be an error here, as it hasn't gone through CallMethod, so its type is checked
// first. Name and path are read into locals, and a reply that breaks off between them leaves the
// identity's parent as it was. The reply stays the caller's to unref.
bool TakeEmbedding(const DBusLibrary& dbus, DBusMessage* reply, BusIdentity& identity)
{
    MessageReader in(dbus, reply);
    MessageReader parent(dbus);
    std::string name;
    std::string path;
    bool embedded = dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                    in.Enter(DBUS_TYPE_STRUCT, parent) && parent.String(name) && parent.String(path);
    if (embedded) {
        identity.desktopName = name;
        identity.desktopPath = path;
    }
    return embedded;
}

} // namespace kivo
