// The steps to the accessibility bus, each a call that waits a bounded time.
#include "hosted/accessibility/BusSession.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "hosted/accessibility/MessageReader.h"
#include "hosted/accessibility/MessageWriter.h"
#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

// The reply to a call, null for an error or no reply in time. The time counts from the call, the
// greeting of a new connection included, which libdbus's own waits do not bound.
DBusMessage* CallMethod(const DBusLibrary& dbus, DBusConnection* connection, DBusMessage* call, EarlyMessages& early)
{
    dbus_uint32_t serial = 0;
    bool sent = dbus.dbus_connection_send(connection, call, &serial);
    dbus.dbus_message_unref(call);
    int64_t deadline = DeadlineAfter(kCallTimeoutMs);
    int64_t left = kCallTimeoutMs;
    while (sent && left > 0 && dbus.dbus_connection_get_is_connected(connection)) {
        // One step of reading and writing, as the connection needs it, waiting at most the time left.
        dbus.dbus_connection_read_write(connection, static_cast<int>(left));
        DBusMessage* message = nullptr;
        while ((message = dbus.dbus_connection_pop_message(connection)) != nullptr) {
            if (dbus.dbus_message_get_reply_serial(message) != serial) {
                early.push_back(message);
            } else if (dbus.dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
                return message;
            } else {
                dbus.dbus_message_unref(message);
                return nullptr;
            }
        }
        left = deadline - MonotonicMs();
    }
    return nullptr;
}

// A call whose arguments `write` appends; false when they do not fit.
template <typename Write>
DBusMessage* CallWith(const DBusLibrary& dbus, DBusConnection* connection, EarlyMessages& early,
    const char* destination, const char* path, const char* interface, const char* method, Write write)
{
    DBusMessage* call = dbus.dbus_message_new_method_call(destination, path, interface, method);
    if (call == nullptr) {
        return nullptr;
    }
    MessageWriter out(dbus, call);
    write(out);
    if (!out.Ok()) {
        dbus.dbus_message_unref(call);
        return nullptr;
    }
    return CallMethod(dbus, connection, call, early);
}

DBusMessage* CallA11yBus(const DBusLibrary& dbus, DBusConnection* session, EarlyMessages& early,
    const char* interface, const char* method, const char* argument)
{
    return CallWith(dbus, session, early, "org.a11y.Bus", "/org/a11y/bus", interface, method, [argument](MessageWriter& out) {
        if (argument != nullptr) {
            out.String(argument);
        }
    });
}

} // namespace

void DropMessages(const DBusLibrary& dbus, EarlyMessages& messages)
{
    for (DBusMessage* message : messages) {
        dbus.dbus_message_unref(message);
    }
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

DBusConnection* ConnectBus(const DBusLibrary& dbus, const std::string& address, std::string& uniqueName,
    EarlyMessages& early)
{
    DBusError error;
    dbus.dbus_error_init(&error);
    DBusConnection* connection = dbus.dbus_connection_open_private(address.c_str(), &error);
    dbus.dbus_error_free(&error);
    if (connection == nullptr) {
        return nullptr;
    }
    // A bus that goes away ends the bridge, never the program.
    dbus.dbus_connection_set_exit_on_disconnect(connection, FALSE);
    DBusMessage* reply = CallWith(dbus, connection, early, DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello",
        [](MessageWriter&) {});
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
    dbus.dbus_connection_close(connection);
    dbus.dbus_connection_unref(connection);
}

bool AssistiveTechnologyOn(const DBusLibrary& dbus, DBusConnection* session, EarlyMessages& early)
{
    DBusMessage* reply = CallA11yBus(dbus, session, early, DBUS_INTERFACE_PROPERTIES, "GetAll", "org.a11y.Status");
    MessageReader in(dbus, reply);
    MessageReader properties(dbus);
    bool on = false;
    if (reply != nullptr && in.Enter(DBUS_TYPE_ARRAY, properties)) {
        MessageReader entry(dbus);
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

std::string AccessibilityBusAddress(const DBusLibrary& dbus, DBusConnection* session, EarlyMessages& early)
{
    DBusMessage* reply = CallA11yBus(dbus, session, early, "org.a11y.Bus", "GetAddress", nullptr);
    MessageReader in(dbus, reply);
    std::string address;
    if (reply != nullptr) {
        if (!in.String(address)) {
            address.clear();
        }
        dbus.dbus_message_unref(reply);
    }
    return address;
}

bool EmbedInRegistry(const DBusLibrary& dbus, DBusConnection* bus, BusIdentity& identity, EarlyMessages& early)
{
    DBusMessage* reply = CallWith(dbus, bus, early, "org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed",
        [&identity](MessageWriter& out) { out.Reference(identity.uniqueName.c_str(), kRootPath); });
    MessageReader in(dbus, reply);
    MessageReader parent(dbus);
    std::string name;
    std::string path;
    bool embedded = reply != nullptr && in.Enter(DBUS_TYPE_STRUCT, parent) && parent.String(name) && parent.String(path);
    if (embedded) {
        identity.desktopName = name;
        identity.desktopPath = path;
    }
    if (reply != nullptr) {
        dbus.dbus_message_unref(reply);
    }
    return embedded;
}

} // namespace kivo
