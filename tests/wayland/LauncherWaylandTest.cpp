// The real launcher on a private headless sway, in what only Wayland shows: its place and
// translucency on the screen, its own screenshot, the output's scale while it runs, the compositor's
// keymap, frames paced by the compositor and the lost connection. What every display shows is in tests/display_contract.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/KivoRoot.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/wayland/LauncherWaylandFixture.h"

namespace kivo::test {
namespace {

// What the form paints its title bar with, before the opacity.
constexpr unsigned kTitleBarColor = 0x2B303B;

int Channel(unsigned colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

using LauncherWaylandTest = LauncherWaylandFixture;

TEST_F(LauncherWaylandTest, WindowStandsAtTheTopRightCornerTranslucentOverTheBackground)
{
    AddPrograms({"A.EX2", "B.ELF", "C.EXE"});
    root_.AddProgram("README.TXT", "not a program\n", 0644);
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(StartLauncher(launcher));
    Picture screen = Shot();
    ASSERT_EQ(screen.width, 1024);
    int left = screen.width - OuterWidth();
    int bottom = OuterHeight(3);
    // Against the corner: drawn up to the right and top edges, nothing beside or below it.
    EXPECT_NE(screen.At(screen.width - 1, 0), SwayCompositor::kBackground);
    EXPECT_NE(screen.At(left, bottom - 1), SwayCompositor::kBackground);
    EXPECT_EQ(screen.At(left - 1, 5), SwayCompositor::kBackground);
    EXPECT_EQ(screen.At(screen.width - 1, bottom), SwayCompositor::kBackground);
    // Four fifths of the title bar over one fifth of the background.
    unsigned shown = screen.At(left + kBorderWidth + 1, kBorderWidth);
    for (int shift : {16, 8, 0}) {
        double expected = 0.8 * Channel(kTitleBarColor, shift) + 0.2 * Channel(SwayCompositor::kBackground, shift);
        EXPECT_NEAR(Channel(shown, shift), expected, 2.0) << std::hex << shown;
    }
    EXPECT_TRUE(launcher->Wait(0).timedOut) << launcher->Errors();
}

TEST_F(LauncherWaylandTest, TheScreenshotIsTheWindowsLastFrameAsTheCompositorShowsIt)
{
    AddPrograms({"A.EX2", "B.ELF", "C.EXE"});
    std::string own = output_ + "/own.png";
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(StartLauncher(launcher, {"KIVO_SCREENSHOT=" + own}));
    // The second button lit under the pointer, so the frame is a later one than the first.
    int pointerX = OuterWidth() / 2;
    int pointerY = kBorderWidth + kTitleBarHeight + kButtonHeight + kButtonHeight / 2;
    ASSERT_TRUE(sway_.Command("seat - cursor set " + std::to_string(1024 - OuterWidth() + pointerX) + " " + std::to_string(pointerY)));
    usleep(200000);
    Picture screen = Shot();
    launcher->Signal(SIGTERM);
    ASSERT_EQ(launcher->Wait(5000).exitStatus, 0) << launcher->Errors();
    Picture frame = ReadPicture(own);
    ASSERT_EQ(frame.width, OuterWidth()) << launcher->Errors();
    ASSERT_EQ(frame.height, OuterHeight(3));
    ASSERT_EQ(screen.width, 1024);
    // Every pixel shown is four fifths of the frame's over one fifth of the background, but where
    // the compositor draws the pointer's arrow.
    int mismatches = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (x >= pointerX - 4 && x < pointerX + 32 && y >= pointerY - 4 && y < pointerY + 32) {
                continue;
            }
            unsigned shown = screen.At(screen.width - OuterWidth() + x, y);
            for (int shift : {16, 8, 0}) {
                double expected = 0.8 * Channel(frame.At(x, y), shift) + 0.2 * Channel(SwayCompositor::kBackground, shift);
                mismatches += std::abs(Channel(shown, shift) - expected) > 2.0 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The buttons are in it, the lit one apart from the others.
    int x = kBorderWidth + 8;
    int top = kBorderWidth + kTitleBarHeight + kButtonHeight / 2;
    EXPECT_EQ(frame.At(x, top), frame.At(x, top + 2 * kButtonHeight));
    EXPECT_NE(frame.At(x, top), frame.At(x, top + kButtonHeight));
}

// sway tells a new output scale through wl_output alone: the window is drawn at it at once, twice
// as many device pixels a side.
TEST_F(LauncherWaylandTest, TheWindowFollowsTheOutputsScaleWhileRunning)
{
    AddPrograms({"A.EX2", "B.ELF", "C.EXE"});
    std::string own = output_ + "/own.png";
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(StartLauncher(launcher, {"KIVO_SCREENSHOT=" + own}));
    ASSERT_TRUE(sway_.Command("output HEADLESS-1 scale 2"));
    // The new scale comes with the output's next done; a frame drawn at it follows at once.
    usleep(1000000);
    launcher->Signal(SIGTERM);
    ASSERT_EQ(launcher->Wait(5000).exitStatus, 0) << launcher->Errors();
    Picture frame = ReadPicture(own);
    EXPECT_EQ(frame.width, 2 * OuterWidth());
    EXPECT_EQ(frame.height, 2 * OuterHeight(3));
}

TEST_F(LauncherWaylandTest, KeysFromTheCompositorsKeymapMoveTheFocusAndPressButtons)
{
    ASSERT_TRUE(sway_.AddKeyboard()) << "the compositor gives no virtual keyboard";
    AddPrograms({"A.EX2", "B.ELF", "C.EXE"});
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(StartLauncher(launcher));
    // A click on the title bar presses nothing; it is how a user hands the launcher the keys (on an
    // empty desktop sway gives them at once).
    ClickAt(1024 - OuterWidth() + 20, kBorderWidth + kTitleBarHeight / 2);
    // Linux key codes.
    constexpr unsigned kTab = 15;
    constexpr unsigned kEnter = 28;
    constexpr unsigned kSpace = 57;
    constexpr unsigned kEnd = 107;
    const struct {
        std::vector<std::pair<unsigned, bool>> keys;
        std::string marker;
    } cases[] = {
        // The focus starts on the first button.
        {{{kTab, false}, {kEnter, false}}, apps_ + "/B.ELF.ran"},
        {{{kTab, true}, {kSpace, false}}, apps_ + "/A.EX2.ran"},
        {{{kEnd, false}, {kEnter, false}}, apps_ + "/C.EXE.ran"},
    };
    for (const auto& c : cases) {
        for (const auto& [code, shift] : c.keys) {
            ASSERT_TRUE(sway_.PressKey(code, shift));
        }
        EXPECT_TRUE(WaitForFile(c.marker, 5000)) << c.marker << "\n" << launcher->Errors();
    }
    usleep(300000);
    for (const auto& c : cases) {
        EXPECT_EQ(StartsOf(c.marker), 1) << c.marker;
    }
}

// The keymap's library is opened for the first keymap, not for the first frame; a keyboard that
// comes after the window still moves the focus and presses buttons.
TEST_F(LauncherWaylandTest, TheKeymapsLibraryIsOpenedOnlyOnceAKeymapComes)
{
    AddPrograms({"A.EX2", "B.ELF"});
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(StartLauncher(launcher));
    EXPECT_FALSE(MapsFile(launcher->pid(), "libxkbcommon.so"));
    ASSERT_TRUE(sway_.AddKeyboard()) << "the compositor gives no virtual keyboard";
    long long deadline = NowMs() + 5000;
    while (!MapsFile(launcher->pid(), "libxkbcommon.so") && NowMs() < deadline) {
        usleep(10000);
    }
    EXPECT_TRUE(MapsFile(launcher->pid(), "libxkbcommon.so"));
    ClickAt(1024 - OuterWidth() + 20, kBorderWidth + kTitleBarHeight / 2);
    constexpr unsigned kTab = 15;
    constexpr unsigned kEnter = 28;
    ASSERT_TRUE(sway_.PressKey(kTab));
    ASSERT_TRUE(sway_.PressKey(kEnter));
    EXPECT_TRUE(WaitForFile(apps_ + "/B.ELF.ran", 5000)) << launcher->Errors();
}

// Without a keymap library that can be opened the keys do nothing, which one line of ours says; the
// launcher goes on and ends as it would.
TEST_F(LauncherWaylandTest, AKeymapLibraryThatCannotBeOpenedLeavesTheKeysOutInOneLine)
{
    ASSERT_TRUE(sway_.AddKeyboard()) << "the compositor gives no virtual keyboard";
    AddPrograms({"A.EX2"});
    std::string folder = root_.dir().MakeDir("libraries");
    root_.dir().WriteFile("libraries/libxkbcommon.so.0", "no library\n");
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(StartLauncher(launcher, {"LD_LIBRARY_PATH=" + folder}));
    const std::string line = "kivo: the Wayland compositor's keymap cannot be compiled (libxkbcommon.so.0 cannot be "
                             "opened); keys do nothing until another comes\n";
    long long deadline = NowMs() + 5000;
    while (launcher->Errors().empty() && NowMs() < deadline) {
        usleep(10000);
    }
    EXPECT_EQ(launcher->Errors(), line);
    launcher->Signal(SIGTERM);
    EXPECT_EQ(launcher->Wait(5000).exitStatus, 0) << launcher->Errors();
}

// The lines of what the launcher asked and heard (WAYLAND_DEBUG) while the pointer went up and down
// its buttons 30 times, which repaints a button at every move.
class HoverLogTest : public LauncherWaylandFixture {
protected:
    std::vector<std::string> HoverLog()
    {
        AddPrograms({"A.EX2", "B.ELF", "C.EXE"});
        std::unique_ptr<ChildProcess> launcher;
        // WAYLAND_DEBUG logs every request and event on standard error.
        if (!StartLauncher(launcher, {"WAYLAND_DEBUG=1"})) {
            return {};
        }
        int x = 1024 - OuterWidth() / 2;
        for (int i = 0; i < 30; ++i) {
            int y = kBorderWidth + kTitleBarHeight + kButtonHeight * (i % 3) + kButtonHeight / 2;
            EXPECT_TRUE(sway_.Command("seat - cursor set " + std::to_string(x) + " " + std::to_string(y)));
        }
        usleep(200000);
        kill(launcher->pid(), SIGTERM);
        EXPECT_EQ(launcher->Wait(5000).exitStatus, 0);
        std::vector<std::string> lines;
        std::istringstream log(launcher->Errors());
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

bool IsRequest(const std::string& line)
{
    return line.find("-> ") != std::string::npos;
}

// The object ("wl_buffer@14") that `line` names right after `after`, or "".
std::string ObjectAfter(const std::string& line, const std::string& after)
{
    size_t at = line.find(after);
    if (at == std::string::npos) {
        return "";
    }
    at += after.size();
    size_t end = line.find_first_of(",)", at);
    return line.substr(at, end - at);
}

// A frame is committed only once the compositor has shown the one before, which its frame callback
// tells.
TEST_F(HoverLogTest, FramesWaitForTheCompositorsFrameCallback)
{
    int frames = 0;
    bool attached = false;
    bool waiting = false;
    for (const std::string& line : HoverLog()) {
        bool request = IsRequest(line);
        if (request && line.find(".attach(wl_buffer@") != std::string::npos) {
            attached = true;
        } else if (request && line.find("wl_surface@") != std::string::npos && line.find(".commit()") != std::string::npos && attached) {
            EXPECT_FALSE(waiting) << "a frame committed before the last one was shown:\n" << line;
            waiting = true;
            attached = false;
            ++frames;
        } else if (!request && line.find("wl_callback@") != std::string::npos && line.find(".done(") != std::string::npos) {
            waiting = false;
        }
    }
    EXPECT_GT(frames, 3) << "hovering drew too few frames to tell";
}

// The first frame has one buffer; another is made only for a frame that finds the compositor holding
// every buffer made so far, and never more than three.
TEST_F(HoverLogTest, ABufferIsMadeOnlyWhileTheCompositorHoldsEveryOther)
{
    std::map<std::string, bool> held;
    int frames = 0;
    for (const std::string& line : HoverLog()) {
        bool request = IsRequest(line);
        if (std::string made = ObjectAfter(line, ".create_buffer(new id "); request && !made.empty()) {
            for (const auto& [buffer, holds] : held) {
                EXPECT_TRUE(holds) << made << " made while the compositor had handed back " << buffer;
            }
            held[made] = false;
            EXPECT_LE(held.size(), 3u);
            EXPECT_FALSE(frames == 0 && held.size() > 1) << "the first frame made more than one buffer";
        } else if (std::string shown = ObjectAfter(line, ".attach("); request && !shown.empty()) {
            held[shown] = true;
            ++frames;
        } else if (line.find(".release()") != std::string::npos && !request) {
            held[line.substr(line.find("wl_buffer@"), line.find(".release()") - line.find("wl_buffer@"))] = false;
        }
    }
    EXPECT_GT(frames, 3) << "hovering drew too few frames to tell";
}

TEST_F(LauncherWaylandTest, LosingTheCompositorEndsItWithStatusOneAndOneLine)
{
    AddPrograms({"A.EX2"});
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(StartLauncher(launcher));
    std::string socket;
    for (const std::string& entry : sway_.Environment()) {
        if (entry.rfind("WAYLAND_DISPLAY=", 0) == 0) {
            socket = entry.substr(16);
        }
    }
    sway_.Kill();
    ChildOutcome ending = launcher->Wait(5000);
    EXPECT_EQ(ending.exitStatus, 1);
    EXPECT_EQ(launcher->Errors(), "kivo: lost the connection to the Wayland compositor " + socket + "\n");
}

// Whether `errors` is one line, and one of ours.
bool OneLineOfOurs(const std::string& errors)
{
    return errors.rfind("kivo: ", 0) == 0 && errors.find('\n') == errors.size() - 1;
}

// With the fewest descriptors the program can start with, the connection opens but the window's
// buffers cannot be had: that is a failure, said in one line, with status 1. With a few more, what
// still cannot be had (a buffer, the font) fails the run too, in one line of ours (none of the Wayland
// library's), until there are enough for a normal run. The sanitizers need descriptors of their own to report.
TEST_F(LauncherWaylandTest, TooFewDescriptorsForTheWindowEndWithStatusOne)
{
    if (KIVO_SANITIZED) {
        GTEST_SKIP() << "the sanitizers' checks open files of their own";
    }
    AddPrograms({"A.EX2"});
    std::vector<std::string> environment = Environment();
    environment.push_back("KIVO_EVENTS=/dev/null");
    int fewest = 0;
    bool enough = false;
    for (int descriptors = 3; descriptors <= 40 && !enough; ++descriptors) {
        ChildOutcome outcome =
            RunProgram({"/usr/bin/prlimit", "--nofile=" + std::to_string(descriptors), KIVO_LAUNCHER_PATH}, environment);
        // Below some number the dynamic loader cannot open the libraries (status 127): that is not ours.
        if (outcome.exitStatus == 127 && fewest == 0) {
            continue;
        }
        SCOPED_TRACE(std::to_string(descriptors) + " descriptors");
        if (fewest == 0) {
            fewest = descriptors;
            EXPECT_EQ(outcome.exitStatus, 1);
            EXPECT_EQ(outcome.errors, "kivo: the display cannot make the window\n");
            continue;
        }
        enough = outcome.errors.empty();
        EXPECT_EQ(outcome.exitStatus, enough ? 0 : 1) << outcome.errors;
        EXPECT_TRUE(enough || OneLineOfOurs(outcome.errors)) << outcome.errors;
    }
    EXPECT_NE(fewest, 0);
    EXPECT_TRUE(enough) << "no run had descriptors enough";
}

} // namespace
} // namespace kivo::test
