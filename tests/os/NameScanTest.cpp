// The scan of a folder's names as the kernel hands them over: which names it takes as they are, and
// that bytes left behind the NUL by an earlier, longer name play no part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "hosted/os/NameScan.h"

namespace kivo::test {
namespace {

TEST(NameScanTest, TakesOnlyShortPlainNamesWhateverFollowsTheirNul)
{
    struct Case {
        std::string name;
        size_t plain;
    };
    const Case cases[] = {
        {"A", 1},
        {"HELLO.EX2", 9},
        {".A", 2},
        {"A.", 2},
        {"...", 3},
        {std::string(16, 'X'), 16},
        {std::string(23, 'K'), 23},
        // Too long for a record, or listed by an alias.
        {std::string(24, 'L'), 0},
        {std::string(40, 'L'), 0},
        {"CAF\xC3\x89.EX2", 0},
        {"\x80", 0},
        {std::string(22, 'K') + "\xFF", 0},
        // Could equal an alias, so the aliases must see it.
        {"PROGRA~1.EX2", 0},
        {"~", 0},
        {std::string(22, 'K') + "~", 0},
        // Never listed.
        {".", 0},
        {"..", 0},
    };
    // What a longer name read before left behind the NUL: every byte that would stop the scan.
    const char leftovers[] = {'~', '\x80', '\xFF', 'Z', '.', '\0'};
    for (const Case& c : cases) {
        for (char leftover : leftovers) {
            SCOPED_TRACE(c.name + " followed by byte " + std::to_string(static_cast<unsigned char>(leftover)));
            char buffer[64 + kNameReadSize];
            std::fill(std::begin(buffer), std::end(buffer), leftover);
            memcpy(buffer, c.name.c_str(), c.name.size() + 1);
            ASSERT_EQ(PlainNameLength(buffer), c.plain);
            if (c.plain == 0) {
                continue;
            }
            DirectoryEntry record;
            std::fill(std::begin(record.name), std::end(record.name), 'r');
            StoreName(record, buffer, c.plain);
            std::string expected = c.name + std::string(sizeof record.name - c.name.size(), '\0');
            EXPECT_EQ(std::string(record.name, sizeof record.name), expected);
        }
    }
}

} // namespace
} // namespace kivo::test
