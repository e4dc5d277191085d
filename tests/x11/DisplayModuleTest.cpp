// A program loads the libraries of the display it is shown on and of no other, from the modules that
// lie beside the root, and its module waits with the program's one stop signal descriptor; one moved
// away from its modules says which it misses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempDir.h"
#include "tests/x11/LauncherFixture.h"

namespace kivo::test {
namespace {

// The window systems' shared objects among those mapped into the process.
std::set<std::string> WindowSystemObjects(pid_t pid)
{
    const std::string watched[] = {"kivo-x11.so", "kivo-wayland.so", "libX11.so", "libwayland-client.so"};
    std::set<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::string file = line.substr(line.rfind('/') + 1);
        for (const std::string& name : watched) {
            if (file.starts_with(name)) {
                found.insert(name);
            }
        }
    }
    return found;
}

// Whether the process is asleep, as a launcher that waits in its event loop is.
bool WaitsForEvents(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    return end != std::string::npos && text.compare(end + 1, 3, " S ") == 0;
}

class DisplayModuleTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        if (XServer::FindOnPath("Xvfb").empty()) {
            GTEST_SKIP() << "Xvfb not found: X11 tests skipped";
        }
        ASSERT_TRUE(StartXvfb());
        AddProgram("A.EX2");
    }
};

TEST_F(DisplayModuleTest, OnlyTheChosenDisplaysLibrariesAreLoaded)
{
    std::unique_ptr<ChildProcess> shown;
    ASSERT_NE(StartLauncher(shown), 0u);
    EXPECT_EQ(WindowSystemObjects(shown->pid()), (std::set<std::string>{"kivo-x11.so", "libX11.so"}));
    long long asleep = NowMs() + 5000;
    while (!WaitsForEvents(shown->pid()) && NowMs() < asleep) {
        usleep(10000);
    }
    EXPECT_EQ(SignalDescriptors(shown->pid()), 1);
    // One copy at a time: the guard would stop the next.
    shown.reset();

    // The headless launcher runs until it is stopped; once it waits for events its display is open.
    ChildProcess unseen({KIVO_LAUNCHER_PATH}, Environment({"KIVO_DISPLAY=headless"}),
                        ChildStreams{ChildOutput::Files, output_, ""});
    ASSERT_TRUE(unseen.started()) << unseen.failure();
    long long deadline = NowMs() + 5000;
    while (!WaitsForEvents(unseen.pid()) && NowMs() < deadline) {
        usleep(10000);
    }
    ASSERT_TRUE(WaitsForEvents(unseen.pid())) << unseen.Errors();
    EXPECT_EQ(WindowSystemObjects(unseen.pid()), std::set<std::string>{});
    EXPECT_EQ(SignalDescriptors(unseen.pid()), 1);
}

TEST_F(DisplayModuleTest, AProgramAwayFromItsModulesSaysWhichItMisses)
{
    TempDir elsewhere;
    std::string moved = elsewhere.path() + "/LAUNCHER.EX2";
    ASSERT_TRUE(std::filesystem::copy_file(KIVO_LAUNCHER_PATH, moved));
    ChildOutcome outcome = RunProgram({moved}, Environment({"KIVO_DISPLAY=x11"}), 10000);
    EXPECT_EQ(outcome.exitStatus, 1);
    std::string start = "kivo: cannot open the x11 display \"" + server_.Name() + "\": ";
    EXPECT_EQ(outcome.errors.rfind(start, 0), 0u) << outcome.errors;
    EXPECT_NE(outcome.errors.find("kivo-x11.so: cannot open shared object file"), std::string::npos) << outcome.errors;
}

} // namespace
} // namespace kivo::test
