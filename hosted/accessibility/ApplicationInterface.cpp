// org.a11y.atspi.Application: what the application says of itself beyond its properties.
#include <cstdlib>
#include <cstring>

#include "hosted/accessibility/AccessibleCall.h"
#include "hosted/accessibility/MessageReader.h"

namespace kivo {

namespace {

// By AT-SPI's numbers for the categories.
constexpr const char* kCategoryVariables[] = {"LC_MESSAGES", "LC_COLLATE", "LC_CTYPE", "LC_MONETARY", "LC_NUMERIC",
    "LC_TIME"};

} // namespace

std::string LocaleOf(uint32_t category)
{
    if (category >= std::size(kCategoryVariables)) {
        return std::string();
    }
    // The order in which the C library reads them.
    for (const char* variable : {"LC_ALL", kCategoryVariables[category], "LANG"}) {
        const char* value = getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "C";
}

bool AnswerApplication(Call& call, const char* member)
{
    if (std::strcmp(member, "GetLocale") != 0) {
        return false;
    }
    MessageReader in(call.dbus, call.message);
    uint32_t category = 0;
    std::string locale;
    if (!in.UInt32(category) || (locale = LocaleOf(category)).empty()) {
        return false;
    }
    call.out.String(locale);
    return true;
}

} // namespace kivo
