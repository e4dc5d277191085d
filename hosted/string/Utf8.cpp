// Host UTF-8 text to character codes, keeping every byte of text that is not well formed.
#include "hosted/string/Utf8.h"

#include <cstring>

namespace kivo {
namespace {

struct FrontCode {
    uint32_t code;
    size_t size;
};

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code at the front of `bytes`; a sequence that is not well formed yields its first byte alone.
FrontCode DecodeFront(const unsigned char* bytes, size_t left)
{
    unsigned char lead = bytes[0];
    FrontCode single{lead, 1};
    size_t size = 0;
    uint32_t code = 0;
    uint32_t smallest = 0;
    if (lead < 0x80) {
        return single;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return single;
    }
    if (size > left) {
        return single;
    }
    for (size_t i = 1; i < size; ++i) {
        if (!IsContinuation(bytes[i])) {
            return single;
        }
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < smallest || surrogate || code > 0x10FFFF) {
        return single;
    }
    return {code, size};
}

// The end of the run of ASCII bytes that starts at `at`: eight bytes at a time, then byte by byte.
size_t AsciiRunEnd(const unsigned char* bytes, size_t size, size_t at)
{
    constexpr uint64_t highBits = 0x8080808080808080u;
    uint64_t eight;
    while (size - at >= sizeof eight) {
        memcpy(&eight, bytes + at, sizeof eight);
        if ((eight & highBits) != 0) {
            break;
        }
        at += sizeof eight;
    }
    while (at < size && bytes[at] < 0x80) {
        ++at;
    }
    return at;
}

} // namespace

size_t DecodeUtf8(const unsigned char* bytes, size_t size, uint32_t* codes)
{
    size_t count = 0;
    size_t at = 0;
    while (at < size) {
        // Names are mostly ASCII, whose codes are the bytes themselves.
        size_t runEnd = AsciiRunEnd(bytes, size, at);
        if (codes != nullptr) {
            for (size_t k = at; k < runEnd; ++k) {
                codes[count + (k - at)] = bytes[k];
            }
        }
        count += runEnd - at;
        at = runEnd;
        if (at == size) {
            break;
        }
        FrontCode front = DecodeFront(bytes + at, size - at);
        if (codes != nullptr) {
            codes[count] = front.code;
        }
        ++count;
        at += front.size;
    }
    return count;
}

} // namespace kivo
