// The names of a descriptor the program was given, as the kernel spells them; any other name is a file.
#include <gtest/gtest.h>

#include "hosted/toolkit/script/DescriptorName.h"

namespace kivo::test {
namespace {

TEST(DescriptorNameTest, OnlyTheKernelsSpellingNamesADescriptor)
{
    struct Case {
        const char* name;
        int fd;
    };
    const Case cases[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/0", 0},
        {"/dev/fd/7", 7},
        {"/proc/self/fd/12", 12},
        {"/dev/fd/2147483647", 2147483647},
        // No such entry in /dev/fd: the name is a file of its own, not descriptor 7 or 0.
        {"/dev/fd/07", -1},
        {"/proc/self/fd/00", -1},
        {"/dev/fd/-0", -1},
        {"/dev/fd/+3", -1},
        {"/dev/fd/-1", -1},
        {"/dev/fd/2147483648", -1},
        {"/dev/fd/", -1},
        {"/dev/fd/3x", -1},
        {"/dev/stdout/", -1},
        {"dump.txt", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescriptorOfName(c.name), c.fd) << c.name;
    }
}

} // namespace
} // namespace kivo::test
