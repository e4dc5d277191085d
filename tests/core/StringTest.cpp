// System::String: UTF-8 text to codes, comparison, parts, joining and the character access lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/String.h"
#include "tests/core/CoreTestSupport.h"

namespace kivo::test {
namespace {

using System::String;

// The canonical UTF-8 form of one code.
std::string Encode(uint32_t code)
{
    std::string bytes;
    auto put = [&bytes](uint32_t byte) { bytes.push_back(static_cast<char>(byte)); };
    // The tests run from the shortest form up, so each code takes the fewest bytes that hold it.
    // Surrogates are not refused: 0xD800 would give three bytes, so callers must skip them or
    // check for them.
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC: the top four bits are 2, the middle six 0x02 and the low six
        // 0x2C.
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return bytes;
}

// Passes the byte count instead of -1, so a NUL among the bytes is part of the text and does not
// end it.
String Of(const std::string& bytes)
{
    return String(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(StringTest, TextBecomesCodes)
{
    struct Case {
        const char* name;
        std::string bytes;
        // Counted in bytes, not codes; -1 asks for the text up to its NUL.
        int32_t length;
        std::u32string codes;
    };
    // Bytes that form no valid sequence each become a code of their own value, and decoding
    // resumes at the very next byte. So E2 E2 82 AC gives U+00E2 for the stray lead and still
    // U+20AC for the whole sequence after it.
    const Case cases[] = {
        {"empty", "", -1, U""},
        {"ASCII", "LAUNCHER.EX2", -1, U"LAUNCHER.EX2"},
        {"two bytes", "caf\xC3\xA9", -1, U"caf\u00E9"},
        {"three bytes", "\xE2\x82\xAC", -1, U"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", -1, U"\U0001F600"},
        {"smallest and largest of each size",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", -1,
         U"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
        {"lone continuation byte", "a\x80z", -1, U"a\u0080z"},
        {"8-bit text that is not UTF-8", "caf\xE9", -1, U"caf\u00E9"},
        {"sequence cut by the end", "\xF0\x9F\x98", -1, U"\u00F0\u009F\u0098"},
        {"sequence cut by ASCII", "\xE2\x82" "A", -1, U"\u00E2\u0082A"},
        {"sequence cut by a new lead", "\xE2\xE2\x82\xAC", -1, U"\u00E2\u20AC"},
        {"overlong two bytes", "\xC0\xAF\xC1\xBF", -1, U"\u00C0\u00AF\u00C1\u00BF"},
        {"overlong three bytes", "\xE0\x80\xAF", -1, U"\u00E0\u0080\u00AF"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", -1, U"\u00F0\u008F\u00BF\u00BF"},
        {"surrogate", "\xED\xA0\x80", -1, U"\u00ED\u00A0\u0080"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", -1, U"\u00F4\u0090\u0080\u0080"},
        {"bytes no sequence starts with", "\xF5\xFE\xFF", -1, U"\u00F5\u00FE\u00FF"},
        {"length shorter than the text", "abcdef", 3, U"abc"},
        {"length cutting a sequence", "\xE2\x82\xAC", 2, U"\u00E2\u0082"},
        {"length zero", "abc", 0, U""},
        {"length covering a NUL", std::string("a\0b", 3), 3, std::u32string(U"a\0b", 3)},
        {"-1 stops at the NUL", std::string("a\0b", 3), -1, U"a"},
        {"other negative length", "abc", -2, U""},
    };
    for (const Case& text : cases) {
        SCOPED_TRACE(text.name);
        String string(text.bytes.c_str(), text.length);
        EXPECT_EQ(Text(string), text.codes);
        EXPECT_EQ(string.get_Length(), static_cast<int32_t>(text.codes.size()));
        // An empty string owns no storage, whether it came from empty text, a length of zero or a
        // negative length other than -1.
        if (text.codes.empty()) {
            EXPECT_EQ(string.pointer, nullptr);
            EXPECT_EQ(string.refCount, nullptr);
        }
    }
}

// Text is measured and widened in groups of bytes: wherever it starts and however long it is, only
// its own bytes count, whatever lies around it, and a byte above 127 is seen at every place.
TEST(StringTest, OnlyTheTextsOwnBytesCountWhereverItLies)
{
    // The alignment makes `start` the distance from a 16-byte boundary, so the loop covers every
    // such offset. The longest text with its NUL ends after 15 + 40 + 1 = 56 bytes, which leaves
    // filler behind it in every round.
    alignas(16) char buffer[80];
    for (size_t start = 0; start < 16; ++start) {
        for (size_t size = 0; size <= 40; ++size) {
            SCOPED_TRACE("start " + std::to_string(start) + ", " + std::to_string(size) + " bytes");
            // NULs before the text would end it early; the bytes after it lead longer sequences, which
            // would change its codes.
            memset(buffer, 0, start);
            memset(buffer + start, 0xC3, sizeof buffer - start);
            std::u32string codes;
            for (size_t k = 0; k < size; ++k) {
                buffer[start + k] = static_cast<char>('A' + k % 26);
                codes.push_back(static_cast<char32_t>('A' + k % 26));
            }
            // This check must come before the NUL is written: the byte after the text is still
            // 0xC3, so only the length given can end the text here.
            EXPECT_EQ(Text(String(buffer + start, static_cast<int32_t>(size))), codes);
            buffer[start + size] = '\0';
            EXPECT_EQ(Text(String(buffer + start, -1)), codes);
            for (size_t high = 0; high < size; ++high) {
                // 0xE9 leads a three-byte sequence, but ASCII or the NUL follows it here, so it
                // has to come out alone as U+00E9.
                buffer[start + high] = '\xE9';
                std::u32string withHigh = codes;
                withHigh[high] = U'\u00E9';
                ASSERT_EQ(Text(String(buffer + start, -1)), withHigh) << "byte above 127 at " << high;
                // Puts the letter back, so the next round again has exactly one byte above 127.
                buffer[start + high] = static_cast<char>(codes[high]);
            }
        }
    }
}

// Text that ends where its page ends, before a page that cannot be read: measuring it must not read on.
TEST(StringTest, TextAtTheEndOfItsPageIsReadWithinIt)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    char* second = static_cast<char*>(pages) + page;
    // With all access to the second page removed, reading even one byte past the boundary faults
    // instead of passing unnoticed.
    ASSERT_EQ(mprotect(second, page, PROT_NONE), 0);
    for (size_t size = 0; size <= 40; ++size) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        // The extra one leaves room for the NUL, which is then the last readable byte. A text of
        // 40 bytes starts 41 before the boundary, so each size also starts at a different
        // alignment.
        char* text = second - size - 1;
        std::u32string codes;
        for (size_t k = 0; k < size; ++k) {
            text[k] = static_cast<char>('a' + k % 26);
            codes.push_back(static_cast<char32_t>('a' + k % 26));
        }
        text[size] = '\0';
        EXPECT_EQ(Text(String(text, -1)), codes);
    }
    munmap(pages, 2 * page);
}

TEST(StringTest, NullTextIsEmpty)
{
    // A null pointer gives the empty string whatever the length says, so the 5 in the next check
    // must not lead to a read.
    EXPECT_EQ(String(nullptr, -1).pointer, nullptr);
    EXPECT_EQ(String(nullptr, 5).get_Length(), 0);
    String assigned("x", -1);
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(assigned.get_Length(), 0);
    // Null text on the left of a join counts as empty, so only the right side remains.
    EXPECT_EQ(Text(static_cast<const char*>(nullptr) + String("ab", -1)), U"ab");
}

TEST(StringTest, EveryCodeComesBackFromItsEncoding)
{
    for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates have no valid UTF-8 form: their three bytes decode to three separate codes
        // and would fail the length check below.
        if (code >= 0xD800 && code <= 0xDFFF) {
            continue;
        }
        String string = Of(Encode(code));
        // An assertion that stops at the first failure, since the loop runs over more than a
        // million codes. Code 0 must give length 1 as well, which works because the byte count is
        // passed along.
        ASSERT_EQ(string.get_Length(), 1) << std::hex << code;
        ASSERT_EQ(string[0], code) << std::hex << code;
    }
}

// Any byte string decodes; a single code comes only from that code's own encoding, so nothing
// overlong, surrogate or out of range slips through.
TEST(StringTest, ShortByteStringsDecodeToCanonicalCodesOrSingleBytes)
{
    std::vector<std::string> inputs;
    for (int first = 0; first < 256; ++first) {
        inputs.push_back(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second) {
            std::string pair{static_cast<char>(first), static_cast<char>(second)};
            inputs.push_back(pair);
            if (first >= 0xE0) {
                // The third bytes stand at both edges of the continuation range 0x80 to 0xBF and
                // just outside it, with 0x00 and 0xFF as extremes. This reaches three- and
                // four-byte forms without trying every combination.
                for (int third : {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF}) {
                    inputs.push_back(pair + static_cast<char>(third));
                    inputs.push_back(pair + static_cast<char>(third) + '\x80');
                    inputs.push_back(pair + static_cast<char>(third) + '\xBF');
                }
            }
        }
    }
    for (const std::string& bytes : inputs) {
        String string = Of(bytes);
        std::u32string codes = Text(string);
        ASSERT_GE(codes.size(), 1U);
        // A code uses up at least one byte, so four bytes give between one and four codes.
        ASSERT_LE(codes.size(), bytes.size());
        if (codes.size() == 1 && bytes.size() > 1) {
            // Encoding the code again exposes overlong forms: if C0 AF were read as U+002F, it
            // would come back as the single byte 2F and differ.
            ASSERT_EQ(Encode(codes[0]), bytes);
            // Needs its own check, because Encode turns 0xD800 back into ED A0 80 and the
            // comparison above would pass.
            ASSERT_FALSE(codes[0] >= 0xD800 && codes[0] <= 0xDFFF);
        }
    }
}

TEST(StringTest, EqualityComparesCodes)
{
    struct Case {
        const char* left;
        const char* right;
        bool equal;
    };
    // The last pair differs as bytes, yet both sides decode to the single code U+00E9 and so are
    // equal. Letter case is never folded.
    const Case cases[] = {
        {"", "", true},
        {"ABC.ELF", "ABC.ELF", true},
        {"ABC.ELF", "ABC.EL", false},
        {"ABC.ELF", "abc.elf", false},
        {"", "a", false},
        {"\xC3\xA9", "\xE9", true},
    };
    for (const Case& pair : cases) {
        SCOPED_TRACE(std::string(pair.left) + " == " + pair.right);
        EXPECT_EQ(String(pair.left, -1) == String(pair.right, -1), pair.equal);
    }
}

TEST(StringTest, EndsWithComparesCodesExactly)
{
    struct Case {
        const char* text;
        const char* suffix;
        bool ends;
    };
    // An empty suffix ends every text, even an empty one, and a suffix longer than the text never
    // matches.
    const Case cases[] = {
        {"EDITOR.ELF", ".ELF", true},
        {"editor.elf", ".ELF", false},
        {"EDITOR.ELF", ".elf", false},
        {"EDITOR.ELF", "", true},
        {"", "", true},
        {"", ".ELF", false},
        {".ELF", ".ELF", true},
        {"ELF", ".ELF", false},
        {"ELF.X", ".ELF", false},
        {"NOTES.APP", ".EX2", false},
        {"CAF\xC3\xA9", "\xC3\xA9", true},
    };
    for (const Case& check : cases) {
        SCOPED_TRACE(std::string(check.text) + " ends with " + check.suffix);
        EXPECT_EQ(String(check.text, -1).EndsWith(String(check.suffix, -1)), check.ends);
    }
}

// Codes are compared in groups: a difference in any one code, at any length, is found.
TEST(StringTest, EndsWithAndEqualitySeeADifferenceInEveryCode)
{
    const std::string codes = "ABCDEFGHIJ";
    for (size_t size = 1; size <= codes.size(); ++size) {
        std::string tail = codes.substr(0, size);
        // The two codes in front make the compared part start at code 2 of `whole`, so the suffix
        // is not lined up with the start of the storage.
        String whole(("XY" + tail).c_str(), -1);
        String same(tail.c_str(), -1);
        EXPECT_TRUE(whole.EndsWith(same)) << tail;
        EXPECT_TRUE(String(tail.c_str(), -1) == same) << tail;
        for (size_t at = 0; at < size; ++at) {
            std::string other = tail;
            // 'z' does not occur in `codes`, so this always makes a real difference at just one
            // place, as in "AzC" for "ABC".
            other[at] = 'z';
            String different(other.c_str(), -1);
            EXPECT_FALSE(whole.EndsWith(different)) << other;
            EXPECT_FALSE(same == different) << other;
        }
    }
}

TEST(StringTest, SubstringYieldsThePart)
{
    struct Case {
        int32_t start;
        int32_t count;
        std::u32string part;
    };
    // With a count of zero the start is not checked, so -5 and 99 give an empty part where a
    // larger count would end the process.
    const Case cases[] = {
        {0, 5, U"NOTES"}, {0, 9, U"NOTES.APP"}, {5, 4, U".APP"}, {8, 1, U"P"},
        {3, 0, U""},      {-5, 0, U""},         {99, 0, U""},
    };
    String text("NOTES.APP", -1);
    for (const Case& part : cases) {
        SCOPED_TRACE(std::to_string(part.start) + "," + std::to_string(part.count));
        EXPECT_EQ(Text(text.Substring(part.start, part.count)), part.part);
    }
    EXPECT_EQ(String().Substring(0, 0).get_Length(), 0);
}

TEST(StringTest, ReadingOutsideTheCodesEndsTheProcess)
{
    // The message names the first index that fails, then the number of codes. Substring(1, 9) of
    // four codes could read 1 to 3, so it reports 4, while a start of 5 reports 5. An empty string
    // has no storage, so it gives the null reference message instead of a range.
    const FatalCase cases[] = {
        {"code -1 of 4", [] { (void)String("abcd", -1)[-1]; }, "ERROR: [Array] out of range (-1/4)\n"},
        {"code 4 of 4", [] { (void)String("abcd", -1)[4]; }, "ERROR: [Array] out of range (4/4)\n"},
        {"code 0 of an empty string", [] { (void)String()[0]; }, "ERROR: [Array] null reference exception\n"},
        {"part starting before the codes", [] { (void)String("abcd", -1).Substring(-1, 2); },
         "ERROR: [Array] out of range (-1/4)\n"},
        {"part running past the end", [] { (void)String("abcd", -1).Substring(1, 9); },
         "ERROR: [Array] out of range (4/4)\n"},
        {"part starting past the end", [] { (void)String("abcd", -1).Substring(5, 1); },
         "ERROR: [Array] out of range (5/4)\n"},
        {"part of an empty string", [] { (void)String().Substring(0, 1); },
         "ERROR: [Array] null reference exception\n"},
    };
    for (const FatalCase& fatal : cases) {
        ExpectFatal(fatal);
    }
}

TEST(StringTest, JoiningAppendsInOrder)
{
    String stem("NOTES", -1);
    EXPECT_EQ(Text("/APPS/KIVOFRMS/" + String("NOTES.APP", -1)), U"/APPS/KIVOFRMS/NOTES.APP");
    EXPECT_EQ(Text("\xC3\xA9" + stem), U"\u00E9NOTES");
    EXPECT_EQ(Text("" + String()), U"");

    String path("/APPS", -1);
    // The number is appended as a code, not as digits: 47 is '/', as the joined path shows.
    path += uint32_t{47};
    path += stem;
    path += String(".EX2", -1);
    path += String();
    EXPECT_EQ(Text(path), U"/APPS/NOTES.EX2");

    String twice("ab", -1);
    // Source and target share the same codes here, so the join must not release or overwrite them
    // before it has read them.
    twice += twice;
    EXPECT_EQ(Text(twice), U"abab");

    String empty;
    // Appending has to work from a null pointer too, and a code above U+FFFF stays one code.
    empty += uint32_t{0x1F600};
    EXPECT_EQ(Text(empty), U"\U0001F600");
}

TEST(StringTest, ChangingACopyLeavesTheSharedCodesAlone)
{
    String original("NOTES", -1);
    String copy(original);
    // Copying takes no new storage: both strings point at the same codes, and the shared count
    // says how many strings hold them.
    EXPECT_EQ(copy.pointer, original.pointer);
    EXPECT_EQ(*original.refCount, 2);

    // The append must move `copy` to storage of its own before writing, which drops the count for
    // the old codes from 2 to 1.
    copy += uint32_t{'!'};
    EXPECT_EQ(Text(original), U"NOTES");
    EXPECT_EQ(*original.refCount, 1);
    // Shares the codes again, so that the next line tests replacing the whole text of a sharing
    // string and not only appending to it.
    copy = original;
    copy = "OTHER";
    EXPECT_EQ(Text(original), U"NOTES");
    EXPECT_EQ(Text(copy), U"OTHER");
}

} // namespace
} // namespace kivo::test
