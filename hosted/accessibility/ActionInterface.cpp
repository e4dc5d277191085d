// org.a11y.atspi.Action: a button's one action, its click.
#include <string_view>

#include "hosted/accessibility/AccessibleCall.h"
#include "hosted/accessibility/MessageReader.h"

namespace kivo {

namespace {

// Tells an assistive client what a button can do and notes when it asks for that to happen.
// AnswerAction offers one action, at index 0, and runs no click itself: it leaves the button's
// index in the call, to be clicked after the reply.
constexpr const char* kActionName = "click";
// Every button of the launcher starts its program.
constexpr const char* kActionDescription = "Starts the program";

} // namespace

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
        action.String(kActionDescription);
        action.String(std::string());
        actions.Close(action);
        out.Close(actions);
        return true;
    }
    // GetActions takes no argument and has returned by now. Each method below needs an index, so a
    // call without one is refused here.
    if (!in.Int32(index)) {
        return false;
    }
    if (method == "DoAction") {
        // Any other index answers false and leaves call.click untouched.
        bool known = index == 0;
        if (known) {
            call.click = call.object.index;
        }
        out.Bool(known);
    } else if (method == "GetName" || method == "GetLocalizedName") {
        out.String(index == 0 ? kActionName : "");
    } else if (method == "GetDescription") {
        out.String(index == 0 ? kActionDescription : "");
    } else if (method == "GetKeyBinding") {
        out.String(std::string());
    } else {
        return false;
    }
    return true;
}

} // namespace kivo
