// The toolkit's string: an array of 32-bit character codes.
#pragma once

#include <cstdint>

#include "core/Array.h"

namespace System {

class String : public Array<uint32_t> {
public:
    // Copies and ends are the array's own, visible here so that the compiler can inline them.
    String() = default;
    String(const String& other) = default;
    // Host text is UTF-8; length is in bytes, -1 meaning up to the NUL.
    String(const char* text, int32_t length);
    ~String() override = default;

    String& operator=(const String& other) = default;
    String& operator=(const char* text);
    String& operator+=(const String& other);
    String& operator+=(uint32_t code);

    bool operator==(const String& other) const;

    bool EndsWith(const String& suffix) const;
    String Substring(int32_t start, int32_t count) const;

    // Character access: the array's tests, the code by value.
    uint32_t operator[](int32_t index) const;
};

String operator+(const char* text, const String& string);

// Inline, as the catalogue tests every name against five suffixes. A string that claims codes but has
// no storage ends the process on the checked access's null-reference line.
inline bool String::EndsWith(const String& suffix) const
{
    int32_t wholeCount = length;
    int32_t tailCount = suffix.length;
    if (wholeCount > 0 && pointer == nullptr) {
        (void)Array<uint32_t>::operator[](0);
    }
    if (tailCount > 0 && suffix.pointer == nullptr) {
        (void)suffix.Array<uint32_t>::operator[](0);
    }
    if (tailCount <= 0) {
        return true;
    }
    if (tailCount > wholeCount) {
        return false;
    }
    // Suffixes are a few codes, and a wrong one mostly differs in its last: that one is tested first.
    const uint32_t* start = pointer + (wholeCount - tailCount);
    int32_t last = tailCount - 1;
    if (start[last] != suffix.pointer[last]) {
        return false;
    }
    for (int32_t k = 0; k < last; ++k) {
        if (start[k] != suffix.pointer[k]) {
            return false;
        }
    }
    return true;
}

} // namespace System
