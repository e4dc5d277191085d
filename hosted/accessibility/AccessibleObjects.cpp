// The application, its frame and its push buttons, as AT-SPI 2 clients ask for them.
#include "hosted/accessibility/AccessibleObjects.h"

#include <cstring>
#include <string_view>

#include "hosted/accessibility/MessageReader.h"
#include "hosted/accessibility/MessageWriter.h"

namespace kivo {

namespace {

using Kind = AccessibleObject::Kind;

constexpr const char* kButtonPathPrefix = "/org/a11y/atspi/accessible/button";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
constexpr std::string_view kApplication = "org.a11y.atspi.Application";
constexpr std::string_view kComponent = "org.a11y.atspi.Component";
constexpr std::string_view kAction = "org.a11y.atspi.Action";
constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";

// AT-SPI's roles, states, coordinate kinds and layers by number.
constexpr uint32_t kRoleFrame = 23;
constexpr uint32_t kRolePushButton = 43;
constexpr uint32_t kRoleApplication = 75;
enum StateBit : uint32_t {
    kStateActive = 1,
    kStateEnabled = 8,
    kStateFocusable = 11,
    kStateFocused = 12,
    kStatePressed = 20,
    kStateSensitive = 24,
    kStateShowing = 25,
    kStateVisible = 30,
};
constexpr uint32_t kCoordScreen = 0;
constexpr uint32_t kLayerWidget = 3;
constexpr uint32_t kLayerWindow = 7;

constexpr const char* kActionName = "click";

// One call being answered. An answerer writes to `out` only when it answers, so that a call without
// an interface can try the next one.
struct Call {
    const DBusLibrary& dbus;
    AccessibleTree& tree;
    BusIdentity& identity;
    DBusMessage* message;
    DBusMessage* reply;
    MessageWriter out;
    AccessibleObject object;
    int32_t click = -1;
};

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

bool BoxOf(Call& call, const AccessibleObject& object, AccessibleBox& box)
{
    AccessibleButton button;
    switch (object.kind) {
    case Kind::Application:
        return false;
    case Kind::Frame:
        box = call.tree.FrameBox();
        return true;
    case Kind::Button:
        if (!call.tree.Button(object.index, button)) {
            return false;
        }
        box = button.box;
        return true;
    }
    return false;
}

// The box in the coordinates asked for: the screen's, else the window's (the frame's parent, the
// application, has no place, so both mean the window for the frame's own children).
AccessibleBox InCoordinates(const AccessibleTree& tree, Kind kind, AccessibleBox box, uint32_t coordinates)
{
    if (coordinates == kCoordScreen || kind == Kind::Frame) {
        return coordinates == kCoordScreen ? box : AccessibleBox{0, 0, box.width, box.height};
    }
    AccessibleBox frame = tree.FrameBox();
    box.x -= frame.x;
    box.y -= frame.y;
    return box;
}

bool Contains(const AccessibleBox& box, int32_t x, int32_t y)
{
    return x >= box.x && y >= box.y && x - box.x < box.width && y - box.y < box.height;
}

void WriteStates(Call& call, MessageWriter& out)
{
    uint32_t words[2] = {0, 0};
    auto set = [&words](StateBit bit) { words[bit / 32] |= 1u << (bit % 32); };
    AccessibleButton button;
    switch (call.object.kind) {
    case Kind::Application:
        break;
    case Kind::Frame:
        for (StateBit bit : {kStateActive, kStateEnabled, kStateSensitive, kStateShowing, kStateVisible}) {
            set(bit);
        }
        break;
    case Kind::Button:
        if (!call.tree.Button(call.object.index, button)) {
            break;
        }
        for (StateBit bit : {kStateEnabled, kStateSensitive, kStateFocusable, kStateVisible}) {
            set(bit);
        }
        if (button.showing) {
            set(kStateShowing);
        }
        if (button.focused) {
            set(kStateFocused);
        }
        if (button.pressed) {
            set(kStatePressed);
        }
        break;
    }
    MessageWriter array = out.Open(DBUS_TYPE_ARRAY, "u");
    array.UInt32(words[0]);
    array.UInt32(words[1]);
    out.Close(array);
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

// Writes the property as a variant; false when the interface has no such property.
bool WriteProperty(Call& call, MessageWriter& out, std::string_view interface, std::string_view name)
{
    auto text = [&out](const std::string& value) {
        MessageWriter variant = out.Open(DBUS_TYPE_VARIANT, "s");
        variant.String(value);
        out.Close(variant);
    };
    auto number = [&out](int32_t value) {
        MessageWriter variant = out.Open(DBUS_TYPE_VARIANT, "i");
        variant.Int32(value);
        out.Close(variant);
    };
    if (interface == kAccessible) {
        if (name == "Name") {
            text(NameOf(call));
        } else if (name == "Description" || name == "Locale" || name == "AccessibleId" || name == "HelpText") {
            text(std::string());
        } else if (name == "ChildCount") {
            number(ChildCount(call));
        } else if (name == "Parent") {
            MessageWriter variant = out.Open(DBUS_TYPE_VARIANT, "(so)");
            WriteParent(call, variant);
            out.Close(variant);
        } else {
            return false;
        }
        return true;
    }
    if (interface == kApplication) {
        if (name == "ToolkitName") {
            text("Kivo");
        } else if (name == "Version") {
            text("1.0");
        } else if (name == "AtspiVersion") {
            text("2.1");
        } else if (name == "Id") {
            number(call.identity.applicationId);
        } else {
            return false;
        }
        return true;
    }
    if (interface == kAction && name == "NActions") {
        number(1);
        return true;
    }
    return false;
}

constexpr std::string_view kAccessibleProperties[] = {"Name", "Description", "Parent", "ChildCount", "Locale",
    "AccessibleId", "HelpText"};
constexpr std::string_view kApplicationProperties[] = {"ToolkitName", "Version", "AtspiVersion", "Id"};
constexpr std::string_view kActionProperties[] = {"NActions"};

bool AnswerProperties(Call& call, const char* member)
{
    MessageReader in(call.dbus, call.message);
    std::string interface;
    std::string name;
    if (std::strcmp(member, "Get") == 0) {
        if (!in.String(interface) || !in.String(name) || !HasInterface(call.object, interface)) {
            return false;
        }
        return WriteProperty(call, call.out, interface, name);
    }
    if (std::strcmp(member, "GetAll") == 0) {
        if (!in.String(interface)) {
            return false;
        }
        MessageWriter all = call.out.Open(DBUS_TYPE_ARRAY, "{sv}");
        auto add = [&](std::string_view property) {
            MessageWriter entry = all.Open(DBUS_TYPE_DICT_ENTRY, nullptr);
            entry.String(std::string(property));
            WriteProperty(call, entry, interface, property);
            all.Close(entry);
        };
        if (HasInterface(call.object, interface)) {
            if (interface == kAccessible) {
                for (std::string_view property : kAccessibleProperties) {
                    add(property);
                }
            } else if (interface == kApplication) {
                for (std::string_view property : kApplicationProperties) {
                    add(property);
                }
            } else if (interface == kAction) {
                for (std::string_view property : kActionProperties) {
                    add(property);
                }
            }
        }
        call.out.Close(all);
        return true;
    }
    if (std::strcmp(member, "Set") == 0) {
        // The registry numbers the applications it holds.
        MessageReader value(call.dbus);
        int32_t id = 0;
        if (!in.String(interface) || !in.String(name) || interface != kApplication || name != "Id" ||
            call.object.kind != Kind::Application || !in.Enter(DBUS_TYPE_VARIANT, value) || !value.Int32(id)) {
            return false;
        }
        call.identity.applicationId = id;
        return true;
    }
    return false;
}

bool AnswerAccessible(Call& call, const char* member)
{
    std::string_view method = member;
    MessageReader in(call.dbus, call.message);
    MessageWriter& out = call.out;
    if (method == "GetChildAtIndex") {
        int32_t index = 0;
        AccessibleObject child;
        if (!in.Int32(index)) {
            return false;
        }
        if (ChildAt(call, index, child)) {
            WriteReference(call, out, child);
        } else {
            out.Reference(call.identity.uniqueName.c_str(), kNullPath);
        }
    } else if (method == "GetChildren") {
        MessageWriter children = out.Open(DBUS_TYPE_ARRAY, "(so)");
        AccessibleObject child;
        for (int32_t i = 0; ChildAt(call, i, child); ++i) {
            WriteReference(call, children, child);
        }
        out.Close(children);
    } else if (method == "GetIndexInParent") {
        out.Int32(call.object.kind == Kind::Application ? -1 : call.object.index);
    } else if (method == "GetRelationSet") {
        MessageWriter none = out.Open(DBUS_TYPE_ARRAY, "(ua(so))");
        out.Close(none);
    } else if (method == "GetRole") {
        constexpr uint32_t roles[] = {kRoleApplication, kRoleFrame, kRolePushButton};
        out.UInt32(roles[static_cast<int>(call.object.kind)]);
    } else if (method == "GetRoleName" || method == "GetLocalizedRoleName") {
        constexpr const char* names[] = {"application", "frame", "push button"};
        out.String(names[static_cast<int>(call.object.kind)]);
    } else if (method == "GetState") {
        WriteStates(call, out);
    } else if (method == "GetAttributes") {
        MessageWriter none = out.Open(DBUS_TYPE_ARRAY, "{ss}");
        out.Close(none);
    } else if (method == "GetApplication") {
        WriteReference(call, out, AccessibleObject{Kind::Application, 0});
    } else if (method == "GetInterfaces") {
        MessageWriter names = out.Open(DBUS_TYPE_ARRAY, "s");
        for (std::string_view name : {kAccessible, kApplication, kComponent, kAction}) {
            if (HasInterface(call.object, name)) {
                names.String(std::string(name));
            }
        }
        out.Close(names);
    } else {
        return false;
    }
    return true;
}

bool AnswerComponent(Call& call, const char* member)
{
    std::string_view method = member;
    MessageReader in(call.dbus, call.message);
    MessageWriter& out = call.out;
    AccessibleBox box;
    if (!BoxOf(call, call.object, box)) {
        return false;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t coordinates = kCoordScreen;
    if (method == "GetExtents" || method == "GetPosition") {
        if (!in.UInt32(coordinates)) {
            return false;
        }
        AccessibleBox shown = InCoordinates(call.tree, call.object.kind, box, coordinates);
        MessageWriter fields = out.Open(DBUS_TYPE_STRUCT, nullptr);
        fields.Int32(shown.x);
        fields.Int32(shown.y);
        if (method == "GetExtents") {
            fields.Int32(shown.width);
            fields.Int32(shown.height);
        }
        out.Close(fields);
    } else if (method == "GetSize") {
        MessageWriter fields = out.Open(DBUS_TYPE_STRUCT, nullptr);
        fields.Int32(box.width);
        fields.Int32(box.height);
        out.Close(fields);
    } else if (method == "Contains" || method == "GetAccessibleAtPoint") {
        if (!in.Int32(x) || !in.Int32(y) || !in.UInt32(coordinates)) {
            return false;
        }
        bool inside = Contains(InCoordinates(call.tree, call.object.kind, box, coordinates), x, y);
        if (method == "Contains") {
            out.Bool(inside);
            return true;
        }
        // Only the frame has children with a place.
        AccessibleObject child;
        for (int32_t i = 0; inside && call.object.kind == Kind::Frame && ChildAt(call, i, child); ++i) {
            AccessibleBox childBox;
            if (BoxOf(call, child, childBox) && Contains(InCoordinates(call.tree, child.kind, childBox, coordinates), x, y)) {
                WriteReference(call, out, child);
                return true;
            }
        }
        out.Reference(call.identity.uniqueName.c_str(), kNullPath);
    } else if (method == "GetLayer") {
        out.UInt32(call.object.kind == Kind::Frame ? kLayerWindow : kLayerWidget);
    } else if (method == "GetMDIZOrder") {
        out.Int16(0);
    } else if (method == "GrabFocus") {
        bool taken = call.object.kind == Kind::Button && call.tree.Focus(call.object.index);
        out.Bool(taken);
    } else if (method == "GetAlpha") {
        out.Double(1.0);
    } else {
        return false;
    }
    return true;
}

bool AnswerAction(Call& call, const char* member)
{
    std::string_view method = member;
    MessageReader in(call.dbus, call.message);
    int32_t index = 0;
    MessageWriter& out = call.out;
    if (method == "GetActions") {
        MessageWriter actions = out.Open(DBUS_TYPE_ARRAY, "(sss)");
        MessageWriter action = actions.Open(DBUS_TYPE_STRUCT, nullptr);
        action.String(kActionName);
        action.String(std::string());
        action.String(std::string());
        actions.Close(action);
        out.Close(actions);
        return true;
    }
    if (!in.Int32(index)) {
        return false;
    }
    if (method == "DoAction") {
        bool known = index == 0;
        if (known) {
            call.click = call.object.index;
        }
        out.Bool(known);
    } else if (method == "GetName" || method == "GetLocalizedName") {
        out.String(index == 0 ? kActionName : "");
    } else if (method == "GetDescription" || method == "GetKeyBinding") {
        out.String(std::string());
    } else {
        return false;
    }
    return true;
}

bool AnswerApplication(Call& call, const char* member)
{
    if (std::strcmp(member, "GetLocale") != 0) {
        return false;
    }
    call.out.String(std::string());
    return true;
}

// Clients fetch a cache of every object first; an empty one makes them ask each object instead.
bool AnswerCache(Call& call, const char* member)
{
    if (std::strcmp(member, "GetItems") != 0) {
        return false;
    }
    MessageWriter none = call.out.Open(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)");
    call.out.Close(none);
    return true;
}

using Answerer = bool (*)(Call&, const char*);

struct InterfaceRow {
    std::string_view name;
    Answerer answer;
};

constexpr InterfaceRow kInterfaces[] = {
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
        bool has = row.name == kProperties || HasInterface(call.object, row.name);
        bool named = interface == nullptr || row.name == interface;
        if (has && named && row.answer(call, member)) {
            return true;
        }
    }
    return false;
}

} // namespace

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
