// Program start: the named file and nothing else, clean and detached, and no zombie left behind.
// Starting sets SIGCHLD to reap children for the whole process, so every start runs in a child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/KivoAPI.h"
#include "tests/os/OsTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace kivo::test {
namespace {

class ExecuteFile : public ::testing::Test {
protected:
    // Starts `kivoPath` from a child working in work_, with KIVO_PROBE_OUT set to report_; the
    // child prints 1 when the start succeeded, 0 when not.
    ChildOutcome StartInChild(const char* kivoPath) const
    {
        return RunInChild([&] {
            if (chdir(work_.c_str()) != 0) {
                return;
            }
            setenv("KIVO_PROBE_OUT", report_.c_str(), 1);
            printf("%d\n", kivoapi_call_process_execute_file(kivoPath, 0) != 0);
        });
    }

    ScopedKivoRoot root_;
    std::string apps_ = root_.dir().MakeDir("APPS/KIVOFRMS");
    std::string work_ = root_.dir().MakeDir("work");
    std::string report_ = root_.path() + "/report";
};

TEST_F(ExecuteFile, RunsAFileWhoseNameHoldsShellSyntaxAsThatFileAlone)
{
    const std::string names[] = {"A;touch PWNED.EX2", "$(touch PWNED).EX2", "a b'c\".EX2", "`touch PWNED`.EX2",
                                 "A|touch PWNED&.EX2", "-n.EX2"};
    for (const std::string& name : names) {
        std::string file = InstallProbe(root_.dir(), "APPS/KIVOFRMS/" + name);
        unlink(report_.c_str());
        // A shell would run "touch PWNED" in the starter's working folder.
        ChildOutcome outcome = StartInChild(("/APPS/KIVOFRMS/" + name).c_str());
        EXPECT_EQ(outcome.output, "1\n") << name;
        std::map<std::string, std::string> report = WaitForReport(report_);
        EXPECT_EQ(report["argv0"], file) << name;
        EXPECT_EQ(report["argc"], "1") << name;
        for (const std::string& folder : {work_, apps_, root_.path()}) {
            EXPECT_NE(access((folder + "/PWNED").c_str(), F_OK), 0) << name;
            EXPECT_NE(access((folder + "/PWNED.EX2").c_str(), F_OK), 0) << name;
        }
    }
}

TEST_F(ExecuteFile, GivesTheProgramOnlyStandardDescriptorsAndCleanSignals)
{
    InstallProbe(root_.dir(), "APPS/KIVOFRMS/PROBE.EX2");
    ChildOutcome outcome = RunInChild([&] {
        // Descriptors a careless starter would hand on, and signal state a program must not inherit.
        int leaked = open("/dev/null", O_RDONLY);
        int duplicate = dup(1);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        sigaddset(&blocked, SIGTERM);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        signal(SIGINT, SIG_IGN);
        signal(SIGPIPE, SIG_IGN);
        setenv("KIVO_PROBE_OUT", report_.c_str(), 1);
        int started = kivoapi_call_process_execute_file("/APPS/KIVOFRMS/PROBE.EX2", 0);
        printf("%d %d %d\n", leaked > 2, duplicate > 2, started != 0);
    });
    EXPECT_EQ(outcome.output, "1 1 1\n");
    std::map<std::string, std::string> report = WaitForReport(report_);
    EXPECT_EQ(report["fds"], "0,1,2");
    EXPECT_EQ(report["sigblk"], "0000000000000000");
    // The C library keeps its own signals (32 up to SIGRTMIN) ignored in every child it spawns; it
    // takes them back itself, and no program can set them. Every other signal must be at its default.
    uint64_t ignored = strtoull(report["sigign"].c_str(), nullptr, 16);
    for (int internal = 32; internal < SIGRTMIN; ++internal) {
        ignored &= ~(uint64_t{1} << (internal - 1));
    }
    EXPECT_EQ(ignored, 0u) << report["sigign"];
}

TEST_F(ExecuteFile, OutlivesTheStarterInASessionOfItsOwn)
{
    InstallProbe(root_.dir(), "APPS/KIVOFRMS/PROBE.EX2");
    ChildOutcome outcome = RunInChild([&] {
        setenv("KIVO_PROBE_OUT", report_.c_str(), 1);
        setenv("KIVO_PROBE_SLEEP_MS", "300", 1);
        int started = kivoapi_call_process_execute_file("/APPS/KIVOFRMS/PROBE.EX2", 0);
        printf("%d %d %d\n", started != 0, static_cast<int>(getpid()), static_cast<int>(getsid(0)));
        // The starter ends at once, long before the program writes its report.
        fflush(stdout);
        _exit(0);
    });
    int started = 0;
    int starter = 0;
    int starterSession = 0;
    ASSERT_EQ(sscanf(outcome.output.c_str(), "%d %d %d", &started, &starter, &starterSession), 3) << outcome.output;
    EXPECT_EQ(started, 1);
    std::map<std::string, std::string> report = WaitForReport(report_);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report["sid"], report["pid"]);
    EXPECT_NE(report["sid"], std::to_string(starterSession));
    EXPECT_NE(report["ppid"], std::to_string(starter));
}

TEST_F(ExecuteFile, LeavesNoZombieAfterManyStarts)
{
    InstallProbe(root_.dir(), "APPS/KIVOFRMS/SHORT.EX2");
    ChildOutcome outcome = RunInChild([] {
        unsetenv("KIVO_PROBE_OUT");
        int started = 0;
        for (int i = 0; i < 200; ++i) {
            started += kivoapi_call_process_execute_file("/APPS/KIVOFRMS/SHORT.EX2", 0) != 0;
        }
        // Every child ends at once; once all have ended none may be left as a zombie.
        std::vector<char> children = ChildStates(getpid());
        for (int waited = 0; waited < 20000 && !children.empty(); waited += 10) {
            bool allZombies = std::all_of(children.begin(), children.end(), [](char s) { return s == 'Z'; });
            if (allZombies) {
                break;
            }
            usleep(10000);
            children = ChildStates(getpid());
        }
        printf("started=%d left=%zu\n", started, children.size());
    });
    EXPECT_EQ(outcome.output, "started=200 left=0\n");
}

TEST_F(ExecuteFile, ReportsWhatCannotBeStarted)
{
    root_.dir().WriteFile("APPS/KIVOFRMS/TEXT.EX2", "not a program\n", 0755);
    root_.dir().WriteFile("APPS/KIVOFRMS/PLAIN.EX2", "", 0644);
    root_.dir().MakeDir("APPS/KIVOFRMS/BUNDLE.APP");
    InstallProbe(root_.dir(), "APPS/KIVOFRMS/LOCKED.EX2");
    chmod((apps_ + "/LOCKED.EX2").c_str(), 0644);
    const char* cases[] = {"/APPS/KIVOFRMS/MISSING.EX2", "/APPS/KIVOFRMS/TEXT.EX2", "/APPS/KIVOFRMS/PLAIN.EX2",
                           "/APPS/KIVOFRMS/BUNDLE.APP", "/APPS/KIVOFRMS/LOCKED.EX2", "/../..", "", nullptr};
    for (const char* kivoPath : cases) {
        ChildOutcome outcome = StartInChild(kivoPath);
        EXPECT_EQ(outcome.output, "0\n") << (kivoPath != nullptr ? kivoPath : "(null)");
        EXPECT_EQ(outcome.errors, "") << (kivoPath != nullptr ? kivoPath : "(null)");
    }
    EXPECT_NE(access(report_.c_str(), F_OK), 0);
}

} // namespace
} // namespace kivo::test
