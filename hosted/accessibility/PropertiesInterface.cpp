// org.freedesktop.DBus.Properties: the properties of every interface the objects have, one at a time
// or all of one interface, and the number the registry gives the application.
#include <cstring>
#include <string_view>

#include "hosted/accessibility/AccessibleCall.h"
#include "hosted/accessibility/MessageReader.h"

namespace kivo {

namespace {

using Kind = AccessibleObject::Kind;

// Writes the property as a variant; false when the interface has no such property.
bool WriteProperty(Call& call, MessageWriter& out, std::string_view interface, std::string_view name)
{
    // The signature given to Open must match what is written inside, and the variant must be
    // closed before anything else goes to out.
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
    // The false returns come before a variant is opened, so an unknown name leaves nothing of
    // itself in out.
    if (interface == kAccessible) {
        if (name == "Name") {
            text(NameOf(call));
        } else if (name == "Description" || name == "AccessibleId" || name == "HelpText") {
            // These exist but have no content here: they are answered with an empty text, not
            // refused.
            text(std::string());
        } else if (name == "Locale") {
            text(LocaleOf(0));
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
            text(kToolkitName);
        } else if (name == "Version") {
            text("1.0");
        } else if (name == "AtspiVersion") {
            text("2.1");
        } else if (name == "Id") {
            // The number that the last Set of "Id" stored.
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

// What GetAll goes through. Each name here must be one that WriteProperty knows for the interface:
// add does not look at its result, and an unknown name would leave a dict entry with a key and no
// value.
constexpr std::string_view kAccessibleProperties[] = {"Name", "Description", "Parent", "ChildCount", "Locale",
    "AccessibleId", "HelpText"};
constexpr std::string_view kApplicationProperties[] = {"ToolkitName", "Version", "AtspiVersion", "Id"};
constexpr std::string_view kActionProperties[] = {"NActions"};

} // namespace

bool AnswerProperties(Call& call, const char* member)
{
    MessageReader in(call.dbus, call.message);
    std::string interface;
    std::string name;
    if (std::strcmp(member, "Get") == 0) {
        // The reads follow the order of the arguments, interface first. HasInterface then keeps an
        // object from answering for an interface that only other objects have.
        if (!in.String(interface) || !in.String(name) || !HasInterface(call.object, interface)) {
            return false;
        }
        return WriteProperty(call, call.out, interface, name);
    }
    if (std::strcmp(member, "GetAll") == 0) {
        if (!in.String(interface)) {
            return false;
        }
        // Opened before the interface is looked at, so one that the object lacks, or one without
        // properties, gives an empty array and not an error.
        MessageWriter all = call.out.Open(DBUS_TYPE_ARRAY, "{sv}");
        auto add = [&](std::string_view property) {
            // A dict entry takes no signature of its own; it must hold exactly a key and a value,
            // here the name and then the variant.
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
        // Only the application's Id can be set. The variant is entered after the names have
        // passed, and id is stored only when it held an int32; anything else returns false and
        // changes nothing.
        if (!in.String(interface) || !in.String(name) || interface != kApplication || name != "Id" ||
            call.object.kind != Kind::Application || !in.Enter(DBUS_TYPE_VARIANT, value) || !value.Int32(id)) {
            return false;
        }
        // Set has no return values, so nothing is written to call.out.
        call.identity.applicationId = id;
        return true;
    }
    return false;
}

} // namespace kivo
