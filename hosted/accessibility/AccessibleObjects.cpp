// The program's objects: the paths that name them, the shape of the tree, and each call handed to the
// interface that answers it.
#include "hosted/accessibility/AccessibleObjects.h"

#include <cstring>

#include "hosted/accessibility/AccessibleCall.h"

namespace kivo {

namespace {

using Kind = AccessibleObject::Kind;

constexpr const char* kButtonPathPrefix = "/org/a11y/atspi/accessible/button";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";

using Answerer = bool (*)(Call&, const char*);

struct InterfaceRow {
    std::string_view name;
    Answerer answer;
};

constexpr InterfaceRow kInterfaces[] = {
    {kIntrospectable, AnswerIntrospectable},
    {kProperties, AnswerProperties},
    {kAccessible, AnswerAccessible},
    {kApplication, AnswerApplication},
    {kComponent, AnswerComponent},
    {kAction, AnswerAction},
};

// Whether one interface answered; a call without an interface tries every one the object has.
bool Dispatch(Call& call, const char* interface, const char* member)
{
    for (const InterfaceRow& row : kInterfaces) {
        bool has = row.name == kProperties || row.name == kIntrospectable || HasInterface(call.object, row.name);
        bool named = interface == nullptr || row.name == interface;
        if (has && named && row.answer(call, member)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string PathOf(const AccessibleObject& object)
{
    switch (object.kind) {
    case Kind::Application:
        return kRootPath;
    case Kind::Frame:
        return kFramePath;
    case Kind::Button:
        return ButtonPath(object.index);
    }
    return kRootPath;
}

void WriteReference(Call& call, MessageWriter& out, const AccessibleObject& object)
{
    out.Reference(call.identity.uniqueName.c_str(), PathOf(object).c_str());
}

void WriteParent(Call& call, MessageWriter& out)
{
    switch (call.object.kind) {
    case Kind::Application:
        out.Reference(call.identity.desktopName.c_str(), call.identity.desktopPath.c_str());
        return;
    case Kind::Frame:
        WriteReference(call, out, AccessibleObject{Kind::Application, 0});
        return;
    case Kind::Button:
        WriteReference(call, out, AccessibleObject{Kind::Frame, 0});
        return;
    }
}

int32_t ChildCount(Call& call)
{
    switch (call.object.kind) {
    case Kind::Application:
        return 1;
    case Kind::Frame:
        return call.tree.ButtonCount();
    case Kind::Button:
        return 0;
    }
    return 0;
}

bool ChildAt(Call& call, int32_t index, AccessibleObject& child)
{
    if (index < 0 || index >= ChildCount(call)) {
        return false;
    }
    child = call.object.kind == Kind::Application ? AccessibleObject{Kind::Frame, 0} : AccessibleObject{Kind::Button, index};
    return true;
}

std::string NameOf(Call& call)
{
    AccessibleButton button;
    switch (call.object.kind) {
    case Kind::Application:
        return call.identity.applicationName;
    case Kind::Frame:
        return call.tree.Title();
    case Kind::Button:
        return call.tree.Button(call.object.index, button) ? button.name : std::string();
    }
    return std::string();
}

bool HasInterface(const AccessibleObject& object, std::string_view name)
{
    if (name == kAccessible) {
        return true;
    }
    if (name == kApplication) {
        return object.kind == Kind::Application;
    }
    if (name == kComponent) {
        return object.kind != Kind::Application;
    }
    return name == kAction && object.kind == Kind::Button;
}

std::string ButtonPath(int32_t index)
{
    return kButtonPathPrefix + std::to_string(index);
}

bool ParseObjectPath(const char* path, const AccessibleTree& tree, AccessibleObject& out)
{
    if (path == nullptr) {
        return false;
    }
    if (std::strcmp(path, kRootPath) == 0) {
        out = AccessibleObject{Kind::Application, 0};
        return true;
    }
    if (std::strcmp(path, kFramePath) == 0) {
        out = AccessibleObject{Kind::Frame, 0};
        return true;
    }
    size_t prefix = std::strlen(kButtonPathPrefix);
    if (std::strncmp(path, kButtonPathPrefix, prefix) != 0) {
        return false;
    }
    // Decimal without a leading zero, below the count: one path for each button.
    const char* digits = path + prefix;
    int64_t index = 0;
    size_t length = std::strlen(digits);
    if (length == 0 || length > 10 || (digits[0] == '0' && length > 1)) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (digits[i] < '0' || digits[i] > '9') {
            return false;
        }
        index = index * 10 + (digits[i] - '0');
    }
    if (index >= tree.ButtonCount()) {
        return false;
    }
    out = AccessibleObject{Kind::Button, static_cast<int32_t>(index)};
    return true;
}

CallOutcome AnswerCall(const DBusLibrary& dbus, AccessibleTree& tree, BusIdentity& identity, DBusMessage* message)
{
    if (dbus.dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return {};
    }
    DBusMessage* reply = dbus.dbus_message_new_method_return(message);
    Call call{dbus, tree, identity, message, reply, MessageWriter(dbus, reply), {}};
    const char* path = dbus.dbus_message_get_path(message);
    const char* interface = dbus.dbus_message_get_interface(message);
    const char* member = dbus.dbus_message_get_member(message);
    const char* error = nullptr;
    if (reply == nullptr) {
        return {};
    }
    if (member == nullptr) {
        error = DBUS_ERROR_UNKNOWN_METHOD;
    } else if (path != nullptr && std::strcmp(path, kCachePath) == 0) {
        error = AnswerCache(call, member) ? nullptr : DBUS_ERROR_UNKNOWN_METHOD;
    } else if (!ParseObjectPath(path, tree, call.object)) {
        error = DBUS_ERROR_UNKNOWN_OBJECT;
    } else if (!Dispatch(call, interface, member)) {
        error = DBUS_ERROR_UNKNOWN_METHOD;
    }
    CallOutcome outcome;
    if (error != nullptr) {
        dbus.dbus_message_unref(reply);
        reply = dbus.dbus_message_new_error(message, error, "no such object, method or arguments");
    } else if (!call.out.Ok()) {
        // Memory ran out half-way: nothing rather than a wrong answer.
        dbus.dbus_message_unref(reply);
        reply = nullptr;
    } else {
        outcome.click = call.click;
    }
    if (reply != nullptr && dbus.dbus_message_get_no_reply(message)) {
        dbus.dbus_message_unref(reply);
        reply = nullptr;
    }
    outcome.reply = reply;
    return outcome;
}

} // namespace kivo
