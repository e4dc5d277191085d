// The one wait of the event loops: what wakes it, what it reports, that it keeps its deadline, and
// the sources it serves besides.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "hosted/display/EventWait.h"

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
    void Drain()
    {
        char byte;
        EXPECT_EQ(read(fds_[0], &byte, 1), 1);
    }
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
    EventWait wait;
    Pipe pipe;
    c.prepare(pipe);
    WakeUp woken = wait.WaitFor(pipe.reader(), POLLIN, MonotonicMs() + c.deadlineFromNow);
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

// A stop ends every wait until the loop takes it, so that a short wait cannot hide it from the loop.
TEST(EventWait, AStopSignalWinsOverAReadyDescriptorAndIsKeptUntilTaken)
{
    EventWait wait;
    ASSERT_TRUE(wait.CatchStopSignals());
    Pipe pipe;
    pipe.Write();
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(wait.WaitFor(pipe.reader(), POLLIN, -1).why, Wake::Stop);
    EXPECT_EQ(wait.WaitFor(pipe.reader(), POLLIN, -1).why, Wake::Stop);
    EXPECT_TRUE(wait.TakeStop());
    EXPECT_FALSE(wait.TakeStop());
    EXPECT_EQ(wait.WaitFor(pipe.reader(), POLLIN, -1).why, Wake::Ready);
}

TEST(EventWait, TakeStopMakesTheQuitOnlyWhenASignalIsPending)
{
    EventWait wait;
    ASSERT_TRUE(wait.CatchStopSignals());
    DisplayEvent event;
    event.kind = DisplayEvent::Kind::KeyDown;
    EXPECT_FALSE(wait.TakeStop(event));
    EXPECT_EQ(event.kind, DisplayEvent::Kind::KeyDown);
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_TRUE(wait.TakeStop(event));
    EXPECT_EQ(event.kind, DisplayEvent::Kind::Quit);
}

// A stop that comes in the middle of a bounded wait ends it at once, not at its deadline.
TEST(EventWait, ABoundedWaitEndsAtOnceOnAStopSignal)
{
    EventWait wait;
    ASSERT_TRUE(wait.CatchStopSignals());
    // Made after the signals are blocked, the thread blocks them too: the signal waits for the wait.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        kill(getpid(), SIGINT);
    });
    Pipe silent;
    int64_t start = MonotonicMs();
    EXPECT_EQ(wait.WaitFor(silent.reader(), POLLIN, start + 5000).why, Wake::Stop);
    EXPECT_LT(MonotonicMs() - start, 2000);
    stopper.join();
    EXPECT_TRUE(wait.TakeStop());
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

    EventWait wait;
    Pipe pipe;
    int64_t deadline = MonotonicMs() + 80;
    EXPECT_EQ(wait.WaitFor(pipe.reader(), POLLIN, deadline).why, Wake::Timeout);
    EXPECT_GE(MonotonicMs(), deadline);
    signal(SIGALRM, SIG_DFL);
}

// A watched source that counts what its handler took.
struct Counted {
    Pipe pipe;
    int served = 0;

    static void Serve(void* context)
    {
        auto* self = static_cast<Counted*>(context);
        char byte;
        EXPECT_GE(read(self->pipe.reader(), &byte, 1), 0);
        ++self->served;
    }
};

// Sources (the accessibility bus, its status watch) are answered inside any wait, which then goes
// on; a second one stands beside the first instead of taking its place.
TEST(EventWait, EveryWatchedSourceIsServedAndTheWaitGoesOn)
{
    EventWait wait;
    Counted bus;
    Counted status;
    wait.Watch(bus.pipe.reader(), POLLIN, Counted::Serve, &bus);
    wait.Watch(status.pipe.reader(), POLLIN, Counted::Serve, &status);
    bus.pipe.Write();
    status.pipe.Write();
    Pipe own;
    int64_t deadline = MonotonicMs() + 50;
    EXPECT_EQ(wait.WaitFor(own.reader(), POLLIN, deadline).why, Wake::Timeout);
    EXPECT_GE(MonotonicMs(), deadline);
    EXPECT_EQ(bus.served, 1);
    EXPECT_EQ(status.served, 1);
    // A source that hangs up and is not taken back would wake every wait: it is dropped.
    bus.pipe.CloseWriter();
    EXPECT_EQ(wait.WaitFor(own.reader(), POLLIN, MonotonicMs() + 30).why, Wake::Timeout);
    EXPECT_EQ(wait.WaitFor(own.reader(), POLLIN, MonotonicMs() + 30).why, Wake::Timeout);
    EXPECT_EQ(bus.served, 2);
    // One taken back is served no more.
    wait.Unwatch(status.pipe.reader());
    status.pipe.Write();
    EXPECT_EQ(wait.WaitFor(own.reader(), POLLIN, MonotonicMs() + 20).why, Wake::Timeout);
    EXPECT_EQ(status.served, 1);
}

// What a connection has read already into its own queue is served though its descriptor is quiet.
TEST(EventWait, AQueuedSourceIsServedWithoutItsDescriptor)
{
    EventWait wait;
    int served = 0;
    Pipe quiet;
    wait.Watch(quiet.reader(), POLLIN, [](void* context) { ++*static_cast<int*>(context); }, &served);
    wait.ServeQueued(quiet.reader());
    EXPECT_EQ(wait.WaitFor(-1, 0, MonotonicMs() + 20).why, Wake::Timeout);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(wait.WaitFor(-1, 0, MonotonicMs() + 20).why, Wake::Timeout);
    EXPECT_EQ(served, 1);
}

// A handler that waits for its own answer (a key's wait for the screen reader) reads it itself: the
// wait inside it does not serve that source again, nor one whose descriptor is the waiter's.
struct Asking {
    EventWait* wait = nullptr;
    Pipe bus;
    int served = 0;
    WakeUp inner;

    static void Serve(void* context)
    {
        auto* self = static_cast<Asking*>(context);
        ++self->served;
        self->bus.Drain();
        self->bus.Write();
        self->inner = self->wait->WaitFor(-1, 0, MonotonicMs() + 20);
        self->bus.Drain();
    }
};

TEST(EventWait, ASourceIsNotServedInsideItsOwnHandlerNorForItsOwnWaiter)
{
    EventWait wait;
    Asking asking;
    asking.wait = &wait;
    wait.Watch(asking.bus.reader(), POLLIN, Asking::Serve, &asking);
    asking.bus.Write();
    EXPECT_EQ(wait.WaitFor(-1, 0, MonotonicMs() + 50).why, Wake::Timeout);
    EXPECT_EQ(asking.served, 1);
    EXPECT_EQ(asking.inner.why, Wake::Timeout);

    asking.bus.Write();
    WakeUp woken = wait.WaitFor(asking.bus.reader(), POLLIN, MonotonicMs() + 50);
    EXPECT_EQ(woken.why, Wake::Ready);
    EXPECT_EQ(asking.served, 1);
}

// A stop that comes while a handler waits a bounded time ends that wait and then the one around it.
TEST(EventWait, AStopInsideAHandlersWaitEndsTheOuterWaitToo)
{
    struct Stopping {
        EventWait* wait = nullptr;
        Pipe bus;
        WakeUp inner;
        int64_t innerMs = 0;

        static void Serve(void* context)
        {
            auto* self = static_cast<Stopping*>(context);
            self->bus.Drain();
            EXPECT_EQ(raise(SIGTERM), 0);
            Pipe silent;
            int64_t start = MonotonicMs();
            self->inner = self->wait->WaitFor(silent.reader(), POLLIN, start + 250);
            self->innerMs = MonotonicMs() - start;
        }
    };
    EventWait wait;
    ASSERT_TRUE(wait.CatchStopSignals());
    Stopping stopping;
    stopping.wait = &wait;
    wait.Watch(stopping.bus.reader(), POLLIN, Stopping::Serve, &stopping);
    stopping.bus.Write();
    Pipe own;
    EXPECT_EQ(wait.WaitFor(own.reader(), POLLIN, MonotonicMs() + 2000).why, Wake::Stop);
    EXPECT_EQ(stopping.inner.why, Wake::Stop);
    EXPECT_LT(stopping.innerMs, 200);
    EXPECT_TRUE(wait.TakeStop());
}

// Idle work (the screen reader's check) runs once, and only when a wait would block.
TEST(EventWait, IdleWorkWaitsForAWaitThatFindsNothing)
{
    EventWait wait;
    int ran = 0;
    wait.WhenIdle([](void* context) { ++*static_cast<int*>(context); }, &ran);
    Pipe pipe;
    pipe.Write();
    EXPECT_EQ(wait.WaitFor(pipe.reader(), POLLIN, -1).why, Wake::Ready);
    EXPECT_EQ(wait.WaitFor(-1, 0, MonotonicMs()).why, Wake::Timeout);
    EXPECT_EQ(ran, 0) << "something was there, or no time to wait";
    EXPECT_EQ(wait.WaitFor(-1, 0, MonotonicMs() + 20).why, Wake::Timeout);
    EXPECT_EQ(wait.WaitFor(-1, 0, MonotonicMs() + 20).why, Wake::Timeout);
    EXPECT_EQ(ran, 1);
}

// Idle work given by idle work runs in the next wait that would block, never in the same one: each
// wait keeps what comes waiting for one piece at most.
TEST(EventWait, OneWaitRunsOnePieceOfIdleWork)
{
    struct Pieces {
        EventWait wait;
        int ran = 0;
        static void Run(void* context)
        {
            auto* pieces = static_cast<Pieces*>(context);
            if (++pieces->ran < 3) {
                pieces->wait.WhenIdle(Run, pieces);
            }
        }
    } pieces;
    pieces.wait.WhenIdle(Pieces::Run, &pieces);
    for (int waits = 1; waits <= 4; ++waits) {
        EXPECT_EQ(pieces.wait.WaitFor(-1, 0, MonotonicMs() + 5).why, Wake::Timeout);
        EXPECT_EQ(pieces.ran, std::min(waits, 3)) << "after " << waits << " waits";
    }
}

} // namespace
} // namespace kivo
