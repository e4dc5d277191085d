// The one starter of tests and benchmarks: how a program ended, a wait that runs out, its environment,
// its output while it runs, and its memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

TEST(ChildProcessTest, TellsHowTheProgramEnded)
{
    struct Case {
        std::vector<std::string> argv;
        int timeoutMs;
        int exitStatus;
        int signal;
        bool timedOut;
        std::string errors;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "echo oops >&2; exit 3"}, 10000, 3, 0, false, "oops\n"},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 10000, -1, SIGTERM, false, ""},
        {{"/bin/sleep", "30"}, 200, -1, SIGKILL, true, ""},
        {{"/no/such/program"}, 10000, -1, 0, false, "cannot start /no/such/program: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        double start = NowMs();
        ChildProcess program(c.argv, {});
        pid_t pid = program.pid();
        ChildOutcome outcome = program.Wait(c.timeoutMs);
        EXPECT_LT(NowMs() - start, 5000);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        EXPECT_EQ(outcome.signal, c.signal);
        EXPECT_EQ(outcome.timedOut, c.timedOut);
        EXPECT_EQ(outcome.errors, c.errors);
        // Reaped, also when the wait ran out.
        if (pid > 0) {
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
            EXPECT_EQ(errno, ECHILD);
        }
    }
}

TEST(ChildProcessTest, AppliesTheEnvironmentChangesInOrder)
{
    setenv("KIVO_TEST_GONE", "here", 1);
    ChildOutcome outcome = RunProgram({"/bin/sh", "-c", "echo \"$KIVO_TEST_SET ${KIVO_TEST_GONE-unset}\""},
                                      {"KIVO_TEST_SET=first", "KIVO_TEST_GONE", "KIVO_TEST_SET=second"});
    unsetenv("KIVO_TEST_GONE");
    EXPECT_EQ(outcome.output, "second unset\n");
    EXPECT_EQ(outcome.exitStatus, 0);
}

// A program that stays up writes to files, which the test reads while it runs; its memory shows then
// and at the end.
TEST(ChildProcessTest, OutputToFilesIsReadableWhileItRuns)
{
    TempDir folder;
    ChildProcess program({"/bin/sh", "-c", "echo up; echo warned >&2; read line; echo \"$line\"; exec sleep 30"}, {},
                         {ChildOutput::Files, folder.path(), folder.WriteFile("input", "given\n")});
    ASSERT_TRUE(program.started()) << program.failure();
    double deadline = NowMs() + 5000;
    while (program.Output() != "up\ngiven\n" && NowMs() < deadline) {
        usleep(5000);
    }
    EXPECT_EQ(program.Output(), "up\ngiven\n");
    EXPECT_EQ(program.Errors(), "warned\n");
    EXPECT_GT(program.ResidentKiB(), 0);
    ChildOutcome outcome = program.Wait(0);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_GT(outcome.peakKiB, 0);
    EXPECT_EQ(program.ResidentKiB(), -1);
}

} // namespace
} // namespace kivo::test
