// org.a11y.atspi.Cache: the list of every object that clients fetch first.
#include <cstring>

#include "hosted/accessibility/AccessibleCall.h"

namespace kivo {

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

} // namespace kivo
