// The reader of a settings manager's XSETTINGS: whatever the bytes hold, nothing past their end is read,
// a setting found is named in them, and bytes after it change nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosted/x11/X11XSettings.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A buffer of exactly the input's size, so that the sanitizer sees a read past its end.
    std::vector<uint8_t> exact(data, data + size);
    const char* name = "Xft/DPI";
    int32_t value = 0;
    bool found = kivo::ReadXSettingsInteger(exact.data(), exact.size(), name, value);
    if (!found) {
        return 0;
    }
    bool named = false;
    for (size_t at = 0; at + std::strlen(name) <= size && !named; ++at) {
        named = std::memcmp(data + at, name, std::strlen(name)) == 0;
    }
    FUZZ_CHECK(named);
    std::vector<uint8_t> longer = exact;
    longer.insert(longer.end(), 16, 0xA5);
    int32_t again = 0;
    FUZZ_CHECK(kivo::ReadXSettingsInteger(longer.data(), longer.size(), name, again));
    FUZZ_CHECK(again == value);
    return 0;
}
