// Allocations of the launcher's own code that fail one at a time: each ends with the out-of-memory
// line and status 1 instead of a launcher that looks right and misbehaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "core/Delegate.h"
#include "launcher/Catalogue.h"
#include "launcher/Launcher.h"
#include "launcher/WindowStage.h"
#include "platform/Application.h"
#include "startup/SingleInstanceGuard.h"
#include "tests/launcher/FakeKivoAPI.h"
#include "tests/support/ChildProcess.h"

namespace {

// The nothrow allocation that is made to fail: its size and form; 0 while none is.
size_t failingSize = 0;
bool failingArray = false;

void* TakeOrFail(size_t size, bool array) noexcept
{
    if (failingSize != 0 && size == failingSize && array == failingArray) {
        failingSize = 0;
        return nullptr;
    }
    // The throwing forms, so that each block is released by the delete that belongs to it.
    try {
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return TakeOrFail(size, false);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return TakeOrFail(size, true);
}

namespace kivo::test {
namespace {

using System::Kivo::Forms::Application;

TEST(AllocationFailureTest, AButtonWhoseHandlerCannotBeMadeEndsTheProcess)
{
    ChildOutcome outcome = RunInChild([] {
        setenv("KIVO_DISPLAY", "headless", 1);
        setenv("KIVO_EVENTS", "/dev/null", 1);
        unsetenv("KIVO_DUMP");
        unsetenv("KIVO_SCREENSHOT");
        Fake() = FakeOs();
        Fake().names = {"ONE.EX2"};
        ConstructAppNames();
        if (!BuildCatalogue()) {
            std::exit(3);
        }
        Application::Initialize();
        failingSize = sizeof(MethodDelegate<Launcher>);
        failingArray = false;
        RunWindowStage();
    });
    EXPECT_EQ(outcome.output, "ERROR: [Array] out of memory\n");
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.errors;
}

TEST(AllocationFailureTest, AGuardWithoutItsOwnNameEndsTheProcessInsteadOfLettingASecondCopyRun)
{
    ChildOutcome outcome = RunInChild([] {
        Fake() = FakeOs();
        Fake().processes = {{"LAUNCHER.EX2", 7}};
        Fake().ownThreadId = 8;
        failingSize = sizeof("LAUNCHER.EX2");
        failingArray = true;
        AnotherLauncherRuns();
    });
    EXPECT_EQ(outcome.output, "ERROR: [Array] out of memory\n");
    EXPECT_EQ(outcome.exitStatus, 1);
}

} // namespace
} // namespace kivo::test
