// A compositor that is not there, asked for or only named, ends the start with one line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "platform/Application.h"
#include "platform/Screen.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

using System::Kivo::Forms::Application;

struct ChoiceCase {
    const char* what;
    const char* kivoDisplay;
    std::string waylandDisplay;
    int exitStatus;
    std::string output;
    std::string errors;
};

TEST(MissingCompositorTest, ACompositorThatIsNotThereEndsTheStart)
{
    TempDir runtime;
    const std::string absent = "kivo-no-compositor";
    const std::string line = "kivo: cannot open the wayland display \"" + absent + "\": no compositor answers there\n";
    // Longer than a socket's path can be, inside the runtime folder or on its own: the library is not
    // asked, so that its own line does not come beside ours.
    const std::string tooLong(120, 'w');
    const std::string tooLongPath = "/" + tooLong;
    auto tooLongLine = [](const std::string& name) {
        return "kivo: cannot open the wayland display \"" + name + "\": the name is longer than a socket path can be\n";
    };
    // Only named, it leaves the choice to the X server named too, and the line names both.
    const std::string neither = "kivo: cannot open the wayland display \"" + absent +
                                "\" (no compositor answers there) nor the x11 display \":kivo-no-server\" (no X server answers there)\n";
    const ChoiceCase cases[] = {
        {"asked for by KIVO_DISPLAY", "wayland", absent, 1, "", line},
        {"named by WAYLAND_DISPLAY, with an X server named that is not there either", nullptr, absent, 1, "", neither},
        {"headless asked for: the compositor is not tried", "headless", absent, 0, "1024\n", ""},
        {"a name too long for a socket", "wayland", tooLong, 1, "", tooLongLine(tooLong)},
        {"a path too long for a socket", "wayland", tooLongPath, 1, "", tooLongLine(tooLongPath)},
    };
    for (const ChoiceCase& c : cases) {
        ChildOutcome outcome = RunInChild([&] {
            Application::Dispose();
            setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            setenv("WAYLAND_DISPLAY", c.waylandDisplay.c_str(), 1);
            setenv("DISPLAY", ":kivo-no-server", 1);
            unsetenv("KIVO_SCREEN");
            unsetenv("WAYLAND_SOCKET");
            if (c.kivoDisplay != nullptr) {
                setenv("KIVO_DISPLAY", c.kivoDisplay, 1);
            } else {
                unsetenv("KIVO_DISPLAY");
            }
            Application::Initialize();
            printf("%d\n", System::Kivo::Forms::GetDefaultScreen()->width);
            Application::Dispose();
        });
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.what;
        EXPECT_EQ(outcome.output, c.output) << c.what;
        EXPECT_EQ(outcome.errors, c.errors) << c.what;
    }
}

} // namespace
} // namespace kivo::test
