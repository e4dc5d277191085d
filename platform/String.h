// The toolkit's string: an array of 32-bit character codes.
#pragma once

#include <cstdint>

#include "core/Array.h"

namespace System {

class String : public Array<uint32_t> {
public:
    String();
    String(const String& other);
    // Host text is UTF-8; length is in bytes, -1 meaning up to the NUL.
    String(const char* text, int32_t length);
    ~String() override;

    String& operator=(const String& other);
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

} // namespace System
