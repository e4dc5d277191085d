// KivoAPI::CString: copies of 8-bit text and their exact comparison.
#include <gtest/gtest.h>

#include <string>

#include "platform/KivoAPI.h"

namespace kivo::test {
namespace {

TEST(CString, CopiesTheGivenText)
{
    char source[] = "LAUNCHER.EX2";
    KivoAPI::CString whole(source, -1);
    // A length of -1 takes the text up to its NUL, while 8 takes just "LAUNCHER" out of the longer
    // name. A null source gives an empty string.
    KivoAPI::CString prefix(source, 8);
    KivoAPI::CString empty(nullptr, -1);
    // Changing the source afterwards shows that the strings hold copies of their own.
    source[0] = 'X';
    EXPECT_STREQ(whole.c_str(), "LAUNCHER.EX2");
    EXPECT_STREQ(prefix.c_str(), "LAUNCHER");
    EXPECT_STREQ(empty.c_str(), "");
}

TEST(CString, StopsAtANulWithinTheGivenLength)
{
    // No NUL follows 'C', so the given length alone bounds the read.
    const char source[] = {'A', 'B', '\0', 'C'};
    KivoAPI::CString text(source, 4);
    EXPECT_STREQ(text.c_str(), "AB");
}

TEST(CString, ComparesExactly)
{
    struct Case {
        const char* other;
        bool equal;
    };
    const Case cases[] = {
        {"LAUNCHER.EX2", true}, {"LAUNCHER.EX", false}, {"LAUNCHER.EX2 ", false},
        {"launcher.ex2", false}, {"", false}, {nullptr, false},
    };
    KivoAPI::CString name("LAUNCHER.EX2", -1);
    for (const Case& c : cases) {
        // Streaming a null char pointer is not allowed, so the null case gets a printable label.
        EXPECT_EQ(name == c.other, c.equal) << (c.other != nullptr ? c.other : "(null)");
    }
    KivoAPI::CString empty("", -1);
    EXPECT_TRUE(empty == "");
}

} // namespace
} // namespace kivo::test
