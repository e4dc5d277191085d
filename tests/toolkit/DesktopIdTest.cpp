// The name a program goes by on the desktop, and the launcher's desktop entry that must agree with it.
#include <gtest/gtest.h>

#include <string>

#include "hosted/toolkit/DesktopId.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

TEST(DesktopIdTest, IsKivoAndTheLowerCaseStemOfTheProgramsName)
{
    struct Case {
        const char* program;
        const char* id;
    };
    const Case cases[] = {
        {"LAUNCHER.EX2", "kivo-launcher"},
        {"NOTES.EX2", "kivo-notes"},
        // Only the last ending goes; what no desktop id holds becomes '-'.
        {"MY.TOOL.ELF", "kivo-my-tool"},
        {"A B;C.EX2", "kivo-a-b-c"},
        {"CAF\xC3\x89.EX2", "kivo-caf--"},
        {"kivo_test-2", "kivo-kivo_test-2"},
        {".HIDDEN", "kivo--hidden"},
        {"", "kivo-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopId(c.program), c.id) << c.program;
    }
    EXPECT_EQ(DesktopId(nullptr), "kivo-");
}

// The desktop matches the launcher's window to its menu entry: the entry's file name (Wayland's
// app_id) and its StartupWMClass (X11's class) are the launcher's desktop id.
TEST(DesktopIdTest, TheLaunchersDesktopEntryAgrees)
{
    std::string path = KIVO_DESKTOP_ENTRY;
    std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(name, DesktopId("LAUNCHER.EX2") + ".desktop");
    std::string entry = ReadFile(path);
    EXPECT_NE(entry.find("\nStartupWMClass=" + DesktopId("LAUNCHER.EX2") + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nStartupNotify=true\n"), std::string::npos) << entry;
}

} // namespace
} // namespace kivo::test
