// The launcher on the headless display, played live through an event script on a FIFO.
#include "tests/display_contract/OnHeadless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/display_contract/DisplayContract.h"

namespace kivo::test {

namespace {

// What the headless desktop shows behind the windows.
constexpr unsigned kDesktop = 0x2E5E7E;

} // namespace

OnHeadless::~OnHeadless()
{
    if (script_ >= 0) {
        close(script_);
    }
}

void OnHeadless::Add(const std::string& relative)
{
    root_.AddProgram(relative, kCountingScript);
}

std::vector<std::string> OnHeadless::Environment() const
{
    return root_.Environment({"KIVO_DISPLAY=headless",
                              "KIVO_SCREEN=" + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                              "LSAN_OPTIONS", "DISPLAY", "WAYLAND_DISPLAY"});
}

bool OnHeadless::Start(std::unique_ptr<ChildProcess>& launcher)
{
    // A FIFO of its own for each start, so that no line meant for a copy before reaches this one.
    // Opened for reading too, it never blocks, and holds what is written until the launcher reads it.
    std::string fifo = root_.path() + "/events-" + std::to_string(++starts_);
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        ADD_FAILURE() << "no FIFO at " << fifo;
        return false;
    }
    if (script_ >= 0) {
        close(script_);
    }
    script_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    std::vector<std::string> environment = Environment();
    environment.push_back("KIVO_EVENTS=" + fifo);
    launcher = std::make_unique<ChildProcess>(std::vector<std::string>{KIVO_LAUNCHER_PATH}, environment,
                                              ChildStreams{ChildOutput::Files, output_, ""});
    std::string dump = output_ + "/up.txt";
    std::filesystem::remove(dump);
    Send("dump " + dump);
    if (!WaitForFile(dump, 10000)) {
        ADD_FAILURE() << "no window came up\n" << launcher->Errors();
        return false;
    }
    return true;
}

void OnHeadless::Send(const std::string& line)
{
    std::string text = line + "\n";
    ASSERT_EQ(write(script_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void OnHeadless::ClickAt(int x, int y)
{
    Send("clickat " + std::to_string(x) + " " + std::to_string(y));
}

int OnHeadless::ShownHeight()
{
    std::string shot = output_ + "/screen.png";
    std::filesystem::remove(shot);
    Send("screenshot " + shot);
    if (!WaitForFile(shot, 10000)) {
        ADD_FAILURE() << "no screenshot came";
        return 0;
    }
    return RowsShowingTheWindow(ReadPicture(shot), kDesktop);
}

ChildOutcome OnHeadless::RunSecondCopy()
{
    // A copy that made a window would play the empty script, end at once and leave its dump.
    std::vector<std::string> environment = Environment();
    environment.push_back("KIVO_EVENTS=/dev/null");
    environment.push_back("KIVO_DUMP=" + output_ + "/second.txt");
    return RunProgram({KIVO_LAUNCHER_PATH}, environment, 10000);
}

void OnHeadless::ExpectNoWindowFrom(const ChildOutcome&)
{
    EXPECT_FALSE(std::filesystem::exists(output_ + "/second.txt"));
}

void OnHeadless::AskToClose()
{
    Send("close");
}

} // namespace kivo::test
