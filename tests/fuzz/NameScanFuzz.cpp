// The scan of a folder's names: it takes a name as it is exactly when the name is shorter than a
// record, ASCII, without '~' and not "." or "..", and the record it fills holds the name and zeros,
// whatever bytes follow the NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hosted/os/NameScan.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input up to its first NUL is the name; what follows it lies behind the name's NUL, as bytes
    // of an earlier name do in a reused buffer.
    char buffer[256 + kivo::kNameReadSize] = {};
    size_t taken = std::min(size, sizeof buffer - kivo::kNameReadSize);
    memcpy(buffer, data, taken);
    std::string_view name(buffer, strnlen(buffer, taken));
    if (name.empty() || name.size() == taken) {
        return 0;
    }
    bool plain = name.size() < sizeof(DirectoryEntry::name) && name != "." && name != ".." &&
                 std::none_of(name.begin(), name.end(), [](char c) {
                     return static_cast<unsigned char>(c) > 127 || c == '~';
                 });
    size_t length = kivo::PlainNameLength(buffer);
    FUZZ_CHECK(length == (plain ? name.size() : 0));
    if (plain) {
        DirectoryEntry record;
        memset(record.name, 'r', sizeof record.name);
        kivo::StoreName(record, buffer, length);
        FUZZ_CHECK(std::string_view(record.name, length) == name);
        FUZZ_CHECK(std::all_of(record.name + length, record.name + sizeof record.name, [](char c) { return c == 0; }));
    }
    return 0;
}
