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

// Eight bytes at a time: a byte above 127 starts or continues a longer sequence.
bool IsAscii(const unsigned char* bytes, size_t size)
{
    constexpr uint64_t highBits = 0x8080808080808080u;
    uint64_t seen = 0;
    size_t at = 0;
    for (; at + sizeof seen <= size; at += sizeof seen) {
        uint64_t word;
        memcpy(&word, bytes + at, sizeof word);
        seen |= word;
    }
    for (; at < size; ++at) {
        seen |= bytes[at];
    }
    return (seen & highBits) == 0;
}

void Widen(const unsigned char* bytes, size_t size, uint32_t* codes)
{
    size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        codes[at] = bytes[at];
        codes[at + 1] = bytes[at + 1];
        codes[at + 2] = bytes[at + 2];
        codes[at + 3] = bytes[at + 3];
    }
    for (; at < size; ++at) {
        codes[at] = bytes[at];
    }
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
    // Host names are mostly ASCII: each byte is its own code, and no decoding pass is needed.
    if (IsAscii(bytes, size)) {
        uint32_t* codes = AdoptFresh(*this, static_cast<int64_t>(size));
        if (codes != nullptr) {
            Widen(bytes, size, codes);
        }
        return;
    }
    size_t count = kivo::DecodeUtf8(bytes, size, nullptr);
    uint32_t* codes = AdoptFresh(*this, static_cast<int64_t>(count));
    if (codes != nullptr) {
        kivo::DecodeUtf8(bytes, size, codes);
    }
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
    // Suffixes are a few codes, and a wrong one mostly differs in its last: that one is tested first.
    const uint32_t* end = whole.data + (whole.count - tail.count);
    int32_t last = tail.count - 1;
    if (end[last] != tail.data[last]) {
        return false;
    }
    return memcmp(end, tail.data, sizeof(uint32_t) * static_cast<size_t>(last)) == 0;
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
