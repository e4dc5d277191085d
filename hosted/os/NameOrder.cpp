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

// A stable radix sort of the keys, least significant byte first; a byte that every key shares (a
// common prefix such as "PROG") needs no pass.
void SortKeys(KeyedRecord*& keys, KeyedRecord*& spare, size_t count)
{
    size_t histogram[8][256] = {};
    for (size_t i = 0; i < count; ++i) {
        for (int b = 0; b < 8; ++b) {
            ++histogram[b][(keys[i].key >> (8 * b)) & 0xFF];
        }
    }
    for (int b = 0; b < 8; ++b) {
        size_t* sizes = histogram[b];
        if (sizes[(keys[0].key >> (8 * b)) & 0xFF] == count) {
            continue;
        }
        size_t next[256];
        size_t start = 0;
        for (size_t v = 0; v < 256; ++v) {
            next[v] = start;
            start += sizes[v];
        }
        for (size_t i = 0; i < count; ++i) {
            spare[next[(keys[i].key >> (8 * b)) & 0xFF]++] = keys[i];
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
