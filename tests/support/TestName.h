// Names for parameterised test cases, made from a case's description.
#pragma once

#include <cctype>
#include <string>

namespace kivo::test {

// GoogleTest names allow letters, digits and underscores only.
inline std::string TestName(const char* description)
{
    std::string name = description;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace kivo::test
