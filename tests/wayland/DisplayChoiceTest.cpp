// When the Wayland display is chosen, and what happens when the compositor it names is not there.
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

// Starts the application in a child process with WAYLAND_DISPLAY naming a compositor that is not
// running, and varies only KIVO_DISPLAY. A case holds that setting, null for unset, and the
// expected exit status, output and errors.
struct ChoiceCase {
    const char* what;
    const char* kivoDisplay;
    int exitStatus;
    std::string output;
    std::string errors;
};

TEST(DisplayChoiceTest, ACompositorThatIsNotThereEndsOnlyWhenWaylandWasAskedFor)
{
    TempDir runtime;
    const ChoiceCase cases[] = {
        {"asked for by KIVO_DISPLAY: no other display will do", "wayland", 1, "",
         "kivo: cannot reach the Wayland compositor\nkivo: no display to show windows on; cannot go on\n"},
        {"only named by WAYLAND_DISPLAY: the next display serves", nullptr, 0, "1024\n",
         "kivo: cannot reach the Wayland compositor \"kivo-no-compositor\"\n"},
        {"headless asked for: the compositor is not tried", "headless", 0, "1024\n", ""},
    };
    for (const ChoiceCase& c : cases) {
        // The child keeps the changes to the environment out of the other tests, and lets
        // Initialize end the process in the first case.
        ChildOutcome outcome = RunInChild([&] {
            Application::Dispose();
            // Wayland sockets are looked up in this folder, which is new and empty, so the name
            // below cannot be found.
            setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            setenv("WAYLAND_DISPLAY", "kivo-no-compositor", 1);
            unsetenv("DISPLAY");
            unsetenv("KIVO_SCREEN");
            if (c.kivoDisplay != nullptr) {
                setenv("KIVO_DISPLAY", c.kivoDisplay, 1);
            } else {
                // The variable may be set where the tests run, so it has to be removed.
                unsetenv("KIVO_DISPLAY");
            }
            Application::Initialize();
            // Reached only if Initialize returned; the first case expects no output here.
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
