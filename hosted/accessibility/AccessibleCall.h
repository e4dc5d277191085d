// One method call on the program's objects as it is answered, the shape of the tree every interface
// shares, and the answerer of each interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hosted/accessibility/AccessibleObjects.h"
#include "hosted/accessibility/MessageWriter.h"

namespace kivo {

inline constexpr const char* kNullPath = "/org/a11y/atspi/null";

inline constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
inline constexpr std::string_view kApplication = "org.a11y.atspi.Application";
inline constexpr std::string_view kComponent = "org.a11y.atspi.Component";
inline constexpr std::string_view kAction = "org.a11y.atspi.Action";
inline constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";
inline constexpr std::string_view kIntrospectable = "org.freedesktop.DBus.Introspectable";

inline constexpr const char* kToolkitName = "Kivo";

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

std::string PathOf(const AccessibleObject& object);
void WriteReference(Call& call, MessageWriter& out, const AccessibleObject& object);
// The (so) of the call's object's parent.
void WriteParent(Call& call, MessageWriter& out);
int32_t ChildCount(Call& call);
// The child `index` of the call's object; false past its children.
bool ChildAt(Call& call, int32_t index, AccessibleObject& child);
std::string NameOf(Call& call);
bool HasInterface(const AccessibleObject& object, std::string_view name);
// The locale of AT-SPI's category (messages 0, collate, ctype, monetary, numeric, time 5) as the
// environment sets it, "C" when it sets none; empty for an unknown category.
std::string LocaleOf(uint32_t category);

// Each answers a member of its interface; false for a member it does not have or bad arguments.
bool AnswerProperties(Call& call, const char* member);
bool AnswerAccessible(Call& call, const char* member);
bool AnswerApplication(Call& call, const char* member);
bool AnswerComponent(Call& call, const char* member);
bool AnswerAction(Call& call, const char* member);
bool AnswerCache(Call& call, const char* member);
bool AnswerIntrospectable(Call& call, const char* member);

} // namespace kivo
