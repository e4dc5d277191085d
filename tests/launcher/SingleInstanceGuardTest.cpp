// The single-instance guard against crafted snapshots: what counts as another copy, and one line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "startup/SingleInstanceGuard.h"
#include "tests/launcher/FakeKivoAPI.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestName.h"

namespace kivo::test {
namespace {

// The id the fake reports as the caller's own. A record that carries it is the launcher itself, so
// a matching name with this id must not count as another copy.
constexpr uint32_t self = 4242;

// One snapshot, given as name and id pairs in the order the guard reads them, and the answer
// expected. The text in `what` becomes the test's name through TestName, so it must differ from
// case to case.
struct GuardCase {
    const char* what;
    std::vector<std::pair<std::string, uint32_t>> processes;
    bool found;
};

class SingleInstanceGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(SingleInstanceGuardTest, FindsOnlyOtherProcessesOfTheBuiltInName)
{
    const GuardCase& c = GetParam();
    bool found = false;
    ChildOutcome outcome = RunInChild([&] {
        Fake() = FakeOs();
        Fake().processes = c.processes;
        Fake().ownThreadId = self;
        found = AnotherLauncherRuns();
        // The whole snapshot is read, however early a copy turns up: every record, then the end.
        bool readToEnd = Fake().calls.size() == c.processes.size() + 3;
        // The exit status carries both checks out of the child. For the case "alone", three
        // records make six calls: the snapshot, the question for the own id, three records and the
        // end.
        std::exit(found == c.found && readToEnd ? 0 : 3);
    });
    EXPECT_EQ(outcome.exitStatus, 0) << "wrong answer, or the snapshot was not read to its end";
    // The comparison is exact, so three copies in one snapshot must still give the line once, and
    // a launcher that runs alone must print nothing.
    EXPECT_EQ(outcome.output, c.found ? "LAUNCHER.EX2: already has executed!\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Snapshots, SingleInstanceGuardTest,
    ::testing::Values(GuardCase{"alone", {{"init", 1}, {"LAUNCHER.EX2", self}, {"bash", 77}}, false},
                      GuardCase{"empty snapshot", {}, false},
                      GuardCase{"another copy", {{"LAUNCHER.EX2", self}, {"LAUNCHER.EX2", 99}}, true},
                      GuardCase{"another copy first", {{"LAUNCHER.EX2", 99}, {"sh", 5}, {"LAUNCHER.EX2", self}}, true},
                      GuardCase{"many copies, one line", {{"LAUNCHER.EX2", 7}, {"LAUNCHER.EX2", 8}, {"LAUNCHER.EX2", 9}}, true},
                      GuardCase{"own id under another name", {{"OTHER.EX2", self}}, false},
                      GuardCase{"other names", {{"LAUNCHER.EX", 5}, {"launcher.ex2", 6}, {"LAUNCHER.EX2 ", 7}, {"XLAUNCHER.EX2", 8}}, false}),
    [](const ::testing::TestParamInfo<GuardCase>& param) { return TestName(param.param.what); });

TEST(SingleInstanceGuardOrderTest, TakesTheSnapshotBeforeAskingForItsOwnId)
{
    // The fake's state outlives a test, so it is reset before use. Its snapshot has no copy, so
    // the guard returns false and prints nothing, and no child is needed.
    Fake() = FakeOs();
    Fake().ownThreadId = self;
    EXPECT_FALSE(AnotherLauncherRuns());
    ASSERT_GE(Fake().calls.size(), 2u);
    EXPECT_EQ(Fake().calls[0], "snapshot");
    EXPECT_EQ(Fake().calls[1], "tid");
}

} // namespace
} // namespace kivo::test
