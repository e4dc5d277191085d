// The real launcher when its settings name FIFOs, its standard error is gone, or stop signals come.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/launcher/LauncherRun.h"
#include "tests/support/Clock.h"
#include "tests/support/TestName.h"

namespace kivo::test {
namespace {

class FifoSettingTest : public ::testing::TestWithParam<const char*> {};

// The writing end of the FIFO once a reader holds it open (until then opening it fails with ENXIO);
// -1 when none comes in time.
int OpenOnceRead(const std::string& fifo, int timeoutMs)
{
    int fd = -1;
    WaitUntil([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0 || errno != ENXIO; },
              timeoutMs, 5);
    return fd;
}

// Whether the FIFO is opened, read or written, a stop signal ends the launcher at once, with status 0;
// a screenshot or dump that a FIFO stands for is not written, which fails the run. The signal comes
// once the launcher reads its script, a FIFO too: before that it may not have its handlers yet.
TEST_P(FifoSettingTest, StopSignalStillEndsTheLauncherWithStatusZero)
{
    LauncherRun run;
    run.AddProgram("ONE.EX2");
    std::string setting = GetParam();
    std::string fifo = run.root() + "/fifo";
    std::string events = setting == "KIVO_EVENTS" ? fifo : run.root() + "/events";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(events == fifo || mkfifo(events.c_str(), 0600) == 0);
    std::vector<std::string> environment = run.Environment("");
    environment.push_back("KIVO_EVENTS=" + events);
    environment.push_back(setting + "=" + fifo);
    ChildProcess launcher({LauncherPath()}, environment);
    int script = OpenOnceRead(events, 10000);
    ASSERT_GE(script, 0) << "the launcher never read its script: " << launcher.Wait(0).errors;
    launcher.Signal(SIGTERM);
    ChildOutcome outcome = launcher.Wait(10000);
    close(script);
    EXPECT_FALSE(outcome.timedOut);
    bool written = setting == "KIVO_DUMP" || setting == "KIVO_SCREENSHOT";
    EXPECT_EQ(outcome.exitStatus, written ? 1 : 0) << outcome.errors;
    if (written) {
        const char* what = setting == "KIVO_DUMP" ? "dump" : "screenshot";
        EXPECT_EQ(outcome.errors, std::string("kivo: cannot write the ") + what + " \"" + fifo + "\"\n");
    }
    EXPECT_EQ(outcome.output, "");
}

INSTANTIATE_TEST_SUITE_P(Settings, FifoSettingTest,
                         ::testing::Values("KIVO_EVENTS", "KIVO_FONT", "KIVO_DUMP", "KIVO_SCREENSHOT"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return TestName(param.param); });

// Runs the launcher with standard error as `errorFd` (-1: closed) and returns its exit status, or -1.
int RunWithStandardError(const std::vector<std::string>& changes, int errorFd)
{
    std::vector<std::string> environment = EnvironmentWith(changes);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errorFd < 0) {
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    }
    std::string path = LauncherPath();
    char* argv[] = {path.data(), nullptr};
    pid_t child = -1;
    int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        if (waited > 10000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardErrorTest, AClosedStandardErrorNeverEndsTheLauncher)
{
    for (bool brokenPipe : {true, false}) {
        SCOPED_TRACE(brokenPipe ? "a pipe nobody reads" : "closed");
        LauncherRun run;
        run.AddProgram("ONE.EX2");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);
        // A font that is no file makes the launcher write to standard error once the window is up.
        std::vector<std::string> environment = run.Environment("");
        environment.push_back("KIVO_FONT=/nonexistent/font.ttf");
        int status = RunWithStandardError(environment, brokenPipe ? fds[1] : -1);
        close(fds[1]);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(run.ReadDump().found);
    }
}

} // namespace
} // namespace kivo::test
