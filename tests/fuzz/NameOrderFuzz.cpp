// The listing's name order: the records come out in byte order of their names, and they are the
// records that went in, whether the sort has room for a sorted copy or not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosted/os/NameOrder.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

bool ByName(const DirectoryEntry& a, const DirectoryEntry& b)
{
    return std::memcmp(a.name, b.name, sizeof a.name) < 0;
}

bool Same(const DirectoryEntry& a, const DirectoryEntry& b)
{
    return std::memcmp(a.name, b.name, sizeof a.name) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each byte string up to a NUL or 23 bytes is a name; the first byte of the input says how often
    // the names repeat, so that the radix sort's larger counts are reached with short inputs.
    if (size == 0) {
        return 0;
    }
    size_t copies = 1 + data[0] % 64;
    std::vector<DirectoryEntry> entries;
    DirectoryEntry entry{};
    size_t length = 0;
    auto flush = [&] {
        if (length > 0) {
            entries.push_back(entry);
        }
        entry = DirectoryEntry{};
        length = 0;
    };
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            flush();
            continue;
        }
        entry.name[length++] = static_cast<char>(data[i]);
        if (length == sizeof entry.name - 1) {
            flush();
        }
    }
    flush();
    std::vector<DirectoryEntry> records;
    for (size_t c = 0; c < copies; ++c) {
        records.insert(records.end(), entries.begin(), entries.end());
    }
    std::vector<DirectoryEntry> expected = records;
    std::sort(expected.begin(), expected.end(), ByName);
    // With room for a sorted copy, and in place.
    std::vector<DirectoryEntry> inPlace = records;
    std::vector<DirectoryEntry> spare(records.size());
    const DirectoryEntry* sorted = kivo::SortByName(records.data(), records.size(), spare.data());
    FUZZ_CHECK(sorted == records.data() || sorted == spare.data());
    FUZZ_CHECK(std::equal(sorted, sorted + records.size(), expected.begin(), expected.end(), Same));
    FUZZ_CHECK(kivo::SortByName(inPlace.data(), inPlace.size(), nullptr) == inPlace.data());
    FUZZ_CHECK(std::equal(inPlace.begin(), inPlace.end(), expected.begin(), expected.end(), Same));
    return 0;
}
