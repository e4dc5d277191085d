// The real launcher on a private Xvfb with too little address space: Xlib gives its connection up for
// want of memory while the server is still there, which is said as out of memory, not as a lost server.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/x11/LauncherFixture.h"

namespace kivo::test {
namespace {

using LauncherOutOfMemoryTest = LauncherXvfbFixture;

// Limits in steps of 256 KiB from where the libraries load to room for the window and a screenshot,
// whose image the server sends in one reply: every run ends by itself, and none says the server was
// lost. The sanitizers' allocator would end it at once.
TEST_F(LauncherOutOfMemoryTest, AConnectionGivenUpForMemoryIsNoLostServer)
{
    if (KIVO_SANITIZED) {
        GTEST_SKIP() << "the sanitizers' allocator ends the program at the first failed allocation";
    }
    AddProgram("A.EX2");
    TempDir folder;
    std::string script = folder.WriteFile("script", "screenshot " + folder.path() + "/shot.png\n");
    int outOfMemory = 0;
    for (int kib = 16 * 1024; kib <= 48 * 1024; kib += 256) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        ChildOutcome outcome = RunProgram({"/usr/bin/prlimit", "--as=" + std::to_string(kib * 1024), KIVO_LAUNCHER_PATH},
                                          Environment({"KIVO_EVENTS=" + script}), 10000);
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.signal, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors.find("lost the connection"), std::string::npos) << outcome.errors;
        outOfMemory += outcome.errors == "kivo: out of memory for the connection to the X server " + server_.Name() + "\n";
    }
    EXPECT_GT(outOfMemory, 0) << "no limit fell where the connection runs short";
}

} // namespace
} // namespace kivo::test
