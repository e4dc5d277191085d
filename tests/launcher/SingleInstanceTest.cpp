// The single-instance guard between real processes, and copies started under other file names.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/launcher/LauncherRun.h"

namespace kivo::test {
namespace {

// The name in this line is the built-in one. A launcher started from a renamed file prints it
// unchanged.
const char* const alreadyRunning = "LAUNCHER.EX2: already has executed!\n";

// A process that runs under the command name of its file until it is killed.
class Sleeper {
public:
    // The members are initialised in the order they are declared, so the file is copied before the
    // process starts from it. The kernel takes the command name from the last part of the path,
    // which is why "a/LAUNCHER.EX2" runs as LAUNCHER.EX2.
    Sleeper(const TempDir& folder, const std::string& name)
        : path_(folder.path() + "/" + name), copied_(std::filesystem::copy_file("/bin/sleep", path_)),
          process_({path_, "60"}, {})
    {
    }

    // Run by another user, through setpriv, which execs it.
    Sleeper(const TempDir& folder, const std::string& name, uid_t user)
        : path_(folder.path() + "/" + name), copied_(std::filesystem::copy_file("/bin/sleep", path_)),
          process_({"/usr/bin/setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                    "--clear-groups", path_, "60"},
                   {})
    {
    }

    // True as soon as a process exists, which may be before its exec. Tests call Settle() before
    // they rely on the command name.
    bool started() const { return copied_ && process_.pid() > 0; }
    bool running() const { return process_.Running(); }

private:
    // Keep this order: copied_ needs path_, and process_ needs the finished copy.
    std::string path_;
    bool copied_;
    ChildProcess process_;
};

// Lets a started process reach its exec, so its command name is the file's.
void Settle()
{
    // Until its exec a forked child still has its parent's command name. Nothing reports that
    // moment here, so this waits a fixed tenth of a second.
    usleep(100000);
}

TEST(SingleInstanceTest, SecondCopyPrintsOnceMakesNoWindowAndEndsWithZero)
{
    LauncherRun first;
    first.AddProgram("ONE.EX2");
    // The script dumps first and then waits. Once the dump exists, the first copy is past its
    // guard, and the wait keeps it running while the others are tried.
    ChildProcess running({LauncherPath()}, first.Environment("dump " + first.dumpPath() + "\nwait 60000\n"));
    ASSERT_TRUE(WaitForFile(first.dumpPath()));

    // The guard comes before the catalogue: a root without an application folder stops the copy
    // with its line too, not silently.
    for (bool hasFolder : {true, false}) {
        SCOPED_TRACE(hasFolder ? "with an application folder" : "without an application folder");
        LauncherRun second;
        second.AddProgram("TWO.EX2");
        if (!hasFolder) {
            second.RemoveApplicationFolder();
        }
        ChildOutcome outcome = second.Run("");
        EXPECT_EQ(outcome.output, alreadyRunning);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
        // A missing dump shows that the copy stopped before it ran its events.
        EXPECT_FALSE(std::filesystem::exists(second.dumpPath()));
    }

    running.Signal(SIGTERM);
    EXPECT_EQ(running.Wait(10000).exitStatus, 0);
}

TEST(SingleInstanceTest, CopyThatEndedButIsNotReapedIsNoRunningCopy)
{
    // The shell starts a copy that ends at once and becomes a sleep that never reaps it.
    LauncherRun first;
    // sh -c takes the argument after the script as $0, here the launcher's path. exec keeps the
    // shell's process id, so the sleep becomes the launcher's parent. It never waits for its
    // child, so the ended launcher stays a zombie in the process table.
    ChildProcess parent({"/bin/sh", "-c", "\"$0\" & exec sleep 5", LauncherPath()}, first.Environment(""));
    ASSERT_TRUE(WaitForFile(first.dumpPath())) << "the first copy did not run";
    // The dump is written before the first copy ends, so this leaves it time to exit. The second
    // run must then fall within the parent's five seconds, or the zombie is gone.
    Settle();

    LauncherRun second;
    ChildOutcome outcome = second.Run("");
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_TRUE(second.ReadDump().found);
}

TEST(SingleInstanceTest, RunsAloneInAPidNamespaceWithoutAFreshProc)
{
    const char* unshare = "/usr/bin/unshare";
    // The same options are tried on /bin/true first, so a machine that forbids new namespaces
    // skips the test instead of failing it.
    if (RunProgram({unshare, "--pid", "--fork", "/bin/true"}, {}).exitStatus != 0) {
        GTEST_SKIP() << "unshare --pid is not allowed here";
    }
    LauncherRun run;
    // --fork is needed because a new pid namespace holds only children started after the call.
    // /proc still belongs to the outer namespace, so the launcher has id 1 for itself but another
    // id there. It must not take its own entry for another copy.
    ChildOutcome outcome = RunProgram({unshare, "--pid", "--fork", LauncherPath()}, run.Environment(""));
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_TRUE(run.ReadDump().found);
}

TEST(SingleInstanceTest, ManyOtherCopiesStillOneLine)
{
    TempDir folder;
    // Two files of one name need two folders. Only the last part of the path becomes the command
    // name.
    std::filesystem::create_directory(folder.path() + "/a");
    std::filesystem::create_directory(folder.path() + "/b");
    Sleeper one(folder, "a/LAUNCHER.EX2");
    Sleeper two(folder, "b/LAUNCHER.EX2");
    ASSERT_TRUE(one.started() && two.started());
    Settle();

    LauncherRun run;
    ChildOutcome outcome = run.Run("");
    EXPECT_EQ(outcome.output, alreadyRunning);
    EXPECT_EQ(outcome.exitStatus, 0);
}

// Any local user may name a process LAUNCHER.EX2; that stops no other user's launcher.
TEST(SingleInstanceTest, AnotherUsersProcessOfTheNameStopsNothing)
{
    constexpr uid_t nobody = 65534;
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "starting a process as another user needs root and setpriv";
    }
    TempDir folder;
    // The other user must be able to search the folder, or the exec of the copied file fails.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    Sleeper stranger(folder, "LAUNCHER.EX2", nobody);
    ASSERT_TRUE(stranger.started());
    Settle();
    // started() is true even when setpriv then fails to change the user, as setpriv itself was
    // started. Only a process still running after the wait shows that the change worked.
    if (!stranger.running()) {
        GTEST_SKIP() << "user " << nobody << " cannot be taken here (a user namespace without it)";
    }

    LauncherRun run;
    ChildOutcome outcome = run.Run("");
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_TRUE(run.ReadDump().found);
}

TEST(SingleInstanceTest, RenamedCopyIsFoundByNoOtherCopy)
{
    TempDir folder;
    std::string renamed = folder.path() + "/OTHER.EX2";
    ASSERT_TRUE(std::filesystem::copy_file(LauncherPath(), renamed));

    LauncherRun first;
    // This process runs under the command name OTHER.EX2, while the guard looks for the built-in
    // name. The second launcher therefore finds no copy and comes up beside it.
    ChildProcess running({renamed}, first.Environment("dump " + first.dumpPath() + "\nwait 60000\n"));
    ASSERT_TRUE(WaitForFile(first.dumpPath())) << "the renamed copy did not come up";

    LauncherRun second;
    ChildOutcome outcome = second.Run("");
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_TRUE(second.ReadDump().found);
}

TEST(SingleInstanceTest, RenamedCopyStopsWhileALauncherRuns)
{
    TempDir folder;
    // The other direction: a sleep under the built-in name is enough to stop the renamed launcher,
    // because the guard goes by the name alone and not by what the program is.
    Sleeper launcher(folder, "LAUNCHER.EX2");
    ASSERT_TRUE(launcher.started());
    Settle();
    std::string renamed = folder.path() + "/OTHER.EX2";
    ASSERT_TRUE(std::filesystem::copy_file(LauncherPath(), renamed));

    LauncherRun run;
    ChildOutcome outcome = RunProgram({renamed}, run.Environment(""));
    EXPECT_EQ(outcome.output, alreadyRunning);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(run.dumpPath()));
}

} // namespace
} // namespace kivo::test
