// The toolkit's string: an array of 32-bit character codes.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/Array.h"

namespace System {

class String final : public Array<uint32_t> {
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

private:
    static bool SameCodes(const uint32_t* left, const uint32_t* right, int32_t count);
};

String operator+(const char* text, const String& string);

// Whether the `count` codes that end at `left` and at `right` are the same, four at a time from the
// back: suffixes are mostly four codes, and a wrong one mostly differs in its last.
inline bool String::SameCodes(const uint32_t* left, const uint32_t* right, int32_t count)
{
    for (; count >= 4; count -= 4, left -= 4, right -= 4) {
        if (std::memcmp(left - 4, right - 4, 4 * sizeof(uint32_t)) != 0) {
            return false;
        }
    }
    for (; count > 0; --count) {
        if (*--left != *--right) {
            return false;
        }
    }
    return true;
}

// Inline, as the catalogue tests every name against five suffixes. A string that claims codes but has
// no storage ends the process on the checked access's null-reference line.
inline bool String::EndsWith(const String& suffix) const
{
    int32_t wholeCount = length;
    int32_t tailCount = suffix.length;
    if (wholeCount > 0 && pointer == nullptr) {
        (void)Array<uint32_t>::operator[](0);
    }
    if (tailCount <= 0) {
        return true;
    }
    if (suffix.pointer == nullptr) {
        (void)suffix.Array<uint32_t>::operator[](0);
    }
    if (tailCount > wholeCount) {
        return false;
    }
    const uint32_t* end = pointer + wholeCount;
    const uint32_t* tailEnd = suffix.pointer + tailCount;
    // The catalogue's suffixes are four codes each: one comparison of fixed size.
    if (tailCount == 4) {
        return std::memcmp(end - 4, tailEnd - 4, 4 * sizeof(uint32_t)) == 0;
    }
    return SameCodes(end, tailEnd, tailCount);
}

} // namespace System
