// The name a program goes by on the desktop: its desktop entry's name, the window's class and app_id.
#include "hosted/toolkit/DesktopId.h"

#include <cstring>

namespace kivo {

std::string DesktopId(const char* programName)
{
    std::string id = "kivo-";
    const char* name = programName != nullptr ? programName : "";
    const char* dot = std::strrchr(name, '.');
    size_t length = dot != nullptr && dot != name ? static_cast<size_t>(dot - name) : std::strlen(name);
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            id += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            id += c;
        } else {
            id += '-';
        }
    }
    return id;
}

} // namespace kivo
