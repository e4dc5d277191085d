// The launcher against a compositor that misbehaves on purpose (fake_compositor): the line it says,
// how it ends, and that a stop signal ends it within a second wherever its start waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/KivoRoot.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempDir.h"
#ifdef KIVO_WITH_XVFB
#include "tests/x11/XServer.h"
#endif

namespace kivo::test {
namespace {

const std::string kSocket = "kivo-fake";
const std::string kWaitsForAnOutput =
    "kivo: the Wayland compositor kivo-fake has no output for the window; it shows when one comes\n";

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    double deadline = NowMs() + timeoutMs;
    while (!done() && NowMs() < deadline) {
        usleep(10000);
    }
    return done();
}

class HostileCompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.AddProgram("A.EX2", "#!/bin/sh\n");
        compositorOutput_ = runtime_.MakeDir("compositor");
        launcherOutput_ = runtime_.MakeDir("launcher");
    }

    // Starts the compositor in `mode` (with the keymap file, for "keymap") and waits until it takes
    // connections.
    void StartCompositor(const std::string& mode, const std::string& keymap = "")
    {
        std::vector<std::string> argv = {KIVO_FAKE_COMPOSITOR_PATH, mode, kSocket};
        if (!keymap.empty()) {
            argv.push_back(keymap);
        }
        compositor_ = std::make_unique<ChildProcess>(argv,
                                                     std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime_.path()},
                                                     ChildStreams{ChildOutput::Files, compositorOutput_, ""});
        ASSERT_TRUE(WaitUntil([this] { return compositor_->Output().find("listening") != std::string::npos; }, 10000))
            << mode << ": " << compositor_->Errors();
    }

    // A socket file that nobody listens at any more, as a compositor that ended leaves it.
    void LeaveDeadSocket()
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", runtime_.path().c_str(), kSocket.c_str());
        int dead = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(dead, 0);
        ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(dead);
    }

    void StartLauncher(const std::vector<std::string>& extra = {"DISPLAY"})
    {
        std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + kSocket, "WAYLAND_SOCKET"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        launcher_ = std::make_unique<ChildProcess>(std::vector<std::string>{KIVO_LAUNCHER_PATH}, root_.Environment(environment),
                                                   ChildStreams{ChildOutput::Files, launcherOutput_, ""});
        ASSERT_TRUE(launcher_->started()) << launcher_->failure();
    }

    bool LauncherSaid(const std::string& line)
    {
        return WaitUntil([&] { return launcher_->Errors() == line; }, 10000);
    }

    // SIGTERM ends it with status 0 within a second, and it says nothing more.
    void ExpectStopWithinASecond(const std::string& what, const std::string& said)
    {
        ASSERT_TRUE(launcher_->Running()) << what << " ended before the stop: " << launcher_->Errors();
        launcher_->Signal(SIGTERM);
        ChildOutcome outcome = launcher_->Wait(1000);
        EXPECT_FALSE(outcome.timedOut) << what << ": still there a second after SIGTERM";
        EXPECT_EQ(outcome.exitStatus, 0) << what;
        EXPECT_EQ(launcher_->Errors(), said) << what;
    }

    TempDir runtime_;
    KivoRoot root_;
    std::string compositorOutput_;
    std::string launcherOutput_;
    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<ChildProcess> launcher_;
};

TEST_F(HostileCompositorTest, AStartThatWaitsEndsOnAStopWithinASecond)
{
    struct Case {
        const char* mode;
        // What it says while it waits.
        std::string line;
    };
    const Case cases[] = {
        {"no-output", kWaitsForAnOutput},
        {"closes-first", kWaitsForAnOutput},
        // Not yet 2 s silent.
        {"silent", ""},
    };
    for (const Case& c : cases) {
        StartCompositor(c.mode);
        StartLauncher();
        // Connected, it has taken the stop signals; in the first instants of a process they still
        // end it as signals do, before any program can take them.
        ASSERT_TRUE(WaitUntil([this] { return compositor_->Output().find("client") != std::string::npos; }, 10000)) << c.mode;
        ASSERT_TRUE(LauncherSaid(c.line)) << c.mode << ": " << launcher_->Errors();
        usleep(300000);
        ExpectStopWithinASecond(c.mode, c.line);
        compositor_.reset();
    }
}

// The first frame needs the text's libraries: they load while the start waits for the compositor's
// answers, one piece a wait: libpng (which FreeType brings) in the first, here one that never ends for
// a silent compositor, and FreeType in the next, here the wait for an output that does not come.
TEST_F(HostileCompositorTest, TheTextsLibrariesLoadWhileTheStartWaitsForTheCompositor)
{
    struct Case {
        const char* mode;
        std::string line;
        bool freeTypeLoaded;
    };
    const Case cases[] = {
        {"silent", "", false},
        {"no-output", kWaitsForAnOutput, true},
    };
    for (const Case& c : cases) {
        StartCompositor(c.mode);
        StartLauncher();
        ASSERT_TRUE(WaitUntil([this] { return compositor_->Output().find("client") != std::string::npos; }, 10000)) << c.mode;
        ASSERT_TRUE(LauncherSaid(c.line)) << c.mode << ": " << launcher_->Errors();
        EXPECT_TRUE(WaitUntil([this] { return MapsFile(launcher_->pid(), "libpng16.so"); }, 1500)) << c.mode;
        if (c.freeTypeLoaded) {
            EXPECT_TRUE(WaitUntil([this] { return MapsFile(launcher_->pid(), "libfreetype.so"); }, 1500)) << c.mode;
        } else {
            usleep(100000);
            EXPECT_FALSE(MapsFile(launcher_->pid(), "libfreetype.so")) << c.mode;
        }
        ExpectStopWithinASecond(c.mode, c.line);
        compositor_.reset();
    }
}

TEST_F(HostileCompositorTest, AnOutputThatComesShowsTheWindow)
{
    for (const char* mode : {"no-output", "closes-first"}) {
        StartCompositor(mode);
        StartLauncher();
        ASSERT_TRUE(LauncherSaid(kWaitsForAnOutput)) << mode << ": " << launcher_->Errors();
        // Waiting, it asks for nothing more: no surface without end.
        usleep(300000);
        EXPECT_EQ(compositor_->Output().find("buffer"), std::string::npos) << mode;
        compositor_->Signal(SIGUSR1);
        EXPECT_TRUE(WaitUntil([this] { return compositor_->Output().find("buffer 132x") != std::string::npos; }, 10000))
            << mode << ": no window after the output came\n" << compositor_->Output() << launcher_->Errors();
        ExpectStopWithinASecond(mode, kWaitsForAnOutput);
        compositor_.reset();
    }
}

TEST_F(HostileCompositorTest, AStartThatCannotGoOnEndsWithOneLine)
{
    struct Case {
        const char* mode;
        std::string reason;
        // At least this long before it gives up.
        double atLeastMs;
    };
    const Case cases[] = {
        {"silent", "the compositor did not answer within 2 s", 2000},
        {"refuses", "the compositor ended the connection", 0},
        {"rejects", "the compositor refused a request and ended the connection", 0},
        {"huge", "the compositor's output measures 100000x100000, more than 16384 a side", 0},
    };
    for (const Case& c : cases) {
        StartCompositor(c.mode);
        StartLauncher();
        ChildOutcome outcome = launcher_->Wait(10000);
        double took = NowMs() - launcher_->startMs();
        EXPECT_EQ(outcome.exitStatus, 1) << c.mode;
        EXPECT_EQ(launcher_->Errors(), "kivo: cannot open the wayland display \"kivo-fake\": " + c.reason + "\n") << c.mode;
        EXPECT_GE(took, c.atLeastMs) << c.mode;
        compositor_.reset();
    }
}

// A keymap the keymap library cannot take: the keys do nothing, and the launcher lives on until it
// is stopped.
TEST_F(HostileCompositorTest, AKeymapThatCannotBeUsedLeavesTheLauncherRunning)
{
    struct Case {
        const char* what;
        std::string keymap;
    };
    const Case cases[] = {
        {"text cut off inside a section", "xkb_keymap {\n  xkb_keycodes \"cut\" {\n    <TAB> = "},
        {"none at all", ""},
        {"bytes that are no text", std::string("\x00\xff\x1b[2J\x80\x00", 8)},
        {"two mebibytes of one letter", std::string(2 << 20, 'x')},
    };
    for (const Case& c : cases) {
        std::string keymap = runtime_.WriteFile("keymap.txt", c.keymap);
        StartCompositor("keymap", keymap);
        StartLauncher();
        ASSERT_TRUE(WaitUntil([this] { return compositor_->Output().find("keys") != std::string::npos; }, 10000))
            << c.what << ": no window took the keys\n" << launcher_->Errors();
        usleep(300000);
        ASSERT_TRUE(launcher_->Running()) << c.what << ": the keys ended it: " << launcher_->Errors();
        launcher_->Signal(SIGTERM);
        ChildOutcome outcome = launcher_->Wait(1000);
        EXPECT_FALSE(outcome.timedOut) << c.what;
        EXPECT_EQ(outcome.exitStatus, 0) << c.what << ": " << launcher_->Errors();
        compositor_.reset();
    }
}

#ifdef KIVO_WITH_XVFB
// A compositor that is not there, refuses or stays silent gives way to the X server named beside it.
TEST_F(HostileCompositorTest, ACompositorThatCannotBeUsedGivesWayToTheXServer)
{
    XServer server;
    if (XServer::FindOnPath("Xvfb").empty()) {
        GTEST_SKIP() << "no Xvfb: the X server to give way to is missing";
    }
    ASSERT_TRUE(server.Start()) << server.Error();
    struct Case {
        // A mode of the compositor, or "dead" for a socket nobody listens at, or "none" for no socket.
        const char* mode;
        std::string reason;
    };
    const Case cases[] = {
        {"none", "no compositor answers there"},
        {"dead", "no compositor answers there"},
        {"refuses", "the compositor ended the connection"},
        {"silent", "the compositor did not answer within 2 s"},
    };
    for (const Case& c : cases) {
        std::string mode = c.mode;
        if (mode == "dead") {
            LeaveDeadSocket();
        } else if (mode != "none") {
            StartCompositor(mode);
        }
        StartLauncher({"DISPLAY=" + server.Name()});
        std::string line = "kivo: cannot open the wayland display \"kivo-fake\": " + c.reason + "; the x11 display \"" +
                           server.Name() + "\" is used instead\n";
        ASSERT_TRUE(LauncherSaid(line)) << mode << ": " << launcher_->Errors();
        usleep(300000);
        ExpectStopWithinASecond(mode, line);
        compositor_.reset();
        unlink((runtime_.path() + "/" + kSocket).c_str());
    }
}
#endif

} // namespace
} // namespace kivo::test
