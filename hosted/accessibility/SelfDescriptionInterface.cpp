// org.freedesktop.DBus.Introspectable: every object describes the interfaces it has, as accessibility
// browsers ask before they call.
#include <cstring>
#include <string>
#include <string_view>

#include "hosted/accessibility/AccessibleCall.h"

namespace kivo {

namespace {

// One method or property of an interface. A method's arguments are single types separated by
// spaces; a property has `access` ("read" or "readwrite") and its type in `out`.
struct Member {
    // Compared by its text in Describe, which picks the rows of one interface by it.
    std::string_view interface;
    const char* name;
    // Stays empty for a property, whose type Describe takes from out.
    const char* in;
    const char* out;
    // Null makes the row a method, and anything else a property: Describe has no other sign to
    // tell them by.
    const char* access = nullptr;
};

// Kept by hand beside the code that answers. A new property needs a row here, a case in
// WriteProperty and a place in the list that GetAll goes through; with the row alone it would be
// described but refused by Get. Rows of one interface need not stand together, as Describe goes
// through the whole table for each.
constexpr Member kMembers[] = {
    {kIntrospectable, "Introspect", "", "s"},
    {kProperties, "Get", "s s", "v"},
    {kProperties, "GetAll", "s", "a{sv}"},
    {kProperties, "Set", "s s v", ""},
    {kAccessible, "GetChildAtIndex", "i", "(so)"},
    {kAccessible, "GetChildren", "", "a(so)"},
    {kAccessible, "GetIndexInParent", "", "i"},
    {kAccessible, "GetRelationSet", "", "a(ua(so))"},
    {kAccessible, "GetRole", "", "u"},
    {kAccessible, "GetRoleName", "", "s"},
    {kAccessible, "GetLocalizedRoleName", "", "s"},
    {kAccessible, "GetState", "", "au"},
    {kAccessible, "GetAttributes", "", "a{ss}"},
    {kAccessible, "GetApplication", "", "(so)"},
    {kAccessible, "GetInterfaces", "", "as"},
    {kAccessible, "Name", "", "s", "read"},
    {kAccessible, "Description", "", "s", "read"},
    {kAccessible, "Parent", "", "(so)", "read"},
    {kAccessible, "ChildCount", "", "i", "read"},
    {kAccessible, "Locale", "", "s", "read"},
    {kAccessible, "AccessibleId", "", "s", "read"},
    {kAccessible, "HelpText", "", "s", "read"},
    {kApplication, "GetLocale", "u", "s"},
    {kApplication, "ToolkitName", "", "s", "read"},
    {kApplication, "Version", "", "s", "read"},
    {kApplication, "AtspiVersion", "", "s", "read"},
    {kApplication, "Id", "", "i", "readwrite"},
    {kComponent, "Contains", "i i u", "b"},
    {kComponent, "GetAccessibleAtPoint", "i i u", "(so)"},
    {kComponent, "GetExtents", "u", "(iiii)"},
    {kComponent, "GetPosition", "u", "(ii)"},
    {kComponent, "GetSize", "", "(ii)"},
    {kComponent, "GetLayer", "", "u"},
    {kComponent, "GetMDIZOrder", "", "n"},
    {kComponent, "GrabFocus", "", "b"},
    {kComponent, "GetAlpha", "", "d"},
    {kAction, "GetDescription", "i", "s"},
    {kAction, "GetName", "i", "s"},
    {kAction, "GetLocalizedName", "i", "s"},
    {kAction, "GetKeyBinding", "i", "s"},
    {kAction, "GetActions", "", "a(sss)"},
    {kAction, "DoAction", "i", "b"},
    {kAction, "NActions", "", "i", "read"},
};

// The order of the interfaces in the description. One that is not named here is left out, even if
// the table has rows for it.
constexpr std::string_view kInterfaceOrder[] = {kIntrospectable, kProperties, kAccessible, kApplication, kComponent,
    kAction};

// Writes one arg element for each type. "s s v" gives "s" from 0 to 1, "s" from 2 to 3 and "v"
// from 4 to the end at 5; at is then 6 and the walk stops. An empty list writes nothing. Exactly
// one space must separate the types, as a second one would give an argument with an empty type.
void Arguments(std::string& xml, std::string_view types, const char* direction)
{
    size_t at = 0;
    while (at < types.size()) {
        size_t end = types.find(' ', at);
        end = end == std::string_view::npos ? types.size() : end;
        xml += "<arg direction=\"";
        xml += direction;
        xml += "\" type=\"";
        xml.append(types.substr(at, end - at));
        xml += "\"/>";
        at = end + 1;
    }
}

std::string Describe(const AccessibleObject& object)
{
    std::string xml = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                      "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>";
    for (std::string_view interface : kInterfaceOrder) {
        // The first two are described for each object without asking HasInterface; the others only
        // where the object has them.
        if (interface != kIntrospectable && interface != kProperties && !HasInterface(object, interface)) {
            continue;
        }
        xml += "<interface name=\"";
        xml.append(interface);
        xml += "\">";
        for (const Member& member : kMembers) {
            if (member.interface != interface) {
                continue;
            }
            if (member.access != nullptr) {
                // The names and signatures go into the XML as they stand, so a row must hold no
                // character that needs escaping there, such as & or <.
                xml += std::string("<property name=\"") + member.name + "\" type=\"" + member.out + "\" access=\"" +
                       member.access + "\"/>";
                continue;
            }
            xml += std::string("<method name=\"") + member.name + "\">";
            Arguments(xml, member.in, "in");
            Arguments(xml, member.out, "out");
            xml += "</method>";
        }
        xml += "</interface>";
    }
    xml += "</node>\n";
    return xml;
}

} // namespace

bool AnswerIntrospectable(Call& call, const char* member)
{
    // Introspect is the only method of this interface; for another name nothing is written and
    // false goes back to the caller.
    if (std::strcmp(member, "Introspect") != 0) {
        return false;
    }
    call.out.String(Describe(call.object));
    return true;
}

} // namespace kivo
