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
    int exitStatus;
    std::string output;
    std::string errors;
};

TEST(MissingCompositorTest, ACompositorThatIsNotThereEndsTheStart)
{
    TempDir runtime;
    const std::string line = "kivo: cannot open the wayland display \"kivo-no-compositor\": no compositor answers there\n";
    const ChoiceCase cases[] = {
        {"asked for by KIVO_DISPLAY", "wayland", 1, "", line},
        {"named by WAYLAND_DISPLAY, even with an X server named too", nullptr, 1, "", line},
        {"headless asked for: the compositor is not tried", "headless", 0, "1024\n", ""},
    };
    for (const ChoiceCase& c : cases) {
        ChildOutcome outcome = RunInChild([&] {
            Application::Dispose();
            setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            setenv("WAYLAND_DISPLAY", "kivo-no-compositor", 1);
            setenv("DISPLAY", ":kivo-no-server", 1);
            unsetenv("KIVO_SCREEN");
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
