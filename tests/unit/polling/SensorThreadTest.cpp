// The polling thread's operations as live polling relies on them: handlers in
// the right threads, a hand-over that blocks until the main thread has run it
// and that never runs once stop was requested, a queued one that runs in order
// and whole before the end, and an end however the execute handler leaves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "j1979/LivePolling.h"
#include "j1979/SensorThread.h"

namespace {

// Processes events until done() or the deadline.
template <class F>
bool WaitFor(F done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(TSensorThread, HandlersRunInTheirThreadsAndRunningFollowsTheThread) {
    TSensorThread thread;
    QThread* main = QThread::currentThread();
    std::atomic<QThread*> executeIn{nullptr};
    QThread* startIn = nullptr;
    QThread* terminateIn = nullptr;
    QThread::Priority priority = QThread::InheritPriority;
    bool runningInTerminate = true;
    thread.OnStart = [&] { startIn = QThread::currentThread(); };
    thread.OnExecute = [&](TSensorThread&) {
        executeIn = QThread::currentThread();
        priority = QThread::currentThread()->priority();
    };
    thread.OnTerminate = [&] {
        terminateIn = QThread::currentThread();
        runningInTerminate = thread.Running();
    };
    thread.Start();
    EXPECT_EQ(startIn, main);
    EXPECT_TRUE(thread.Running());
    ASSERT_TRUE(WaitFor([&] { return terminateIn != nullptr; }));
    EXPECT_NE(executeIn.load(), main);
    EXPECT_EQ(terminateIn, main);
    EXPECT_FALSE(runningInTerminate);
    EXPECT_FALSE(thread.Running());
    EXPECT_EQ(priority, QThread::HighPriority);
}

TEST(TSensorThread, SecondStartWhileRunningDoesNothing) {
    TSensorThread thread;
    int starts = 0;
    std::atomic<int> executes{0};
    thread.OnStart = [&] { ++starts; };
    thread.OnExecute = [&](TSensorThread& t) {
        ++executes;
        while (!t.Terminated()) t.Pause(1000);
    };
    thread.Start();
    thread.Start();
    thread.Stop();
    ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(executes, 1);
    // Once ended, it starts afresh.
    thread.Start();
    thread.Stop();
    ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    EXPECT_EQ(starts, 2);
}

TEST(TSensorThread, HandOverBlocksUntilTheMainThreadRanIt) {
    TSensorThread thread;
    std::atomic<int> cycles{0};
    std::vector<int> seen;  // cycles finished when each hand-over ran
    thread.OnExecute = [&](TSensorThread& t) {
        RunPollingLoop(
            t, [&] { ++cycles; },
            [&] {
                seen.push_back(cycles);
                if (seen.size() == 5)
                    t.Stop();
            });
    };
    thread.Start();
    ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    // No cycle ran ahead of its hand-over, and none after the stop.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(cycles, 5);
}

// The hand-overs keep the screen's pace on a clock of the test's own: one that
// would come sooner than kHandOverGapMs after the last waits for it (every
// cycle is still shown, before the next begins); slower cycles are not held
// back; a stop during that wait drops the hand-over. A loop without
// hand-overs (the companion's) is never held back.
TEST(TSensorThread, HandOversKeepTheScreensPace) {
    struct TCase {
        qint64 cycleMs;
        qint64 gapMs;  // between two hand-overs
    };
    const TCase cases[] = {
        {0, kHandOverGapMs}, {5, kHandOverGapMs}, {kHandOverGapMs, kHandOverGapMs}, {70, 70}};
    std::atomic<qint64> clock{0};
    std::atomic<int> waits{0};
    PollingClock = {[&] { return clock.load(); },
                    [&](qint64 ms) {
                        ++waits;
                        clock += ms;
                    }};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cycleMs << " ms a cycle");
        TSensorThread thread;
        std::atomic<int> cycles{0};
        std::vector<qint64> shown;  // the clock at each hand-over
        thread.OnExecute = [&](TSensorThread& t) {
            RunPollingLoop(
                t,
                [&] {
                    clock += c.cycleMs;
                    ++cycles;
                },
                [&] {
                    shown.push_back(clock);
                    if (shown.size() == 10)
                        t.Stop();
                });
        };
        thread.Start();
        ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
        ASSERT_EQ(shown.size(), 10u);
        EXPECT_EQ(cycles, 10);
        for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i] - shown[i - 1], c.gapMs) << i;
    }
    {
        SCOPED_TRACE("a stop during the wait");
        TSensorThread thread;
        int handOvers = 0;
        waits = 0;
        PollingClock.wait = [&](qint64 ms) {
            clock += ms;
            thread.Stop();
        };
        thread.OnExecute = [&](TSensorThread& t) {
            RunPollingLoop(
                t, [] {}, [&] { ++handOvers; });
        };
        thread.Start();
        ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
        EXPECT_EQ(handOvers, 1);
    }
    {
        SCOPED_TRACE("no hand-over");
        TSensorThread thread;
        waits = 0;
        PollingClock.wait = [&](qint64) { ++waits; };
        int cycles = 0;
        thread.OnExecute = [&](TSensorThread& t) {
            RunPollingLoop(t,
                           [&] {
                               if (++cycles == 100)
                                   t.Stop();
                           },
                           {});
        };
        thread.Start();
        ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
        EXPECT_EQ(cycles, 100);
        EXPECT_EQ(waits, 0);
    }
    PollingClock = {};
}

TEST(TSensorThread, StopDuringACycleFinishesItWithoutHandOver) {
    TSensorThread thread;
    std::atomic<bool> inCycle{false};
    std::atomic<bool> release{false};
    std::atomic<int> cycleEnds{0};
    int handOvers = 0;
    thread.OnExecute = [&](TSensorThread& t) {
        RunPollingLoop(
            t,
            [&] {
                inCycle = true;
                while (!release) QThread::yieldCurrentThread();
                ++cycleEnds;
            },
            [&] { ++handOvers; });
    };
    thread.Start();
    ASSERT_TRUE(WaitFor([&] { return inCycle.load(); }));
    thread.Stop();
    EXPECT_TRUE(thread.Running());
    release = true;
    ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    EXPECT_EQ(cycleEnds, 1);
    EXPECT_EQ(handOvers, 0);
}

TEST(TSensorThread, QueuedHandOverDoesNothingOnceStopIsRequested) {
    TSensorThread thread;
    std::atomic<bool> handOverAsked{false};
    int handOvers = 0;
    thread.OnExecute = [&](TSensorThread& t) {
        handOverAsked = true;
        t.Synchronize([&] { ++handOvers; });
    };
    thread.Start();
    // The main thread does not look at its events until stop is requested.
    while (!handOverAsked) QThread::yieldCurrentThread();
    thread.Stop();
    ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    EXPECT_EQ(handOvers, 0);
}

TEST(TSensorThread, AnErrorOfTheHandOverEndsTheThreadAndIsKept) {
    TSensorThread thread;
    std::atomic<int> cycles{0};
    bool terminated = false;
    thread.OnExecute = [&](TSensorThread& t) {
        RunPollingLoop(
            t, [&] { ++cycles; }, [&] { throw std::runtime_error("no number"); });
    };
    thread.OnTerminate = [&] { terminated = true; };
    thread.Start();
    ASSERT_TRUE(WaitFor([&] { return terminated; }));
    EXPECT_EQ(cycles, 1);
    ASSERT_TRUE(thread.Error());
    EXPECT_THROW(std::rethrow_exception(thread.Error()), std::runtime_error);
}

TEST(TSensorThread, DestroyedWhileWaitingForItsHandOverEndsCleanly) {
    std::atomic<bool> waiting{false};
    int handOvers = 0;
    {
        TSensorThread thread;
        thread.OnExecute = [&](TSensorThread& t) {
            waiting = true;
            t.Synchronize([&] { ++handOvers; });
        };
        thread.Start();
        while (!waiting) QThread::yieldCurrentThread();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(handOvers, 0);
}

// watch's lines: every one queued runs, in order, in the main thread, also
// those queued just before the stop, and all before the terminate handler;
// a main thread that falls behind holds the thread back instead of piling up.
TEST(TSensorThread, QueuedCallsRunInOrderBeforeTheEndAndHoldTheThreadBack) {
    TSensorThread thread;
    constexpr int kCalls = 3 * TSensorThread::kMaxQueued;
    std::vector<int> ran;
    std::atomic<int> queued{0};
    std::atomic<int> runs{0};
    int mostAhead = 0;  // queued but not yet run, at most
    bool wrongThread = false;
    qsizetype ranAtTerminate = -1;
    thread.OnExecute = [&](TSensorThread& t) {
        for (int i = 0; i < kCalls; ++i) {
            t.Queue([&, i] {
                wrongThread = wrongThread || QThread::currentThread() != qApp->thread();
                ran.push_back(i);
                ++runs;
            });
            mostAhead = std::max(mostAhead, ++queued - runs.load());
        }
        t.Stop();
    };
    thread.OnTerminate = [&] { ranAtTerminate = ran.size(); };
    thread.Start();
    // The main thread looks at its events only once the thread has had to wait.
    while (queued < TSensorThread::kMaxQueued) QThread::yieldCurrentThread();
    ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    std::vector<int> expected(kCalls);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(ranAtTerminate, kCalls);
    EXPECT_FALSE(wrongThread);
    EXPECT_LE(mostAhead, TSensorThread::kMaxQueued + 1);
}

TEST(TSensorThread, StopFreesAThreadHeldBackByItsQueue) {
    std::atomic<int> queued{0};
    {
        TSensorThread thread;
        thread.OnExecute = [&](TSensorThread& t) {
            while (!t.Terminated()) {
                t.Queue([] {});
                ++queued;
            }
        };
        thread.Start();
        while (queued < TSensorThread::kMaxQueued) QThread::yieldCurrentThread();
        // Destroyed without a look at the events: the stop must free its wait.
    }
    EXPECT_LE(queued, TSensorThread::kMaxQueued + 1);
}

TEST(TSensorThread, PauseEndsEarlyOnStop) {
    TSensorThread thread;
    std::atomic<bool> pausing{false};
    std::atomic<bool> goOn{true};
    thread.OnExecute = [&](TSensorThread& t) {
        pausing = true;
        goOn = t.Pause(60 * 60 * 1000);
    };
    thread.Start();
    while (!pausing) QThread::yieldCurrentThread();
    thread.Stop();
    ASSERT_TRUE(WaitFor([&] { return !thread.Running(); }));
    EXPECT_FALSE(goOn);
}

}  // namespace
