// A folder's names as the kernel hands them over, looked at in one pass of a few vector steps: most
// are short plain ASCII, listed as they are, and of no concern to the aliases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/KivoAPI.h"

namespace kivo {

// The scan reads this many bytes from a name's start, past its NUL: a buffer of names must have room
// for that after the start of its last name.
constexpr size_t kNameReadSize = 32;

// The length of a name that a listing takes as it is and that no alias can equal: shorter than a
// record, no byte above 127, no '~', and not "." or "..". 0 for every other name.
inline size_t PlainNameLength(const char* name)
{
    constexpr size_t recordLength = sizeof(DirectoryEntry::name);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i tilde = _mm_set1_epi8('~');
    // A byte stops the scan when it is the NUL, above 127 (its top bit is set already) or a '~'.
    auto stops = [&](const char* at) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i marked = _mm_or_si128(bytes, _mm_or_si128(_mm_cmpeq_epi8(bytes, tilde), _mm_cmpeq_epi8(bytes, zero)));
        return static_cast<uint32_t>(_mm_movemask_epi8(marked));
    };
    uint32_t stopped = stops(name) | stops(name + 16) << 16;
    // The name is plain when the first stop is its NUL, within a record.
    size_t length = static_cast<size_t>(__builtin_ctz(stopped | uint32_t{1} << recordLength));
    if (length == recordLength || name[length] != '\0') {
        return 0;
    }
#else
    size_t length = 0;
    for (; length < recordLength && name[length] != '\0'; ++length) {
        if (static_cast<unsigned char>(name[length]) > 127 || name[length] == '~') {
            return 0;
        }
    }
    if (length == recordLength) {
        return 0;
    }
#endif
    if (length <= 2 && name[0] == '.' && name[length - 1] == '.') {
        return 0;
    }
    return length;
}

// Fills `record` with the name's `length` bytes (less than a record's) and zeros after them, reading
// kNameReadSize bytes from `name`.
inline void StoreName(DirectoryEntry& record, const char* name, size_t length)
{
#if defined(__SSE2__)
    // Byte i of the load at keep + 32 - length is kept when i < length.
    alignas(16) static constexpr uint8_t keep[64] = {
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    };
    const uint8_t* mask = keep + 32 - length;
    __m128i front = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(name)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
    __m128i back = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(name + 16)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(record.name), front);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(record.name + 16), back);
#else
    memset(record.name, 0, sizeof record.name);
    memcpy(record.name, name, length);
#endif
}

} // namespace kivo
