// Sorts listing records by name with an in-place radix sort on the name bytes.
#include "hosted/os/NameOrder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kivo {
namespace {

// Below this many records a comparison sort beats another counting pass.
constexpr size_t smallBucket = 32;
constexpr size_t nameSize = sizeof(DirectoryEntry::name);

unsigned char ByteAt(const DirectoryEntry& entry, size_t depth)
{
    return static_cast<unsigned char>(entry.name[depth]);
}

// Word by word, so that a record carried in registers never waits on a half-forwarded store.
void SwapRecords(DirectoryEntry& a, DirectoryEntry& b)
{
    for (size_t at = 0; at < nameSize; at += sizeof(uint64_t)) {
        uint64_t wordA;
        uint64_t wordB;
        memcpy(&wordA, a.name + at, sizeof wordA);
        memcpy(&wordB, b.name + at, sizeof wordB);
        memcpy(a.name + at, &wordB, sizeof wordB);
        memcpy(b.name + at, &wordA, sizeof wordA);
    }
}

// True when every name has the same byte at `depth`; cheaper than counting for shared prefixes.
bool SameByteAt(const DirectoryEntry* entries, size_t count, size_t depth)
{
    unsigned char first = ByteAt(entries[0], depth);
    for (size_t i = 1; i < count; ++i) {
        if (ByteAt(entries[i], depth) != first) {
            return false;
        }
    }
    return true;
}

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

void SortSmall(DirectoryEntry* entries, size_t count)
{
    std::sort(entries, entries + count, NameLess);
}

// Moves every record into the bucket of its byte at `depth`, in place; `sizes` gets each bucket's size.
// Each record is carried along its cycle to its bucket, so it is moved about once.
void Distribute(DirectoryEntry* entries, size_t count, size_t depth, size_t (&sizes)[256])
{
    for (size_t i = 0; i < count; ++i) {
        ++sizes[ByteAt(entries[i], depth)];
    }
    size_t next[256];
    size_t end[256];
    size_t start = 0;
    for (size_t b = 0; b < 256; ++b) {
        next[b] = start;
        start += sizes[b];
        end[b] = start;
    }
    for (size_t b = 0; b < 256; ++b) {
        while (next[b] < end[b]) {
            DirectoryEntry held = entries[next[b]];
            unsigned char target = ByteAt(held, depth);
            while (target != b) {
                SwapRecords(held, entries[next[target]++]);
                target = ByteAt(held, depth);
            }
            entries[next[b]++] = held;
        }
    }
}

// Sorts records whose names agree on their first `depth` bytes, radix by radix. Names that share
// long prefixes (PROGRAM0001 ...) thus cost a pass per shared byte instead of a comparison per pair.
void SortFrom(DirectoryEntry* entries, size_t count, size_t depth)
{
    while (count >= smallBucket && depth < nameSize && SameByteAt(entries, count, depth)) {
        // All names end here, so they are equal.
        if (ByteAt(entries[0], depth) == 0) {
            return;
        }
        ++depth;
    }
    if (count < 2 || depth >= nameSize) {
        return;
    }
    if (count < smallBucket) {
        SortSmall(entries, count);
        return;
    }
    size_t sizes[256] = {};
    Distribute(entries, count, depth, sizes);
    // Bucket 0 holds the names that end before this byte: they are equal.
    size_t start = sizes[0];
    for (size_t b = 1; b < 256; ++b) {
        if (sizes[b] > 1) {
            SortFrom(entries + start, sizes[b], depth + 1);
        }
        start += sizes[b];
    }
}

} // namespace

void SortByName(DirectoryEntry* entries, size_t count)
{
    SortFrom(entries, count, 0);
}

} // namespace kivo
