// org.a11y.atspi.Accessible: the tree itself, roles and states.
#include <string_view>

#include "hosted/accessibility/AccessibleCall.h"
#include "hosted/accessibility/MessageReader.h"

namespace kivo {

namespace {

using Kind = AccessibleObject::Kind;

// AT-SPI's roles and states by number.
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

void WriteStates(Call& call, MessageWriter& out)
{
    uint32_t words[2] = {0, 0};
    auto set = [&words](StateBit bit) { words[bit / 32] |= 1u << (bit % 32); };
    AccessibleButton button;
    switch (call.object.kind) {
    case Kind::Application:
        break;
    case Kind::Frame:
        for (StateBit bit : {kStateEnabled, kStateSensitive, kStateShowing, kStateVisible}) {
            set(bit);
        }
        if (call.tree.Active()) {
            set(kStateActive);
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
        // The focus of a window without the keyboard is no one's focus.
        if (button.focused && call.tree.Active()) {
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

} // namespace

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
        // As GTK's: who made every object, and what kind of window the frame is.
        MessageWriter attributes = out.Open(DBUS_TYPE_ARRAY, "{ss}");
        auto add = [&attributes](const char* name, const char* value) {
            MessageWriter entry = attributes.Open(DBUS_TYPE_DICT_ENTRY, nullptr);
            entry.String(name);
            entry.String(value);
            attributes.Close(entry);
        };
        add("toolkit", kToolkitName);
        if (call.object.kind == Kind::Frame) {
            add("window-type", "normal");
        }
        out.Close(attributes);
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

} // namespace kivo
