// Kivo paths map lexically into the root folder and never name a host file outside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hosted/os/KivoRoot.h"
#include "tests/os/OsTestSupport.h"

namespace kivo::test {
namespace {

// Turns a refusal into the text "(failed)", so success and failure compare in the same way. The
// string is built from both text and length, so a wrong length fails a test just as wrong text
// does.
std::string Mapped(const char* kivoPath)
{
    HostPath hostPath;
    return MapKivoPath(kivoPath, hostPath) ? std::string(hostPath.text, hostPath.length) : "(failed)";
}

TEST(KivoRoot, ResolvesPathsInsideTheRoot)
{
    ScopedKivoRoot root;
    const std::string r = root.path();
    struct Case {
        const char* kivoPath;
        std::string hostPath;
    };
    // A ".." removes the part before it and does nothing once the root is reached: in
    // "/APPS/../../x" the first takes back APPS, the second finds nothing left, and x lands
    // directly under the root. Only the exact parts "." and ".." are special, so "..." and "..a"
    // stay as ordinary names.
    const Case cases[] = {
        {"/APPS/KIVOFRMS/X.EX2", r + "/APPS/KIVOFRMS/X.EX2"},
        {"/", r},
        {"//APPS/./KIVOFRMS", r + "/APPS/KIVOFRMS"},
        {"/APPS//KIVOFRMS///", r + "/APPS/KIVOFRMS"},
        {"/../../etc/passwd", r + "/etc/passwd"},
        {"/APPS/../../x", r + "/x"},
        {"/APPS/KIVOFRMS/../../../..", r},
        {"/A/B/../C/./../D", r + "/A/D"},
        {"APPS/KIVOFRMS", r + "/APPS/KIVOFRMS"},
        {"../etc/passwd", r + "/etc/passwd"},
        {"..", r},
        {".", r},
        {"/.../..a/a..", r + "/.../..a/a.."},
        {"/A;touch PWNED.EX2", r + "/A;touch PWNED.EX2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mapped(c.kivoPath), c.hostPath) << c.kivoPath;
    }
}

TEST(KivoRoot, ResolvesAliasesFolderByFolder)
{
    ScopedKivoRoot root;
    const std::string r = root.path();
    // Two long bundles of one prefix: the second's program is found by the second's alias stem, though
    // inside its own folder it is the first long name.
    const std::string first = "NOTES-FIRST-OF-TWO-BUNDLES";
    const std::string second = "NOTES-SECOND-OF-TWO-BUNDLES";
    root.dir().WriteFile("F/" + first + ".APP/" + first + ".EX2", "");
    root.dir().WriteFile("F/" + second + ".APP/" + second + ".EX2", "");
    // Written after the bundle's own program, yet NOTES-~1.EX2 has to find this file and
    // NOTES-~2.EX2 the program named like the bundle.
    root.dir().WriteFile("F/" + second + ".APP/NOTES-ANOTHER-LONG-PROGRAM.EX2", "");
    root.dir().WriteFile("F/TEXTEDITOR-NIGHTLY-BUILD.EX2", "");
    root.dir().WriteFile("F/REAL~1.EX2", "");
    root.dir().WriteFile("F/REAL-LONG-NAME-THAT-IS-NOT-SHOWN.EX2", "");
    root.dir().WriteFile("F/CAF\xC3\x89.EX2", "");
    root.dir().WriteFile("F/N\xC3\x96TES.APP/N\xC3\x96TES.EX2", "");
    struct Case {
        const char* kivoPath;
        std::string hostPath;
    };
    // The aliases here keep up to six characters of the stem, then "~" and a number, then the
    // extension. Bytes outside ASCII drop out of the stem, so a short name holding them has an
    // alias too: N\xC3\x96TES gives NTES~1. Each folder on the way is resolved before the next
    // part is looked up in it.
    const Case cases[] = {
        {"/F/TEXTED~1.EX2", r + "/F/TEXTEDITOR-NIGHTLY-BUILD.EX2"},
        {"/F/NOTES-~1.APP/NOTES-~1.EX2", r + "/F/" + first + ".APP/" + first + ".EX2"},
        {"/F/NOTES-~2.APP/NOTES-~2.EX2", r + "/F/" + second + ".APP/" + second + ".EX2"},
        {"/F/NOTES-~2.APP/NOTES-~1.EX2", r + "/F/" + second + ".APP/NOTES-ANOTHER-LONG-PROGRAM.EX2"},
        {"/F/NOTES-~2.APP/../TEXTED~1.EX2", r + "/F/TEXTEDITOR-NIGHTLY-BUILD.EX2"},
        {"/F/CAF~1.EX2", r + "/F/CAF\xC3\x89.EX2"},
        {"/F/NTES~1.APP/NTES~1.EX2", r + "/F/N\xC3\x96TES.APP/N\xC3\x96TES.EX2"},
        // A real name is never an alias; an alias of nothing stays as it is.
        {"/F/REAL~1.EX2", r + "/F/REAL~1.EX2"},
        {"/F/REAL-L~1.EX2", r + "/F/REAL-LONG-NAME-THAT-IS-NOT-SHOWN.EX2"},
        {"/F/TEXTED~2.EX2", r + "/F/TEXTED~2.EX2"},
        {"/MISSING/TEXTED~1.EX2", r + "/MISSING/TEXTED~1.EX2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mapped(c.kivoPath), c.hostPath) << c.kivoPath;
    }
}

TEST(KivoRoot, FailsForNoPathAndForPathsTooLongForTheHost)
{
    ScopedKivoRoot root;
    EXPECT_EQ(Mapped(nullptr), "(failed)");
    EXPECT_EQ(Mapped(""), "(failed)");
    // Longer than PATH_MAX even before the root is put in front.
    std::string tooLong = "/" + std::string(PATH_MAX, 'A');
    EXPECT_EQ(Mapped(tooLong.c_str()), "(failed)");
    // Parts that ".." takes back never count against the length.
    std::string undone;
    // Makes 2000 times 7, or 14000 characters, more than Linux's PATH_MAX of 4096, though only
    // "/X" remains once each ".." has taken back its ABC.
    for (int i = 0; i < 2000; ++i) {
        undone += "/ABC/..";
    }
    EXPECT_EQ(Mapped((undone + "/X").c_str()), root.path() + "/X");
}

TEST(KivoRoot, TakesTheRootFromTheSetting)
{
    // Needed although its folder goes unused: its destructor puts back the KIVO_ROOT that the loop
    // overwrites.
    ScopedKivoRoot root;
    struct Case {
        const char* setting;
        std::string expected;
    };
    // A trailing slash in the setting must not double the one before APPS, and a relative setting
    // stays relative.
    const Case cases[] = {
        {"/srv/kivo/", "/srv/kivo/APPS"},
        {"/", "/APPS"},
        {"relative/root", "relative/root/APPS"},
    };
    for (const Case& c : cases) {
        // The setting changes between calls within one process, so the mapping has to read it anew
        // each time; a value remembered from an earlier call would fail here.
        setenv("KIVO_ROOT", c.setting, 1);
        EXPECT_EQ(Mapped("/APPS"), c.expected) << c.setting;
    }
}

// Without the setting a program's root is the folder above the nearest APPS folder that holds it.
TEST(KivoRoot, FindsAProgramsRootFromItsOwnPlace)
{
    struct Case {
        const char* program;
        const char* root;
    };
    // APPS must be a whole folder name above the program, so MYAPPS, APPS.OLD and a program itself
    // called APPS do not count. With two such folders the last one wins. When nothing precedes
    // APPS the root is "/" or ".", not an empty text. A null root marks a row where the search
    // must fail.
    const Case cases[] = {
        {"/opt/kivo/root/APPS/LAUNCHER.EX2", "/opt/kivo/root"},
        {"/opt/kivo/root/APPS/KIVOFRMS/HELLO.EX2", "/opt/kivo/root"},
        {"/opt/kivo/root/APPS/KIVOFRMS/NOTES.APP/NOTES.EX2", "/opt/kivo/root"},
        {"/srv/APPS/kivo/root/APPS/KIVOFRMS/HELLO.EX2", "/srv/APPS/kivo/root"},
        {"/APPS/LAUNCHER.EX2", "/"},
        {"APPS/LAUNCHER.EX2", "."},
        {"/usr/bin/APPS", nullptr},
        {"/home/user/MYAPPS/LAUNCHER.EX2", nullptr},
        {"/usr/lib/kivo/APPS.OLD/LAUNCHER.EX2", nullptr},
        {"LAUNCHER.EX2", nullptr},
    };
    for (const Case& c : cases) {
        HostPath root;
        bool found = RootOfProgram(c.program, root);
        // The text is read only on success, and as a C string, so RootOfProgram must end it with a
        // NUL.
        EXPECT_EQ(found ? root.text : "(none)", std::string(c.root != nullptr ? c.root : "(none)")) << c.program;
    }
}

} // namespace
} // namespace kivo::test
