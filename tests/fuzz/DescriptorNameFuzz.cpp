// The name of an end file read as a descriptor: whatever the name, the descriptor is the number the
// name writes, as the kernel writes it, never negative and within an int; every other name is -1 and
// left to the whole-file replace.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "hosted/toolkit/script/DescriptorName.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// The number that `digits` writes with no sign and no leading zero, if it fits an int; -1 otherwise.
long long KernelNumber(std::string_view digits)
{
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) {
        return -1;
    }
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            return -1;
        }
    }
    return value;
}

// The descriptor that `name` must stand for.
long long ExpectedDescriptor(std::string_view name)
{
    if (name == "/dev/stdout") {
        return 1;
    }
    if (name == "/dev/stderr") {
        return 2;
    }
    for (std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (name.starts_with(folder)) {
            return KernelNumber(name.substr(folder.size()));
        }
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's bytes, so that a read past the name is a read past the block.
    char* bytes = static_cast<char*>(std::malloc(size > 0 ? size : 1));
    FUZZ_CHECK(bytes != nullptr);
    if (size > 0) {
        std::memcpy(bytes, data, size);
    }
    std::string_view name(bytes, size);
    int fd = kivo::DescriptorOfName(name);
    FUZZ_CHECK(fd >= -1);
    FUZZ_CHECK(fd == ExpectedDescriptor(name));
    if (fd > 2) {
        FUZZ_CHECK(name.ends_with("/fd/" + std::to_string(fd)));
    }
    std::free(bytes);
    return 0;
}
