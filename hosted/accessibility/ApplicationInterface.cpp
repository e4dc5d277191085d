// org.a11y.atspi.Application: what the application says of itself beyond its properties.
#include <cstring>

#include "hosted/accessibility/AccessibleCall.h"

namespace kivo {

bool AnswerApplication(Call& call, const char* member)
{
    if (std::strcmp(member, "GetLocale") != 0) {
        return false;
    }
    call.out.String(std::string());
    return true;
}

} // namespace kivo
