// The one wait of the event loops: what wakes it, what it reports, and that it keeps its deadline.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "hosted/display/EventWait.h"
#include "hosted/display/StopSignals.h"

namespace kivo {
namespace {

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(fds_), 0); }
    ~Pipe()
    {
        CloseWriter();
        close(fds_[0]);
    }
    int reader() const { return fds_[0]; }
    void Write() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }
    void CloseWriter()
    {
        if (fds_[1] >= 0) {
            close(fds_[1]);
            fds_[1] = -1;
        }
    }

private:
    int fds_[2] = {-1, -1};
};

struct DescriptorCase {
    const char* name;
    void (*prepare)(Pipe& pipe);
    // Milliseconds from now; negative: already past.
    int deadlineFromNow;
    Wake why;
    short shown;
};

class EventWaitDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(EventWaitDescriptor, ReportsWhatTheDescriptorShows)
{
    const DescriptorCase& c = GetParam();
    Pipe pipe;
    c.prepare(pipe);
    WakeUp woken = WaitFor(pipe.reader(), POLLIN, MonotonicMs() + c.deadlineFromNow);
    EXPECT_EQ(woken.why, c.why);
    EXPECT_EQ(woken.shown & c.shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventWaitDescriptor,
    ::testing::Values(DescriptorCase{"Data", [](Pipe& p) { p.Write(); }, 1000, Wake::Ready, POLLIN},
        DescriptorCase{"WriterGone", [](Pipe& p) { p.CloseWriter(); }, 1000, Wake::Ready, POLLHUP},
        DescriptorCase{"Nothing", [](Pipe&) {}, 20, Wake::Timeout, 0},
        // What is there is looked at even when no time is left.
        DescriptorCase{"DataPastTheDeadline", [](Pipe& p) { p.Write(); }, -5, Wake::Ready, POLLIN}),
    [](const ::testing::TestParamInfo<DescriptorCase>& param) { return std::string(param.param.name); });

TEST(EventWait, AStopSignalWinsOverAReadyDescriptorAndIsTaken)
{
    ASSERT_GE(StopSignalDescriptor(), 0);
    Pipe pipe;
    pipe.Write();
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(WaitFor(pipe.reader(), POLLIN, -1).why, Wake::Stop);
    EXPECT_FALSE(TakeStopSignal());
    EXPECT_EQ(WaitFor(pipe.reader(), POLLIN, -1).why, Wake::Ready);
}

TEST(EventWait, TakeStopMakesTheQuitOnlyWhenASignalIsPending)
{
    ASSERT_GE(StopSignalDescriptor(), 0);
    DisplayEvent event;
    event.kind = DisplayEvent::Kind::KeyDown;
    EXPECT_FALSE(TakeStop(event));
    EXPECT_EQ(event.kind, DisplayEvent::Kind::KeyDown);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_TRUE(TakeStop(event));
    EXPECT_EQ(event.kind, DisplayEvent::Kind::Quit);
}

// A signal that is no stop signal interrupts poll; the wait still lasts until its deadline.
TEST(EventWait, AnInterruptedWaitGoesOnForTheTimeLeft)
{
    struct sigaction action{};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, nullptr), 0);
    itimerval timer{};
    timer.it_value.tv_usec = 10 * 1000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

    Pipe pipe;
    int64_t deadline = MonotonicMs() + 80;
    EXPECT_EQ(WaitFor(pipe.reader(), POLLIN, deadline).why, Wake::Timeout);
    EXPECT_GE(MonotonicMs(), deadline);
    signal(SIGALRM, SIG_DFL);
}

// A second connection (the accessibility bus) is answered inside any wait, which then goes on.
TEST(EventWait, TheWatchedConnectionIsServedAndTheWaitGoesOn)
{
    static Pipe* side = nullptr;
    static int served = 0;
    Pipe bus;
    side = &bus;
    served = 0;
    WatchAlso(bus.reader(), POLLIN, [] {
        char byte;
        EXPECT_GE(read(side->reader(), &byte, 1), 0);
        ++served;
    });
    Pipe own;
    bus.Write();
    int64_t deadline = MonotonicMs() + 50;
    EXPECT_EQ(WaitFor(own.reader(), POLLIN, deadline).why, Wake::Timeout);
    EXPECT_GE(MonotonicMs(), deadline);
    EXPECT_EQ(served, 1);
    // A connection that hangs up and is not taken back would wake every wait: it is dropped.
    bus.CloseWriter();
    EXPECT_EQ(WaitFor(own.reader(), POLLIN, MonotonicMs() + 30).why, Wake::Timeout);
    EXPECT_EQ(WaitFor(own.reader(), POLLIN, MonotonicMs() + 30).why, Wake::Timeout);
    EXPECT_EQ(served, 2);
    WatchAlso(-1, 0, nullptr);
}

// Idle work (the screen reader's check) runs once, and only when a wait would block.
TEST(EventWait, IdleWorkWaitsForAWaitThatFindsNothing)
{
    static int ran = 0;
    ran = 0;
    WhenIdle([] { ++ran; });
    Pipe pipe;
    pipe.Write();
    EXPECT_EQ(WaitFor(pipe.reader(), POLLIN, -1).why, Wake::Ready);
    EXPECT_EQ(WaitFor(-1, 0, MonotonicMs()).why, Wake::Timeout);
    EXPECT_EQ(ran, 0) << "something was there, or no time to wait";
    EXPECT_EQ(WaitFor(-1, 0, MonotonicMs() + 20).why, Wake::Timeout);
    EXPECT_EQ(WaitFor(-1, 0, MonotonicMs() + 20).why, Wake::Timeout);
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace kivo
