// System::String: character codes in shared storage; every change makes fresh storage.
#include "platform/String.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
[[gnu::always_inline]] inline uint32_t* AdoptFresh(String& string, int64_t count)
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

#if defined(__SSE2__)
void WidenEight(const unsigned char* bytes, uint32_t* codes, int& high)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    high |= _mm_movemask_epi8(eight);
    __m128i halves = _mm_unpacklo_epi8(eight, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes), _mm_unpacklo_epi16(halves, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + 4), _mm_unpackhi_epi16(halves, zero));
}

void WidenFour(const unsigned char* bytes, uint32_t* codes, int& high)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t word;
    memcpy(&word, bytes, sizeof word);
    __m128i four = _mm_cvtsi32_si128(word);
    high |= _mm_movemask_epi8(four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes), _mm_unpacklo_epi16(_mm_unpacklo_epi8(four, zero), zero));
}
#endif

// Widens `size` bytes into codes, one each; false when a byte above 127 was among them, which
// starts or continues a longer UTF-8 sequence. Where the processor has the vector registers every
// x86-64 has, eight or four bytes go at a time, the last group overlapping the one before it.
bool WidenAscii(const unsigned char* bytes, size_t size, uint32_t* codes)
{
#if defined(__SSE2__)
    int high = 0;
    if (size >= 8) {
        for (size_t at = 0; at + 8 < size; at += 8) {
            WidenEight(bytes + at, codes + at, high);
        }
        WidenEight(bytes + size - 8, codes + size - 8, high);
        return high == 0;
    }
    if (size >= 4) {
        WidenFour(bytes, codes, high);
        WidenFour(bytes + size - 4, codes + size - 4, high);
        return high == 0;
    }
#endif
    unsigned seen = 0;
    for (size_t at = 0; at < size; ++at) {
        codes[at] = bytes[at];
        seen |= bytes[at];
    }
    return seen < 0x80;
}

// The length of NUL-terminated text. With the vector registers the text is read 16 bytes at a time,
// in groups that never reach into a page the text does not touch: the first from the text itself
// when the page holds all 16 bytes (names are mostly shorter), then aligned ones. The bytes around
// the text that a group also holds are not looked at, hence no address checks here.
#if defined(__SSE2__)
__attribute__((no_sanitize("address"))) size_t TextLength(const char* text)
{
    constexpr uintptr_t smallestPage = 4096;
    const __m128i zero = _mm_setzero_si128();
    uintptr_t address = reinterpret_cast<uintptr_t>(text);
    if (address % smallestPage <= smallestPage - sizeof(__m128i)) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, zero)));
        if (ends != 0) {
            return static_cast<size_t>(std::countr_zero(ends));
        }
    }
    unsigned skipped = static_cast<unsigned>(address & 15);
    const auto* group = reinterpret_cast<const __m128i*>(address - skipped);
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(group), zero)));
    ends &= 0xFFFFu << skipped;
    while (ends == 0) {
        ++group;
        ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(group), zero)));
    }
    uintptr_t end = reinterpret_cast<uintptr_t>(group) + static_cast<unsigned>(std::countr_zero(ends));
    return static_cast<size_t>(end - address);
}
#else
size_t TextLength(const char* text)
{
    return strlen(text);
}
#endif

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

String::String(const char* text, int32_t length)
{
    // Only -1 asks for the text up to its NUL; any other negative length has nothing to read.
    if (text == nullptr || length < -1) {
        return;
    }
    size_t size = length == -1 ? TextLength(text) : static_cast<size_t>(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // Host names are mostly ASCII, where each byte is its own code: the bytes are widened at once and
    // decoded only when one is not. Decoding never gives more codes than bytes, so the storage holds
    // the decoded codes too. Text longer than a length can count may still decode to fewer codes.
    if (size > INT32_MAX) {
        size_t count = kivo::DecodeUtf8(bytes, size, nullptr);
        uint32_t* codes = AdoptFresh(*this, static_cast<int64_t>(count));
        if (codes != nullptr) {
            kivo::DecodeUtf8(bytes, size, codes);
        }
        return;
    }
    uint32_t* codes = AdoptFresh(*this, static_cast<int64_t>(size));
    if (codes == nullptr || WidenAscii(bytes, size, codes)) {
        return;
    }
    this->length = static_cast<int32_t>(kivo::DecodeUtf8(bytes, size, codes));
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
    return SameCodes(mine.data + mine.count, theirs.data + theirs.count, mine.count);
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
