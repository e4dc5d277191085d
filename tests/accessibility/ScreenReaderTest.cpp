// The launcher as a screen reader meets it: on a private session bus with the accessibility bus of
// at-spi2-core, a pyatspi client finds the frame and its buttons, clicks one and follows Tab; without
// assistive technology on, or without a working session bus, the launcher runs as before, silent.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/accessibility/ScreenReaderTools.h"
#include "tests/launcher/LauncherRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

// The lines of `text` that start with `prefix`.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(line);
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

class ScreenReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"CLOCK.ELF", "HELLO.EX2", "NOTES.EX2"}) {
            run_.AddProgram(name);
        }
        fifo_ = run_.root() + "/events.fifo";
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        runtime_.MakeDir("run");
        ASSERT_EQ(chmod((runtime_.path() + "/run").c_str(), 0700), 0);
    }

    // The launcher's environment, with the script read from the FIFO and nothing of the machine's own
    // session.
    std::vector<std::string> Environment(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> environment = run_.Environment("");
        for (const std::string& change : {"KIVO_EVENTS=" + fifo_, "XDG_RUNTIME_DIR=" + runtime_.path() + "/run",
                 std::string("AT_SPI_BUS_ADDRESS"), std::string("DBUS_SESSION_BUS_ADDRESS"), std::string("WAYLAND_DISPLAY")}) {
            environment.push_back(change);
        }
        environment.insert(environment.end(), more.begin(), more.end());
        return environment;
    }

    // The client's report, on a session bus of its own.
    ChildOutcome RunClient(const std::string& status, const std::string& scenario = "tree") const
    {
        return RunProgram({"/usr/bin/dbus-run-session", "--", kPython, KIVO_SCREEN_READER_CLIENT, LauncherPath(), fifo_,
                              status, scenario},
            Environment(), 90000);
    }

    // How many times the program was started.
    int Starts(const std::string& program) const
    {
        std::ifstream marks(run_.apps() + "/" + program + ".ran");
        int count = 0;
        for (std::string line; std::getline(marks, line);) {
            ++count;
        }
        return count;
    }

    // Started programs run on their own: their mark may come a moment after the launcher ends.
    bool Ran(const std::string& program) const { return WaitForFile(run_.apps() + "/" + program + ".ran"); }

    // The client found the application, its frame and the buttons as the window dump has them.
    void ExpectTheWindow(const std::string& report) const
    {
        WindowDump dump = run_.ReadDump();
        ASSERT_TRUE(dump.found) << report;
        EXPECT_EQ(Lines(report, "application "), std::vector<std::string>{"application LAUNCHER.EX2 True 1"}) << report;
        // The frame is the window's outer bounds on the screen; each button sits in the client area, whose
        // place in the frame the first button shows.
        std::string frame = "frame 'Kivo Launcher' True 0 True " + std::to_string(dump.x) + " " +
            std::to_string(dump.y) + " " + std::to_string(dump.width) + " " + std::to_string(dump.height);
        EXPECT_EQ(Lines(report, "frame "), std::vector<std::string>{frame}) << report;
        std::vector<std::string> buttons = Lines(report, "button ");
        ASSERT_EQ(buttons.size(), 3u) << report;
        ASSERT_EQ(dump.buttons.size(), 3u);
        int clientX = (dump.width - dump.buttons[0].width) / 2;
        int clientY = dump.height - 3 * 20 - clientX;
        for (size_t i = 0; i < 3; ++i) {
            const WindowDump::Button& b = dump.buttons[i];
            int x = clientX + b.x;
            int y = clientY + b.y;
            std::string expected = "button '" + b.text + "' True " + std::to_string(i) + " True " +
                std::to_string(dump.x + x) + " " + std::to_string(dump.y + y) + " 128 20 " + std::to_string(x) + " " +
                std::to_string(y) + " True True " + (i == 0 ? "True" : "False");
            EXPECT_EQ(buttons[i], expected) << report;
        }
    }

    LauncherRun run_;
    TempDir runtime_;
    std::string fifo_;
};

TEST_F(ScreenReaderTest, FindsClicksAndFollowsTheFocus)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("IsEnabled");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    const std::string& report = outcome.output;
    ExpectTheWindow(report);
    EXPECT_EQ(Lines(report, "action "), std::vector<std::string>{"action 1 click 'Starts the program' True"}) << report;
    EXPECT_TRUE(Ran("HELLO.EX2")) << "the click starts the program";
    EXPECT_EQ(Lines(report, "focus event "), std::vector<std::string>{"focus event ['HELLO.EX2']"}) << report;
    EXPECT_EQ(Lines(report, "focused "), std::vector<std::string>{"focused ['HELLO.EX2']"}) << report;
    EXPECT_EQ(Lines(report, "launcher status "), std::vector<std::string>{"launcher status 0"}) << report;
    EXPECT_TRUE(Ran("CLOCK.ELF")) << "the script's click still works";
}

// A screen reader started after the window is up: the launcher hears the switch turn on and registers.
TEST_F(ScreenReaderTest, RegistersWhenTheSwitchTurnsOnLater)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("later:IsEnabled");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(Lines(outcome.output, "listens "), std::vector<std::string>{"listens True"}) << outcome.output;
    EXPECT_EQ(Lines(outcome.output, "found before "), std::vector<std::string>{"found before False"}) << outcome.output;
    ExpectTheWindow(outcome.output);
    EXPECT_EQ(Lines(outcome.output, "launcher status "), std::vector<std::string>{"launcher status 0"});
}

// A reader's key listener has each key first: the one it keeps (Orca's KP_Enter, "where am I") does
// nothing in the launcher, the one it lets through starts the focused program once.
TEST_F(ScreenReaderTest, KeysGoToTheReaderFirst)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("IsEnabled", "keys");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(Lines(outcome.output, "keys "),
        std::vector<std::string>{"keys ['KP_Enter pressed', 'KP_Enter released', 'Return pressed', 'Return released']"})
        << outcome.output;
    EXPECT_EQ(Lines(outcome.output, "launcher status "), std::vector<std::string>{"launcher status 0"});
    EXPECT_TRUE(Ran("CLOCK.ELF"));
    EXPECT_EQ(Starts("CLOCK.ELF"), 1);
}

// A reader that listens for keys and hangs costs the first key its 250 ms and no more: the keys that
// follow skip the registry until it answers, and the keyboard goes on working.
TEST_F(ScreenReaderTest, AHungReaderNeverHoldsTheKeyboard)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("IsEnabled", "hung");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(Lines(outcome.output, "focus events "), std::vector<std::string>{"focus events ['HELLO.EX2', 'NOTES.EX2']"})
        << outcome.output;
    EXPECT_EQ(Lines(outcome.output, "the first waited "),
        std::vector<std::string>{"the first waited True the second did not True within a second True"})
        << outcome.output;
    EXPECT_EQ(Lines(outcome.output, "launcher status "), std::vector<std::string>{"launcher status 0"});
}

// Registered while another window has the keyboard, the launcher says nothing; then the frame's
// active state and the focused button follow the keyboard as it comes and goes, each change told once.
TEST_F(ScreenReaderTest, TheActiveWindowFollowsTheKeyboard)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("later:IsEnabled", "keyboard");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    const std::string& report = outcome.output;
    const std::string activated = "['object:state-changed:active Kivo Launcher 1', 'window:activate Kivo Launcher 0', "
                                  "'object:state-changed:focused CLOCK.ELF 1'] (True, ['CLOCK.ELF'])";
    const std::string deactivated = "['object:state-changed:focused CLOCK.ELF 0', "
                                    "'object:state-changed:active Kivo Launcher 0', 'window:deactivate Kivo Launcher 0'] "
                                    "(False, [])";
    EXPECT_EQ(Lines(report, "registered "), std::vector<std::string>{"registered (False, []) []"}) << report;
    EXPECT_EQ(Lines(report, "keyboard "),
        (std::vector<std::string>{"keyboard in " + activated, "keyboard out " + deactivated, "keyboard in " + activated}))
        << report;
    // Held, the button says pressed; the press took the focus to it first.
    EXPECT_EQ(Lines(report, "press "),
        std::vector<std::string>{"press ['object:state-changed:focused CLOCK.ELF 0', "
                                 "'object:state-changed:focused NOTES.EX2 1', 'object:state-changed:pressed NOTES.EX2 1']"})
        << report;
    EXPECT_EQ(Lines(report, "release "), std::vector<std::string>{"release ['object:state-changed:pressed NOTES.EX2 0']"})
        << report;
    EXPECT_EQ(Lines(report, "launcher status "), std::vector<std::string>{"launcher status 0"});
}

// The registry stopped while the launcher starts: its one-second wait for the embedding ends, and
// once the registry goes on it answers, and the launcher is registered.
TEST_F(ScreenReaderTest, ARegistryThatIsLateStillRegistersIt)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("IsEnabled", "paused");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    ExpectTheWindow(outcome.output);
    // Registered, it tells what changes.
    EXPECT_EQ(Lines(outcome.output, "focus event "), std::vector<std::string>{"focus event ['HELLO.EX2']"}) << outcome.output;
}

// The accessibility bus goes away under the launcher and comes back: it is found on the new one.
TEST_F(ScreenReaderTest, ABusThatComesBackIsRegisteredWith)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("IsEnabled", "busback");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(Lines(outcome.output, "found on the new bus"), std::vector<std::string>{"found on the new bus"})
        << outcome.output << outcome.errors;
    EXPECT_EQ(Lines(outcome.output, "launcher status "), std::vector<std::string>{"launcher status 0"});
}

TEST_F(ScreenReaderTest, TheScreenReaderSwitchAloneTurnsItOn)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("ScreenReaderEnabled");
    EXPECT_EQ(Lines(outcome.output, "application "), std::vector<std::string>{"application LAUNCHER.EX2 True 1"})
        << outcome.output << outcome.errors;
}

TEST_F(ScreenReaderTest, StaysOffWhenTheSessionAsksForNoAssistiveTechnology)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    ChildOutcome outcome = RunClient("off");
    EXPECT_EQ(Lines(outcome.output, "no application"), std::vector<std::string>{"no application"}) << outcome.output;
    EXPECT_EQ(Lines(outcome.output, "launcher status "), std::vector<std::string>{"launcher status 0"});
    EXPECT_TRUE(Ran("CLOCK.ELF"));
}

// A socket that takes connections and never says a word.
class MuteBus {
public:
    explicit MuteBus(const std::string& path)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 8), 0);
    }
    ~MuteBus() { close(fd_); }

private:
    int fd_ = -1;
};

TEST_F(ScreenReaderTest, ABrokenOrMissingSessionBusChangesNothing)
{
    std::string mutePath = runtime_.path() + "/mute";
    MuteBus mute(mutePath);
    struct Case {
        const char* name;
        std::string address;
    };
    const Case cases[] = {
        {"none", ""},
        {"garbage", "no-such-transport:x=1"},
        {"nobody listens", "unix:path=" + runtime_.path() + "/nothing-here"},
        {"a bus that never answers", "unix:path=" + mutePath},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(run_.apps() + "/CLOCK.ELF.ran");
        std::vector<std::string> environment = run_.Environment("wait 50\nclick CLOCK.ELF\n");
        environment.push_back(c.address.empty() ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS=" + c.address);
        environment.push_back("XDG_RUNTIME_DIR=" + runtime_.path() + "/run");
        ChildOutcome outcome = RunProgram({LauncherPath()}, environment);
        EXPECT_EQ(outcome.exitStatus, 0) << c.name;
        EXPECT_EQ(outcome.errors, "") << c.name;
        EXPECT_EQ(outcome.output, "") << c.name;
        EXPECT_TRUE(Ran("CLOCK.ELF")) << c.name;
    }
}

} // namespace
} // namespace kivo::test
