// Sorts listing records by name. Names that come in order, or in reverse, as many folders give them,
// take one pass; others a radix sort of eight name bytes at a time, the next eight only where those
// agree, and one move of each record to its place in a second array.
#include "hosted/os/NameOrder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace kivo {
namespace {

// Below this many records (or ties) a comparison sort beats building keys.
constexpr size_t smallCount = 64;
constexpr size_t nameSize = sizeof(DirectoryEntry::name);
constexpr size_t wordSize = sizeof(uint64_t);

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

// Whether record a orders before b, both agreeing before byte `at`. Zero padding makes a comparison
// of the whole record the byte-wise name order.
bool NameLessFrom(const DirectoryEntry& a, const DirectoryEntry& b, size_t at)
{
    for (; at < nameSize; at += wordSize) {
        uint64_t wordA = OrderedWord(a, at);
        uint64_t wordB = OrderedWord(b, at);
        if (wordA != wordB) {
            return wordA < wordB;
        }
    }
    return false;
}

bool NameLess(const DirectoryEntry& a, const DirectoryEntry& b)
{
    return NameLessFrom(a, b, 0);
}

// Whether every record orders strictly after the one before it under `less`.
template <typename Less>
bool InOrder(const DirectoryEntry* entries, size_t count, Less less)
{
    for (size_t i = 1; i < count; ++i) {
        if (!less(entries[i - 1], entries[i])) {
            return false;
        }
    }
    return true;
}

struct KeyedRecord {
    uint64_t key;
    uint32_t index;
};

// Digits are at most this wide; a table of counts of this many bits serves every sort.
constexpr unsigned widestDigit = 16;

// The digit width for sorting `count` keys that vary in `bits` bits: the fewest passes over the keys
// once a pass (some 20 steps a key) outweighs the table of counts that each pass clears and sums (some
// 10 steps an entry).
unsigned DigitBits(size_t count, unsigned bits)
{
    unsigned best = widestDigit;
    size_t bestCost = SIZE_MAX;
    for (unsigned passes = (bits + widestDigit - 1) / widestDigit; passes <= bits; ++passes) {
        unsigned digitBits = (bits + passes - 1) / passes;
        size_t cost = passes * (20 * count + 10 * (size_t{1} << digitBits));
        if (cost < bestCost) {
            best = digitBits;
            bestCost = cost;
        }
    }
    return best;
}

// Sets the keys to the eight name bytes from `at` of their records; gives the bits in which some
// of them differ.
uint64_t SetKeys(KeyedRecord* keys, size_t count, const DirectoryEntry* entries, size_t at)
{
    uint64_t first = OrderedWord(entries[keys[0].index], at);
    uint64_t differing = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t key = OrderedWord(entries[keys[i].index], at);
        keys[i].key = key;
        differing |= key ^ first;
    }
    return differing;
}

// A stable radix sort of the keys, least significant digit first, over only the `differing` bits:
// a prefix that every name shares (such as "PROG") costs no pass. `counts` holds a table for the
// widest digit. Gives the array that holds the result, `keys` or `spare`.
KeyedRecord* SortKeys(KeyedRecord* keys, KeyedRecord* spare, uint32_t* counts, size_t count, uint64_t differing)
{
    if (differing == 0) {
        return keys;
    }
    unsigned low = static_cast<unsigned>(std::countr_zero(differing));
    unsigned end = 64 - static_cast<unsigned>(std::countl_zero(differing));
    unsigned digitBits = DigitBits(count, end - low);
    size_t digitValues = size_t{1} << digitBits;
    uint64_t digitMask = digitValues - 1;
    // The loops over every key are unrolled: their own counting and branching cost as much as a
    // third of a pass.
    for (unsigned shift = low; shift < end; shift += digitBits) {
        std::fill(counts, counts + digitValues, 0u);
#pragma GCC unroll 4
        for (size_t i = 0; i < count; ++i) {
            ++counts[(keys[i].key >> shift) & digitMask];
        }
        uint32_t start = 0;
        for (size_t v = 0; v < digitValues; ++v) {
            uint32_t size = counts[v];
            counts[v] = start;
            start += size;
        }
#pragma GCC unroll 4
        for (size_t i = 0; i < count; ++i) {
            spare[counts[(keys[i].key >> shift) & digitMask]++] = keys[i];
        }
        std::swap(keys, spare);
    }
    return keys;
}

// A few keys that agree before byte `at`, by insertion.
void SortFew(KeyedRecord* keys, size_t count, const DirectoryEntry* entries, size_t at)
{
    for (size_t i = 1; i < count; ++i) {
        KeyedRecord moving = keys[i];
        size_t to = i;
        for (; to > 0 && NameLessFrom(entries[moving.index], entries[keys[to - 1].index], at); --to) {
            keys[to] = keys[to - 1];
        }
        keys[to] = moving;
    }
}

// Sorts keys whose records agree before byte `at` by the eight bytes from `at` (their keys, in
// which `differing` are the bits that vary), then each run of equal keys by what follows: a large
// run by the next eight bytes the same way, a small one by insertion. `spare` is scratch of `count`
// keys; gives the array that holds the result.
KeyedRecord* SortFrom(KeyedRecord* keys, KeyedRecord* spare, uint32_t* counts, size_t count, uint64_t differing,
                      const DirectoryEntry* entries, size_t at)
{
    KeyedRecord* sorted = SortKeys(keys, spare, counts, count, differing);
    KeyedRecord* scratch = sorted == keys ? spare : keys;
    size_t next = at + wordSize;
    // Records that agree on every byte are the same name.
    if (next == nameSize) {
        return sorted;
    }
    for (size_t i = 1; i < count; ++i) {
        if (sorted[i].key != sorted[i - 1].key) {
            continue;
        }
        size_t first = i - 1;
        size_t last = i + 1;
        while (last < count && sorted[last].key == sorted[first].key) {
            ++last;
        }
        size_t tied = last - first;
        if (tied < smallCount) {
            SortFew(sorted + first, tied, entries, next);
        } else {
            uint64_t varying = SetKeys(sorted + first, tied, entries, next);
            KeyedRecord* run = SortFrom(sorted + first, scratch + first, counts, tied, varying, entries, next);
            if (run != sorted + first) {
                std::copy(run, run + tied, sorted + first);
            }
        }
        i = last;
    }
    return sorted;
}

} // namespace

DirectoryEntry* SortByName(DirectoryEntry* entries, size_t count, DirectoryEntry* spare)
{
    if (InOrder(entries, count, NameLess)) {
        return entries;
    }
    if (InOrder(entries, count, [](const DirectoryEntry& a, const DirectoryEntry& b) { return NameLess(b, a); })) {
        std::reverse(entries, entries + count);
        return entries;
    }
    KeyedRecord* keys = spare != nullptr && count >= smallCount ? new (std::nothrow) KeyedRecord[2 * count] : nullptr;
    uint32_t* counts = keys != nullptr ? new (std::nothrow) uint32_t[size_t{1} << widestDigit] : nullptr;
    // Few records, no room for a sorted copy, or no memory for the keys: compare the records where they are.
    if (counts == nullptr) {
        delete[] keys;
        std::sort(entries, entries + count, NameLess);
        return entries;
    }
    uint64_t first = OrderedWord(entries[0], 0);
    uint64_t differing = 0;
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) {
        uint64_t key = OrderedWord(entries[i], 0);
        keys[i] = {key, static_cast<uint32_t>(i)};
        differing |= key ^ first;
    }
    const KeyedRecord* sorted = SortFrom(keys, keys + count, counts, count, differing, entries, 0);
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) {
        spare[i] = entries[sorted[i].index];
    }
    delete[] counts;
    delete[] keys;
    return spare;
}

} // namespace kivo
