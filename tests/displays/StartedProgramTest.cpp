// What a program the launcher starts inherits, on each display: the same clean start everywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "tests/support/ChildProcess.h"
#include "tests/support/OpenDescriptors.h"
#ifdef KIVO_TEST_X11
#include "tests/x11/LauncherFixture.h"
#endif
#ifdef KIVO_TEST_WAYLAND
#include "tests/wayland/LauncherWaylandFixture.h"
#endif

namespace kivo::test {
namespace {

#ifdef KIVO_TEST_X11
// One test body runs once for each display type built in. Each display class adds the same method
// to its launcher fixture, and the two differ only in how they find and press a button. The body
// puts a probe program in the apps folder before the launcher starts, presses the first button and
// reads the file that appears beside the probe.
class OnX11 : public LauncherXvfbFixture {
protected:
    void StartAndPressTheFirstButton(std::unique_ptr<ChildProcess>& launcher)
    {
        unsigned long window = StartLauncher(launcher);
        // A failed ASSERT returns from this helper only; the test body goes on to its wait for the
        // probe's file.
        ASSERT_NE(window, 0u);
        int x = 0;
        int y = 0;
        ButtonCentre(window, 0, x, y);
        client_->Click(x, y);
    }
};
#endif

#ifdef KIVO_TEST_WAYLAND
class OnWayland : public LauncherWaylandFixture {
protected:
    void StartAndPressTheFirstButton(std::unique_ptr<ChildProcess>& launcher)
    {
        ASSERT_TRUE(StartLauncher(launcher));
        ClickButton(0);
    }
};
#endif

using Displays = ::testing::Types<
#if defined(KIVO_TEST_X11) && defined(KIVO_TEST_WAYLAND)
    OnX11, OnWayland
#elif defined(KIVO_TEST_X11)
    OnX11
#else
    OnWayland
#endif
    >;

template <typename Display>
class StartedProgramTest : public Display {};

class DisplayName {
public:
    template <typename Display>
    static std::string GetName(int)
    {
#ifdef KIVO_TEST_X11
        // OnX11 is declared only under this macro, so the comparison has to stay inside it.
        if (std::is_same_v<Display, OnX11>) {
            return "X11";
        }
#endif
        return "Wayland";
    }
};

TYPED_TEST_SUITE(StartedProgramTest, Displays, DisplayName);

TYPED_TEST(StartedProgramTest, InheritsNoDescriptorAndNoBlockedSignal)
{
    std::string probe = this->apps_ + "/PROBE.EX2";
    ASSERT_TRUE(std::filesystem::copy_file(KIVO_DESCRIPTOR_PROBE_PATH, probe));
    chmod(probe.c_str(), 0755);
    std::unique_ptr<ChildProcess> launcher;
    this->StartAndPressTheFirstButton(launcher);
    ASSERT_TRUE(WaitForFile(probe + ".probe", 5000)) << launcher->Errors();
    // SigBlk is the kernel's mask of blocked signals in hex, one bit a signal. A descriptor leaked
    // across exec would add a number after 2.
    EXPECT_EQ(ReadFile(probe + ".probe"), "fds: 0 1 2\nSigBlk:\t0000000000000000\n");
    // The display's waits and the program's take the stop signals from one descriptor.
    EXPECT_EQ(SignalDescriptors(launcher->pid()), 1);
}

} // namespace
} // namespace kivo::test
