// A small program run in a child process: a form of buttons that print their clicks.
#include "tests/toolkit/RunChild.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/Delegate.h"
#include "hosted/toolkit/TextUtf8.h"
#include "hosted/toolkit/ToolkitSession.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Form.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {

namespace {

using System::Kivo::Forms::Application;

class Echo : public System::Object {
public:
    void Clicked(Pointer<System::Object> sender, Pointer<System::EventArgs>)
    {
        printf("click %s\n", ToUtf8(static_cast<Control*>(sender.pointer)->text).c_str());
        fflush(stdout);
    }
};

void ApplyEnvironment(const std::vector<std::string>& changes)
{
    for (const std::string& change : changes) {
        size_t equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
}

void FeedStandardInput(const std::string& text)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    // Small scripts fit the pipe's buffer, so the write never waits for a reader.
    ssize_t written = write(fds[1], text.data(), text.size());
    (void)written;
    close(fds[1]);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
}

// Sends `signal` to this process after `delayMs`, from a process of its own.
void StopLater(int delayMs, int signal)
{
    pid_t parent = getpid();
    if (fork() == 0) {
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        kill(parent, signal);
        _exit(0);
    }
}

void RunInThisProcess(const RunSetup& setup, const std::string& scriptFile)
{
    // A toolkit the test process began before the fork must not stand in for this one.
    Application::Dispose();
    setenv("KIVO_DISPLAY", "headless", 1);
    unsetenv("KIVO_EVENTS");
    unsetenv("KIVO_SCREENSHOT");
    unsetenv("KIVO_DUMP");
    if (setup.scriptOnStandardInput) {
        FeedStandardInput(setup.script);
        setenv("KIVO_EVENTS", "-", 1);
    } else if (!scriptFile.empty()) {
        setenv("KIVO_EVENTS", scriptFile.c_str(), 1);
    }
    ApplyEnvironment(setup.environment);

    Application::Initialize();
    Pointer<Echo> echo(new Echo());
    {
        Pointer<Form> form(new Form());
        form->set_Text(System::String("Kivo Test", -1));
        form->set_Opacity(0.8);
        form->set_ClientSize(System::Drawing::Size(128, 20 * static_cast<int32_t>(setup.buttons.size())));
        form->set_Location(System::Drawing::Point(setup.x, setup.y));
        for (size_t i = 0; i < setup.buttons.size(); ++i) {
            Pointer<Button> button =
                AddButton(*form.pointer, setup.buttons[i].c_str(), 0, 20 * static_cast<int32_t>(i), 128, 20);
            button->add_Click(Pointer<Delegate>(new MethodDelegate<Echo>(echo, &Echo::Clicked)));
        }
        if (setup.stopAfterMs >= 0) {
            // Blocked before the helper starts, the signal waits for the loop whenever it comes.
            Session()->wait().CatchStopSignals();
            StopLater(setup.stopAfterMs, setup.stopSignal);
        }
        Application::Run(form);
    }
    printf("returned\n");
    Application::Dispose();
}

} // namespace

ChildOutcome RunForm(const RunSetup& setup, int timeoutMs)
{
    TempDir folder;
    std::string scriptFile;
    if (!setup.script.empty() && !setup.scriptOnStandardInput) {
        scriptFile = folder.WriteFile("events.txt", setup.script);
    }
    return RunInChild([&] { RunInThisProcess(setup, scriptFile); }, timeoutMs);
}

} // namespace kivo::test
