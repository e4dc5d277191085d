// The desktop id made from a program's file name: whatever the name, "kivo-" and one byte of the id's
// own set for each byte of the stem, the same for names of the same stem in either case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "hosted/toolkit/DesktopId.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

bool InDesktopIdSet(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string LowerCase(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The name up to the input's first NUL, in a block of exactly its bytes and the NUL, so that a
    // read past the name is a read past the block.
    size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    char* program = static_cast<char*>(std::malloc(length + 1));
    FUZZ_CHECK(program != nullptr);
    std::memcpy(program, data, length);
    program[length] = '\0';
    std::string_view name(program, length);

    std::string id = kivo::DesktopId(program);
    size_t dot = name.rfind('.');
    std::string_view stem = dot != std::string_view::npos && dot > 0 ? name.substr(0, dot) : name;
    FUZZ_CHECK(id.starts_with("kivo-") && id.size() == 5 + stem.size());
    for (size_t i = 0; i < id.size(); ++i) {
        FUZZ_CHECK(InDesktopIdSet(id[i]));
        char c = i >= 5 ? stem[i - 5] : '\0';
        if (i >= 5 && (InDesktopIdSet(c) || (c >= 'A' && c <= 'Z'))) {
            FUZZ_CHECK(id[i] == LowerCase(std::string_view(&c, 1))[0]);
        }
    }
    // The same stem with another ending, or in the other case, is the same program.
    if (!name.empty()) {
        FUZZ_CHECK(kivo::DesktopId((std::string(stem) + ".EX2").c_str()) == id);
    }
    FUZZ_CHECK(kivo::DesktopId(LowerCase(name).c_str()) == id);
    std::free(program);
    return 0;
}
