// The process snapshot: one record per process, named by its command name, and the caller's thread id.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/KivoAPI.h"
#include "tests/os/OsTestSupport.h"
#include "tests/support/ChildProcess.h"

extern char** environ;

namespace kivo::test {
namespace {

std::vector<ProcessRecord> TakeSnapshot()
{
    syscall_set_ps_dump();
    std::vector<ProcessRecord> records;
    ProcessRecord record;
    while (syscall_read_ps_dump(&record) == 0) {
        records.push_back(record);
    }
    return records;
}

std::vector<ProcessRecord> RecordsOf(const std::vector<ProcessRecord>& records, uint32_t threadId)
{
    std::vector<ProcessRecord> found;
    std::copy_if(records.begin(), records.end(), std::back_inserter(found),
                 [threadId](const ProcessRecord& r) { return r.threadId == threadId; });
    return found;
}

// A probe started under a chosen file name that sleeps until it is killed, as this test's user or,
// given one, as another.
class SleepingProgram {
public:
    explicit SleepingProgram(const std::string& path, uid_t user = geteuid())
    {
        std::string sleep = "KIVO_PROBE_SLEEP_MS=30000";
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.push_back(*entry);
        }
        environment.push_back(sleep.data());
        environment.push_back(nullptr);
        char* arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        if (user == geteuid()) {
            // posix_spawn returns once the file runs, so the command name is already the file's.
            if (posix_spawn(&id_, path.c_str(), nullptr, nullptr, arguments, environment.data()) != 0) {
                id_ = -1;
            }
            return;
        }
        // The pipe closes at the exec, or carries the failure before it.
        int ran[2];
        if (pipe2(ran, O_CLOEXEC) != 0) {
            return;
        }
        id_ = fork();
        if (id_ == 0) {
            char failed = 1;
            if (setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 && setresuid(user, user, user) == 0) {
                execve(path.c_str(), arguments, environment.data());
            }
            (void)!write(ran[1], &failed, 1);
            _exit(127);
        }
        close(ran[1]);
        char failed = 0;
        if (id_ > 0 && read(ran[0], &failed, 1) == 1) {
            waitpid(id_, nullptr, 0);
            id_ = -1;
        }
        close(ran[0]);
    }

    ~SleepingProgram()
    {
        if (id_ > 0) {
            kill(id_, SIGKILL);
            waitpid(id_, nullptr, 0);
        }
    }

    pid_t id() const { return id_; }

private:
    pid_t id_ = -1;
};

TEST(ProcessSnapshot, NamesAProcessByTheFileItWasStartedFrom)
{
    TempDir dir;
    struct Case {
        std::string file;
        std::string imageName;
    };
    const Case cases[] = {
        {"LAUNCHER.EX2", "LAUNCHER.EX2"},
        {"FIFTEEN.LETTERS", "FIFTEEN.LETTERS"},
        {"A.MUCH.LONGER.NAME.EX2", "A.MUCH.LONGER.N"},
    };
    for (const Case& c : cases) {
        SleepingProgram program(InstallProbe(dir, c.file));
        ASSERT_GT(program.id(), 0) << c.file;
        std::vector<ProcessRecord> mine = RecordsOf(TakeSnapshot(), static_cast<uint32_t>(program.id()));
        ASSERT_EQ(mine.size(), 1u) << c.file;
        EXPECT_STREQ(mine[0].imageName, c.imageName.c_str());
        const char* name = mine[0].imageName;
        EXPECT_TRUE(std::all_of(name + c.imageName.size(), name + sizeof mine[0].imageName,
                                [](char b) { return b == 0; }));
    }
}

// Any user may name a process LAUNCHER.EX2; only the user's own processes may stop the user's copy.
// A file that its user may run but not read makes a process that may not be dumped, whose /proc
// files then show root as their owner whoever runs it.
TEST(ProcessSnapshot, HoldsOnlyTheProcessesOfTheSameUser)
{
    constexpr uid_t nobody = 65534;
    if (geteuid() != 0) {
        GTEST_SKIP() << "starting a process as another user needs root";
    }
    TempDir dir;
    // The other user must reach the probe.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    struct Case {
        const char* what;
        uid_t user;
        mode_t mode;
        bool held;
    };
    const Case cases[] = {
        {"own", geteuid(), 0755, true},
        {"own, unreadable file", geteuid(), 0111, true},
        {"another user's", nobody, 0755, false},
        {"another user's, unreadable file", nobody, 0111, false},
    };
    for (const Case& c : cases) {
        std::string probe = InstallProbe(dir, "LAUNCHER.EX2");
        ASSERT_EQ(chmod(probe.c_str(), c.mode), 0);
        SleepingProgram program(probe, c.user);
        if (program.id() <= 0 && c.user != geteuid()) {
            GTEST_SKIP() << "user " << c.user << " cannot be taken here (a user namespace without it)";
        }
        ASSERT_GT(program.id(), 0) << c.what;
        std::vector<ProcessRecord> found = RecordsOf(TakeSnapshot(), static_cast<uint32_t>(program.id()));
        EXPECT_EQ(found.size(), c.held ? 1u : 0u) << c.what;
    }
}

TEST(ProcessSnapshot, HoldsOneRecordPerProcessWhateverItsThreads)
{
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::vector<uint32_t> threadIds;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            std::unique_lock<std::mutex> held(lock);
            threadIds.push_back(syscall_get_tid());
            wake.notify_all();
            wake.wait(held, [&] { return done; });
        });
    }
    {
        std::unique_lock<std::mutex> held(lock);
        wake.wait(held, [&] { return threadIds.size() == threads.size(); });
    }
    std::vector<ProcessRecord> records = TakeSnapshot();
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(RecordsOf(records, static_cast<uint32_t>(getpid())).size(), 1u);
    for (uint32_t threadId : threadIds) {
        EXPECT_NE(threadId, static_cast<uint32_t>(getpid()));
        EXPECT_TRUE(RecordsOf(records, threadId).empty()) << threadId;
    }
}

TEST(ProcessSnapshot, ANewSnapshotReplacesTheOldOne)
{
    syscall_set_ps_dump();
    ProcessRecord record;
    ASSERT_EQ(syscall_read_ps_dump(&record), 0);
    std::vector<ProcessRecord> records = TakeSnapshot();
    EXPECT_EQ(RecordsOf(records, static_cast<uint32_t>(getpid())).size(), 1u);
    EXPECT_EQ(RecordsOf(records, 1).size(), 1u);
    // Past the end every read answers non-zero.
    EXPECT_NE(syscall_read_ps_dump(&record), 0);
    EXPECT_NE(syscall_read_ps_dump(&record), 0);
}

TEST(ProcessSnapshot, EndsAtOnceBeforeAnySnapshot)
{
    ChildOutcome outcome = RunProgram({KIVO_OS_PROBE, "read-before-snapshot"}, {});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_NE(outcome.output, "0\n");
    EXPECT_FALSE(outcome.output.empty());
}

TEST(ThreadId, IsTheCallingThreadsKernelId)
{
    EXPECT_EQ(syscall_get_tid(), static_cast<uint32_t>(getpid()));
    uint32_t other = 0;
    uint32_t expected = 0;
    std::thread([&] {
        other = syscall_get_tid();
        expected = static_cast<uint32_t>(gettid());
    }).join();
    EXPECT_EQ(other, expected);
    EXPECT_NE(other, static_cast<uint32_t>(getpid()));
}

} // namespace
} // namespace kivo::test
