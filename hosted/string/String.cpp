// System::String: character codes in shared storage; every change makes fresh storage.
#include "platform/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "hosted/string/Utf8.h"

namespace System {
namespace {

struct Codes {
    const uint32_t* data;
    int32_t count;
};

// A string's codes. One that claims codes but has no storage reaches the checked access's
// null-reference line instead of being read.
Codes CodesOf(const String& string)
{
    if (string.length <= 0) {
        return {nullptr, 0};
    }
    if (string.pointer == nullptr) {
        (void)string[0];
    }
    return {string.pointer, string.length};
}

// Gives `string` fresh storage of `count` codes and returns it; no storage for none. A count no
// array length can hold is storage that cannot be had, and so ends on the out-of-memory line.
uint32_t* AdoptFresh(String& string, int64_t count)
{
    if (count <= 0) {
        string.Unset();
        return nullptr;
    }
    if (count > INT32_MAX) {
        string.Set(nullptr, INT32_MAX, true);
        return nullptr;
    }
    int32_t size = static_cast<int32_t>(count);
    string.Set(new (std::nothrow) uint32_t[size], size, true);
    return string.pointer;
}

String Joined(Codes first, Codes second)
{
    String joined;
    uint32_t* codes = AdoptFresh(joined, int64_t{first.count} + second.count);
    if (first.count > 0) {
        memcpy(codes, first.data, sizeof(uint32_t) * static_cast<size_t>(first.count));
    }
    if (second.count > 0) {
        memcpy(codes + first.count, second.data, sizeof(uint32_t) * static_cast<size_t>(second.count));
    }
    return joined;
}

} // namespace

String::String() = default;

String::String(const String& other) : Array<uint32_t>(other) {}

String::String(const char* text, int32_t length)
{
    // Only -1 asks for the text up to its NUL; any other negative length has nothing to read.
    if (text == nullptr || length < -1) {
        return;
    }
    size_t size = length == -1 ? strlen(text) : static_cast<size_t>(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t count = kivo::DecodeUtf8(bytes, size, nullptr);
    uint32_t* codes = AdoptFresh(*this, static_cast<int64_t>(count));
    if (codes == nullptr) {
        return;
    }
    // As many codes as bytes: no byte was part of a longer sequence, so each stands for itself.
    if (count == size) {
        for (size_t i = 0; i < size; ++i) {
            codes[i] = bytes[i];
        }
        return;
    }
    kivo::DecodeUtf8(bytes, size, codes);
}

String::~String() = default;

String& String::operator=(const String& other)
{
    Array<uint32_t>::operator=(other);
    return *this;
}

String& String::operator=(const char* text)
{
    *this = String(text, -1);
    return *this;
}

String& String::operator+=(const String& other)
{
    Codes tail = CodesOf(other);
    if (tail.count == 0) {
        return *this;
    }
    *this = Joined(CodesOf(*this), tail);
    return *this;
}

String& String::operator+=(uint32_t code)
{
    *this = Joined(CodesOf(*this), Codes{&code, 1});
    return *this;
}

bool String::operator==(const String& other) const
{
    Codes mine = CodesOf(*this);
    Codes theirs = CodesOf(other);
    if (mine.count != theirs.count) {
        return false;
    }
    // Names mostly differ within their first codes, so a plain scan is enough.
    for (int32_t i = 0; i < mine.count; ++i) {
        if (mine.data[i] != theirs.data[i]) {
            return false;
        }
    }
    return true;
}

bool String::EndsWith(const String& suffix) const
{
    Codes whole = CodesOf(*this);
    Codes tail = CodesOf(suffix);
    if (tail.count > whole.count) {
        return false;
    }
    if (tail.count == 0) {
        return true;
    }
    // Suffixes are a few codes, and a wrong one mostly differs in its last: compare from the end.
    const uint32_t* end = whole.data + whole.count;
    for (int32_t k = 1; k <= tail.count; ++k) {
        if (end[-k] != tail.data[tail.count - k]) {
            return false;
        }
    }
    return true;
}

String String::Substring(int32_t start, int32_t count) const
{
    if (count <= 0) {
        return String();
    }
    // The part is read through the checked access: the first code that cannot be read ends the
    // process with the array's line, as a reader going code by code would meet it.
    (void)(*this)[start];
    if (count > length - start) {
        (void)(*this)[length];
    }
    String part;
    uint32_t* codes = AdoptFresh(part, count);
    memcpy(codes, pointer + start, sizeof(uint32_t) * static_cast<size_t>(count));
    return part;
}

uint32_t String::operator[](int32_t index) const
{
    return Array<uint32_t>::operator[](index);
}

String operator+(const char* text, const String& string)
{
    String joined(text, -1);
    joined += string;
    return joined;
}

} // namespace System
