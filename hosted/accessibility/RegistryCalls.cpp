// What the bridge asks of the registry besides the embedding, and the registry's signals it hears.
#include "hosted/accessibility/RegistryCalls.h"

#include <cstring>
#include <string>

#include "hosted/accessibility/BusSession.h"
#include "hosted/accessibility/MessageReader.h"
#include "hosted/accessibility/MessageWriter.h"

namespace kivo {

namespace {

// Sends the registry its questions and sorts out what comes back, without waiting in between.
// HearRegistry asks the bus for the signals that ReadRegistrySignal later turns into news.
// AskKeyListeners and OfferKey send a call through CallController and return its serial, by which
// the caller can match the reply and pass it to TakeKeyListeners or TakeKeyVerdict. No state is
// kept here: the connection, the serials and the answers are the caller's.
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* kController = "org.a11y.atspi.DeviceEventController";
constexpr const char* kListenerSignals = "org.a11y.atspi.DeviceEventListener";

// Three literals make two rules, as the first two are joined. arg0 narrows the first to the
// registry's own name; without it the bus would report every name that comes or goes.
constexpr const char* kRules[] = {
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.a11y.atspi.Registry'",
    "type='signal',sender='org.a11y.atspi.Registry',interface='org.a11y.atspi.DeviceEventListener'",
};

// AT-SPI's key event kinds.
constexpr uint32_t kKeyPressed = 0;
constexpr uint32_t kKeyReleased = 1;

// A call to the registry's device event controller, its arguments written by `write`.
template <typename Write>
uint32_t CallController(const DBusLibrary& dbus, DBusConnection* bus, const char* method, Write write)
{
    DBusMessage* call = dbus.dbus_message_new_method_call(kRegistry, kControllerPath, kController, method);
    if (call == nullptr) {
        return 0;
    }
    MessageWriter out(dbus, call);
    write(out);
    // Checked before sending, so that a call cut short by a failed append never leaves; 0 tells
    // the caller that no reply will come.
    if (!out.Ok()) {
        dbus.dbus_message_unref(call);
        return 0;
    }
    return SendCall(dbus, bus, call);
}

} // namespace

bool HearRegistry(const DBusLibrary& dbus, DBusConnection* bus)
{
    for (const char* rule : kRules) {
        DBusMessage* call =
            dbus.dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
        if (call == nullptr) {
            return false;
        }
        MessageWriter out(dbus, call);
        out.String(rule);
        // The bus takes a connection's messages in order: what comes after the rule is heard.
        dbus.dbus_message_set_no_reply(call, TRUE);
        if (!out.Ok()) {
            dbus.dbus_message_unref(call);
            return false;
        }
        // Stops at the first rule that cannot go; a rule sent before it stays in force.
        if (SendCall(dbus, bus, call) == 0) {
            return false;
        }
    }
    return true;
}

RegistryNews ReadRegistrySignal(const DBusLibrary& dbus, DBusMessage* message)
{
    if (dbus.dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL) {
        return RegistryNews::Nothing;
    }
    const char* interface = dbus.dbus_message_get_interface(message);
    const char* member = dbus.dbus_message_get_member(message);
    // A missing interface or member comes as null, which strcmp must not be given.
    if (interface == nullptr || member == nullptr) {
        return RegistryNews::Nothing;
    }
    if (std::strcmp(interface, kListenerSignals) == 0 && std::strcmp(member, "KeystrokeListenerRegistered") == 0) {
        return RegistryNews::ListenerCame;
    }
    if (std::strcmp(interface, kListenerSignals) == 0 && std::strcmp(member, "KeystrokeListenerDeregistered") == 0) {
        return RegistryNews::ListenerWent;
    }
    if (std::strcmp(interface, DBUS_INTERFACE_DBUS) != 0 || std::strcmp(member, "NameOwnerChanged") != 0) {
        return RegistryNews::Nothing;
    }
    MessageReader in(dbus, message);
    std::string name;
    std::string before;
    std::string after;
    // The signal carries the name, its old owner and its new one. ("org.a11y.atspi.Registry", "",
    // ":1.7") is RegistryCame; with ":1.7" and then "" the name has lost its owner, which is
    // Nothing. The old owner is read only to reach the new one.
    bool came = in.String(name) && in.String(before) && in.String(after) && name == kRegistry && !after.empty();
    return came ? RegistryNews::RegistryCame : RegistryNews::Nothing;
}

uint32_t AskKeyListeners(const DBusLibrary& dbus, DBusConnection* bus)
{
    return CallController(dbus, bus, "GetKeystrokeListeners", [](MessageWriter&) {});
}

bool TakeKeyListeners(const DBusLibrary& dbus, DBusMessage* reply, bool& anyone)
{
    MessageReader in(dbus, reply);
    MessageReader listeners(dbus);
    // The type is checked first because an error reply may have arguments too. anyone is left as
    // it was when this fails.
    if (dbus.dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN || !in.Enter(DBUS_TYPE_ARRAY, listeners)) {
        return false;
    }
    // An empty array leaves the inner reader at its end at once, so the listeners need not be read
    // one by one.
    anyone = !listeners.AtEnd();
    return true;
}

uint32_t OfferKey(const DBusLibrary& dbus, DBusConnection* bus, bool pressed, const KeyDetail& key)
{
    return CallController(dbus, bus, "NotifyListenersSync", [&](MessageWriter& out) {
        // The registry reads (uinnisb), whatever its own description of the method says.
        MessageWriter event = out.Open(DBUS_TYPE_STRUCT, nullptr);
        event.UInt32(pressed ? kKeyPressed : kKeyReleased);
        event.Int32(static_cast<int32_t>(key.symbol));
        event.Int16(static_cast<int16_t>(key.code));
        event.Int16(static_cast<int16_t>(key.modifiers));
        // The field is signed on the bus: a time of 3000000000 goes out as -1294967296, the same
        // 32 bits.
        event.Int32(static_cast<int32_t>(key.time));
        event.String(key.text);
        event.Bool(key.typing);
        out.Close(event);
    });
}

bool TakeKeyVerdict(const DBusLibrary& dbus, DBusMessage* reply, bool& kept)
{
    MessageReader in(dbus, reply);
    // kept is written only from a boolean in a normal reply; after false it has its earlier value.
    return dbus.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && in.Bool(kept);
}

} // namespace kivo
