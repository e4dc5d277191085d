// What the launcher does alike on every display this build has and the machine can run: a click
// starts its program, a second copy is refused, a long catalogue is held to the screen, every way of
// ending it gives status 0, and what a started program inherits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/display_contract/DisplayContract.h"
#include "tests/display_contract/Displays.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OpenDescriptors.h"

namespace kivo::test {
namespace {

template <typename Display>
class DisplayContractTest : public Display {};

// Without a name generator: ctest names each test after its display's type then
// (DisplayContractTest.Case<kivo::test::OnX11>), and it cannot read generated names.
TYPED_TEST_SUITE(DisplayContractTest, Displays);

TYPED_TEST(DisplayContractTest, AClickOnAButtonStartsItsProgramOnce)
{
    this->Add("A.EX2");
    this->Add("B.ELF");
    this->Add("C.APP/C.EX2");
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(this->Start(launcher));
    struct Case {
        int button;
        std::string marker;
    };
    const Case cases[] = {
        {1, this->apps_ + "/B.ELF.ran"},
        // A bundle starts through the program of the same stem inside it.
        {2, this->apps_ + "/C.APP/C.EX2.ran"},
    };
    for (const Case& c : cases) {
        this->ClickAt(ButtonX(), ButtonY(c.button));
        EXPECT_TRUE(WaitForFile(c.marker, 5000)) << c.marker << "\n" << launcher->Errors();
    }
    // Time for a second start that must not come.
    usleep(300000);
    for (const Case& c : cases) {
        EXPECT_EQ(StartsOf(c.marker), 1) << c.marker;
    }
    EXPECT_FALSE(std::filesystem::exists(this->apps_ + "/A.EX2.ran"));
    EXPECT_TRUE(launcher->Wait(0).timedOut) << launcher->Errors();
}

TYPED_TEST(DisplayContractTest, ASecondCopyIsRefusedAndShowsNoWindow)
{
    this->Add("A.EX2");
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(this->Start(launcher));
    ChildOutcome second = this->RunSecondCopy();
    EXPECT_EQ(second.output, "LAUNCHER.EX2: already has executed!\n");
    EXPECT_EQ(second.exitStatus, 0);
    this->ExpectNoWindowFrom(second);
    EXPECT_TRUE(launcher->Wait(0).timedOut) << launcher->Errors();
}

// 2,000 entries of 20 pixels are 40,000 pixels of window; what is shown, made and drawn is the
// screen's part.
TYPED_TEST(DisplayContractTest, ALongCatalogueIsHeldToTheScreenAndStaysSmall)
{
    struct Run {
        int entries;
        long residentKiB = 0;
    };
    Run runs[] = {{10}, {2000}};
    int added = 0;
    for (Run& run : runs) {
        for (; added < run.entries; ++added) {
            char name[32];
            std::snprintf(name, sizeof name, "P%05d.EX2", added);
            this->Add(name);
        }
        std::unique_ptr<ChildProcess> launcher;
        ASSERT_TRUE(this->Start(launcher));
        EXPECT_EQ(this->ShownHeight(), std::min(OuterHeight(run.entries), kScreenHeight)) << run.entries;
        run.residentKiB = launcher->ResidentKiB();
        ASSERT_GT(run.residentKiB, 0);
        launcher->Signal(SIGTERM);
        EXPECT_EQ(launcher->Wait(5000).exitStatus, 0) << launcher->Errors();
    }
    // The buttons and names of 1,990 more entries are some hundreds of KiB; pixels for the whole
    // 40,024-row window would be over 20 MiB.
    long grownKiB = runs[1].residentKiB - runs[0].residentKiB;
    EXPECT_LT(grownKiB, 8 * 1024) << runs[0].residentKiB << " KiB for 10, " << runs[1].residentKiB << " KiB for 2000";
    // Libraries, font and screen-high pixels fit well under 64 MiB (more under the sanitizers, whose
    // shadow memory counts too).
    EXPECT_LT(runs[1].residentKiB, KIVO_RESIDENT_BOUND_MIB * 1024);
}

TYPED_TEST(DisplayContractTest, EveryWayOfEndingItGivesStatusZero)
{
    enum class Way { CloseBox, StopSignal, CloseRequest };
    std::vector<Way> ways = {Way::CloseBox, Way::StopSignal};
    if constexpr (TypeParam::kAsksToClose) {
        ways.push_back(Way::CloseRequest);
    }
    this->Add("A.EX2");
    for (Way way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        std::unique_ptr<ChildProcess> launcher;
        ASSERT_TRUE(this->Start(launcher));
        switch (way) {
        case Way::CloseBox:
            this->ClickAt(CloseBoxX(), CloseBoxY());
            break;
        case Way::StopSignal:
            launcher->Signal(SIGTERM);
            break;
        case Way::CloseRequest:
            if constexpr (TypeParam::kAsksToClose) {
                this->AskToClose();
            }
            break;
        }
        ChildOutcome ending = launcher->Wait(5000);
        EXPECT_FALSE(ending.timedOut);
        EXPECT_EQ(ending.exitStatus, 0);
        EXPECT_EQ(launcher->Errors(), "");
    }
}

TYPED_TEST(DisplayContractTest, AStartedProgramInheritsNoDescriptorAndNoBlockedSignal)
{
    std::string probe = this->apps_ + "/PROBE.EX2";
    ASSERT_TRUE(std::filesystem::copy_file(KIVO_DESCRIPTOR_PROBE_PATH, probe));
    chmod(probe.c_str(), 0755);
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_TRUE(this->Start(launcher));
    this->ClickAt(ButtonX(), ButtonY(0));
    ASSERT_TRUE(WaitForFile(probe + ".probe", 5000)) << launcher->Errors();
    EXPECT_EQ(ReadFile(probe + ".probe"), "fds: 0 1 2\nSigBlk:\t0000000000000000\n");
    // The display's waits and the program's take the stop signals from one descriptor.
    EXPECT_EQ(SignalDescriptors(launcher->pid()), 1);
}

} // namespace
} // namespace kivo::test
