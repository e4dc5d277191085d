// Sorts listing records by name: a radix sort of each name's first eight bytes, then the rest where
// those agree.
#include "hosted/os/NameOrder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace kivo {
namespace {

// Below this many records a comparison sort in place beats building keys.
constexpr size_t smallCount = 64;
constexpr size_t nameSize = sizeof(DirectoryEntry::name);

// Eight name bytes as a number that orders like the bytes do.
uint64_t OrderedWord(const DirectoryEntry& entry, size_t at)
{
    uint64_t word;
    memcpy(&word, entry.name + at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// Zero padding makes a comparison of the whole record the byte-wise name order.
bool NameLess(const DirectoryEntry& a, const DirectoryEntry& b)
{
    for (size_t at = 0; at < nameSize; at += sizeof(uint64_t)) {
        uint64_t wordA = OrderedWord(a, at);
        uint64_t wordB = OrderedWord(b, at);
        if (wordA != wordB) {
            return wordA < wordB;
        }
    }
    return false;
}

struct KeyedRecord {
    uint64_t key;
    uint32_t index;
};

// Large listings take wider digits: fewer passes over the keys for a larger table of counts.
constexpr size_t wideDigitCount = 16384;
constexpr unsigned narrowDigitBits = 8;
constexpr unsigned wideDigitBits = 12;

// A stable radix sort of the keys, least significant digit first, over only the bits in which some
// keys differ: a prefix that every name shares (such as "PROG") costs no pass.
void SortKeys(KeyedRecord*& keys, KeyedRecord*& spare, size_t count)
{
    uint64_t first = keys[0].key;
    uint64_t differing = 0;
    for (size_t i = 0; i < count; ++i) {
        differing |= keys[i].key ^ first;
    }
    if (differing == 0) {
        return;
    }
    unsigned digitBits = count >= wideDigitCount ? wideDigitBits : narrowDigitBits;
    size_t digitValues = size_t{1} << digitBits;
    uint64_t digitMask = digitValues - 1;
    unsigned end = 64 - static_cast<unsigned>(std::countl_zero(differing));
    uint32_t next[size_t{1} << wideDigitBits];
    for (unsigned shift = static_cast<unsigned>(std::countr_zero(differing)); shift < end; shift += digitBits) {
        std::fill(next, next + digitValues, 0u);
        for (size_t i = 0; i < count; ++i) {
            ++next[(keys[i].key >> shift) & digitMask];
        }
        uint32_t start = 0;
        for (size_t v = 0; v < digitValues; ++v) {
            uint32_t size = next[v];
            next[v] = start;
            start += size;
        }
        for (size_t i = 0; i < count; ++i) {
            spare[next[(keys[i].key >> shift) & digitMask]++] = keys[i];
        }
        std::swap(keys, spare);
    }
}

// Names that agree on their first eight bytes are ordered by the rest.
void SortTies(KeyedRecord* keys, size_t count, const DirectoryEntry* entries)
{
    for (size_t first = 0; first < count;) {
        size_t last = first + 1;
        while (last < count && keys[last].key == keys[first].key) {
            ++last;
        }
        if (last - first > 1) {
            std::sort(keys + first, keys + last, [entries](const KeyedRecord& a, const KeyedRecord& b) {
                return NameLess(entries[a.index], entries[b.index]);
            });
        }
        first = last;
    }
}

// Puts the records in the order of the sorted keys by following each cycle of the permutation, so
// that no second copy of the records is needed. A placed key points at its own slot.
void Permute(DirectoryEntry* entries, KeyedRecord* keys, size_t count)
{
    for (size_t start = 0; start < count; ++start) {
        if (keys[start].index == start) {
            continue;
        }
        DirectoryEntry first = entries[start];
        size_t at = start;
        while (keys[at].index != start) {
            size_t from = keys[at].index;
            entries[at] = entries[from];
            keys[at].index = static_cast<uint32_t>(at);
            at = from;
        }
        entries[at] = first;
        keys[at].index = static_cast<uint32_t>(at);
    }
}

} // namespace

void SortByName(DirectoryEntry* entries, size_t count)
{
    KeyedRecord* keys = count >= smallCount ? new (std::nothrow) KeyedRecord[count] : nullptr;
    KeyedRecord* spare = keys != nullptr ? new (std::nothrow) KeyedRecord[count] : nullptr;
    // Few records, or no memory for the keys: compare the records where they are.
    if (spare == nullptr) {
        delete[] keys;
        std::sort(entries, entries + count, NameLess);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        keys[i] = {OrderedWord(entries[i], 0), static_cast<uint32_t>(i)};
    }
    SortKeys(keys, spare, count);
    SortTies(keys, count, entries);
    delete[] spare;
    Permute(entries, keys, count);
    delete[] keys;
}

} // namespace kivo
