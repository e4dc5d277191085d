// The window stage on the headless display against the fake OS: what each press asks to start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/Catalogue.h"
#include "launcher/WindowStage.h"
#include "platform/Application.h"
#include "tests/launcher/FakeKivoAPI.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

using System::Kivo::Forms::Application;

// Runs the stage over a catalogue of `names` with the event script, in a child of its own (the
// toolkit's session is the process's); returns the paths it asked to start, one a line.
ChildOutcome StartsOfRun(const std::vector<std::string>& names, const std::string& script)
{
    TempDir folder;
    std::string scriptPath = folder.WriteFile("events.txt", script);
    return RunInChild([&] {
        setenv("KIVO_DISPLAY", "headless", 1);
        setenv("KIVO_EVENTS", scriptPath.c_str(), 1);
        unsetenv("KIVO_DUMP");
        unsetenv("KIVO_SCREENSHOT");
        Fake() = FakeOs();
        Fake().names = names;
        ConstructAppNames();
        if (!BuildCatalogue()) {
            std::exit(3);
        }
        Application::Initialize();
        RunWindowStage();
        Application::Dispose();
        for (const std::string& path : Fake().startedPaths) {
            std::printf("%s\n", path.c_str());
        }
    });
}

TEST(WindowStageTest, EachPressStartsItsProgramExactlyOnce)
{
    ChildOutcome outcome =
        StartsOfRun({"ONE.EX2", "TWO.APP", "THREE.ELF"}, "click TWO.APP\nclick ONE.EX2\nclick TWO.APP\n");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "/APPS/KIVOFRMS/TWO.APP/TWO.EX2\n"
                              "/APPS/KIVOFRMS/ONE.EX2\n"
                              "/APPS/KIVOFRMS/TWO.APP/TWO.EX2\n");
}

TEST(WindowStageTest, NoPressStartsNothing)
{
    ChildOutcome outcome = StartsOfRun({"ONE.EX2"}, "");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "");
}

} // namespace
} // namespace kivo::test
