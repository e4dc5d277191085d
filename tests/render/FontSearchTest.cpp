// Finding the default face: KIVO_FONT first, then the usual places, fontconfig last.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosted/render/Canvas.h"
#include "hosted/render/Font.h"
#include "hosted/render/FontLocator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

// Opens faces in two ways and judges them by what they would draw. Some tests set KIVO_FONT and
// call OpenDefaultFont; others fill a FontSearch by hand, so that only the places they list are
// tried. Where two faces must be told apart, the measured width of a text decides, not a path.
// Tests that read messages or load fontconfig do their work in a child process and compare what it
// printed here.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Sets KIVO_FONT for the test's length and restores what was there.
class FontVariable {
public:
    explicit FontVariable(const std::string& value)
    {
        const char* old = std::getenv("KIVO_FONT");
        // Unset and empty are kept apart: an unset variable is unset again afterwards, not left as
        // "".
        had_ = old != nullptr;
        if (had_) {
            // Copied before setenv, because the pointer from getenv may not outlast a change to
            // the environment.
            old_ = old;
        }
        setenv("KIVO_FONT", value.c_str(), 1);
    }
    ~FontVariable()
    {
        if (had_) {
            setenv("KIVO_FONT", old_.c_str(), 1);
        } else {
            unsetenv("KIVO_FONT");
        }
    }

private:
    bool had_ = false;
    std::string old_;
};

// Takes ASCII only: each char becomes one code with no UTF-8 decoding, so "Kivo" gives four codes.
int32_t WidthOf(const Font& font, const char* text)
{
    std::vector<uint32_t> codes(text, text + std::char_traits<char>::length(text));
    return TextWidth(font, codes.data(), static_cast<int32_t>(codes.size()));
}

TEST(FontSearchTest, KivoFontNamesTheFaceAndBadNamesFallBack)
{
    if (access(kSans, R_OK) != 0 || access(kMono, R_OK) != 0) {
        GTEST_SKIP() << "DejaVu Sans and Sans Mono are not installed";
    }
    TempDir temp;
    std::string notAFont = temp.WriteFile("junk.ttf", "not a font at all");
    // Declared outside the block so that the face outlives the variable and is measured after
    // KIVO_FONT is restored.
    FontHandle sans;
    {
        FontVariable variable(kSans);
        sans = OpenDefaultFont(14);
    }
    ASSERT_NE(sans, nullptr);
    // An i is narrow in Sans but as wide as every other letter in Sans Mono, and eight of them
    // widen the gap.
    int32_t sansWidth = WidthOf(*sans, "iiiiiiii");
    {
        FontVariable variable(kMono);
        FontHandle mono = OpenDefaultFont(14);
        ASSERT_NE(mono, nullptr);
        EXPECT_NE(WidthOf(*mono, "iiiiiiii"), sansWidth) << "the named face is the one used";
    }
    // A missing file, a file that is no font, a folder and an empty name must all end at the width
    // of DejaVu Sans, so this also expects the usual places to yield that face.
    for (const std::string& bad : {temp.path() + "/missing.ttf", notAFont, temp.path(), std::string()}) {
        FontVariable variable(bad);
        FontHandle fallback = OpenDefaultFont(14);
        ASSERT_NE(fallback, nullptr) << "KIVO_FONT=" << bad;
        EXPECT_EQ(WidthOf(*fallback, "iiiiiiii"), sansWidth) << "KIVO_FONT=" << bad;
    }
}

TEST(FontSearchTest, AKivoFontThatServesNotSaysSoInOneLine)
{
    TempDir temp;
    struct Case {
        std::string named;
        std::string line;
    };
    // A file that opens but does not parse gets one wording, a path that is no readable file
    // another, and a folder counts as the latter. An empty name is treated like no name and draws
    // no message.
    const Case cases[] = {
        {temp.WriteFile("junk.ttf", "not a font at all"), "is no font that can be used"},
        {temp.WriteFile("empty.ttf", ""), "is no font that can be used"},
        {temp.path() + "/missing.ttf", "is no readable file"},
        {temp.path(), "is no readable file"},
        {"", ""},
    };
    for (const Case& c : cases) {
        ChildOutcome outcome = RunInChild([&c] {
            setenv("KIVO_FONT", c.named.c_str(), 1);
            OpenDefaultFont(14);
        });
        // The whole error output is compared, so a second line or a message from a library fails
        // the case too.
        std::string expected =
            c.line.empty() ? "" : "kivo: the font \"" + c.named + "\" " + c.line + "; the usual fonts serve\n";
        EXPECT_EQ(outcome.errors, expected) << "KIVO_FONT=" << c.named;
    }
}

// A face may be broken in ways FreeType lets through: here a glyph with a size but no pixels.
TEST(FontSearchTest, AGlyphWithoutPixelsDrawsNothing)
{
    TempDir temp;
    // The glyph claims a box of 8 by 1 but has no BITMAP section. ENCODING 65 is the 'A' asked for
    // below.
    std::string font = temp.WriteFile("broken.bdf",
        "STARTFONT 2.1\nFONT -kivo-broken\nSIZE 14 75 75\nFONTBOUNDINGBOX 8 14 0 -3\n"
        "STARTPROPERTIES 1\nPIXEL_SIZE 14\nENDPROPERTIES\nCHARS 1\n"
        "STARTCHAR A\nENCODING 65\nSWIDTH 571 0\nDWIDTH 8 0\nBBX 8 1 0 0\nENDCHAR\nENDFONT\n");
    FontHandle face(Font::Open(font.c_str(), 0, 14));
    ASSERT_NE(face, nullptr) << "FreeType no longer takes the broken face; the test needs another";
    const Glyph* glyph = face->GlyphFor('A');
    ASSERT_NE(glyph, nullptr);
    // Null coverage must come with an empty area: a drawing loop over width times height would
    // otherwise read through the null pointer.
    EXPECT_EQ(glyph->coverage, nullptr);
    EXPECT_EQ(glyph->width * glyph->height, 0);
}

TEST(FontSearchTest, PlacesAreTriedInOrder)
{
    if (access(kSans, R_OK) != 0) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    TempDir temp;
    std::string missing = temp.path() + "/missing.ttf";
    std::string notAFont = temp.WriteFile("junk.ttf", "not a font at all");
    // Both useless places come first, so the search has to survive an absent file and a broken one
    // to reach the third.
    const char* places[] = {missing.c_str(), notAFont.c_str(), kSans};
    FontSearch search;
    search.places = places;
    search.placeCount = 3;
    // Off, or fontconfig could supply a face when only two places are left and hide the expected
    // null.
    search.askFontconfig = false;
    EXPECT_NE(OpenFirstFont(search, 14), nullptr);
    search.placeCount = 2;
    EXPECT_EQ(OpenFirstFont(search, 14), nullptr) << "no usable place and fontconfig not asked";
}

// In a child: fontconfig keeps a few bytes of its configuration unreleased for good, which the leak
// check of this process would report.
TEST(FontSearchTest, FontconfigIsTheLastResort)
{
    TempDir temp;
    std::string missing = temp.path() + "/missing.ttf";
    ChildOutcome outcome = RunInChild([&] {
        // Loaded in the child only, for the same reason as the search itself.
        if (dlopen("libfontconfig.so.1", RTLD_LAZY) == nullptr) {
            printf("no fontconfig");
            return;
        }
        const char* places[] = {missing.c_str()};
        FontSearch search;
        // The name and the only place are both absent, so a face can come from fontconfig alone.
        // askFontconfig is not set, which leaves the test relying on its default.
        search.named = missing.c_str();
        search.places = places;
        search.placeCount = 1;
        FontHandle font = OpenFirstFont(search, 14);
        printf("%s", font != nullptr && WidthOf(*font, "Kivo") > 0 ? "found" : "none");
        // A usual font that is there but cannot be opened is not looked for through fontconfig.
        std::string notAFont = temp.WriteFile("junk.ttf", "not a font at all");
        // The search points at this array, so changing the element changes what the next call
        // tries.
        places[0] = notAFont.c_str();
        printf(" %s", OpenFirstFont(search, 14) != nullptr ? "found" : "none");
    });
    // The skip is decided here because GTEST_SKIP in the child would not mark this process's test.
    if (outcome.output == "no fontconfig") {
        GTEST_SKIP() << "fontconfig is not installed";
    }
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "found none");
}

// With no face at all, text is not drawn: that is said once, however often a size is asked for.
TEST(FontSearchTest, NoUsableFontIsSaidInOneLine)
{
    TempDir temp;
    std::string notAFont = temp.WriteFile("plain.ttf", "no font\n");
    const char* const places[] = {"/nonexistent/font.ttf", notAFont.c_str()};
    FontSearch search;
    search.places = places;
    search.placeCount = 2;
    search.askFontconfig = false;
    ChildOutcome outcome = RunInChild([&] {
        // One refused height, two sizes and a repeat, all in one process: four failed calls must
        // still give a single line.
        for (int32_t height : {0, 14, 28, 14}) {
            if (OpenFirstFontOrSay(search, height) != nullptr) {
                std::printf("a font was found");
            }
        }
    });
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors,
              "kivo: no usable font; text is not drawn (install DejaVu Sans or set KIVO_FONT to a font file)\n");
}

TEST(FontSearchTest, HeightsOutsideALineOfTextAreRefused)
{
    for (int32_t height : {0, -1, 100000}) {
        EXPECT_EQ(OpenDefaultFont(height), nullptr) << height;
    }
    FontHandle small = OpenDefaultFont(6);
    FontHandle large = OpenDefaultFont(40);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    // Only the order is checked, since the default face and its exact line height differ between
    // machines.
    EXPECT_LT(LineHeight(*small), LineHeight(*large));
}

} // namespace
} // namespace kivo::test
