/*
 * Checks when timers fire, in which order, and how the loop sleeps and wakes. The tests share the
 * one main run loop, so the fixture resets it around each of them. Counter objects serve as timer
 * targets and record their firings. The virtual clock lets a test move time itself with
 * runForSeconds, advanceClock or sleepFor; on the real clock firing times are compared with some
 * leeway.
 */
#include "foundation/NSRunLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A timer target that notes each firing. A test sets `start` after choosing the clock; otherwise
// `firings` holds plain clock readings rather than seconds since the test began.
class Counter : public NSObject {
    OBJC_INTERFACE(Counter)
public:
    // Milliseconds are exact enough; the clock itself counts in doubles.
    void tick() {
        firings.push_back(std::round((NSRunLoop::mainRunLoop().now() - start) * 1000) / 1000);
        if (log) log->push_back(name);
    }
    // Remembers the timer it was handed; a non-null value also tells
    // RunFiresRealTimersWithoutBusyWaiting that its stopper has fired.
    void tickWithTimer(id timer) { withTimer = timer; }
    double start = 0;
    std::vector<double> firings;
    id withTimer = nullptr;
    std::string name;
    std::vector<std::string>* log = nullptr;  // shared by counters, in firing order
};

}  // namespace

// Ties the selector text given to a timer to the method it calls; the colon marks the one that
// takes the timer.
OBJC_IMPLEMENTATION(Counter, NSObject, {"tick", objc::method<&Counter::tick>()},
                    {"tickWithTimer:", objc::method<&Counter::tickWithTimer>()})

namespace {

class NSRunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loop outlives the test: reset() lets go of its timers and so of their targets,
        // before and after.
        loop.reset();
        loop.useVirtualClock();
    }
    void TearDown() override { loop.reset(); }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
};

TEST_F(NSRunLoopTest, RepeatingTimerFiresEveryIntervalOnTheVirtualClock) {
    auto counter = Counter::alloc();
    counter->start = loop.now();
    NSTimer::scheduledTimerWithTimeInterval(300.0, counter, "tick", nullptr, true);
    // One second short of the first due time. The later calls reach 300 and then 950, past 600 and
    // 900 but not 1200.
    loop.runForSeconds(299.0);
    EXPECT_TRUE(counter->firings.empty());
    loop.runForSeconds(1.0);
    loop.runForSeconds(650.0);
    EXPECT_EQ(counter->firings, (std::vector<double>{300.0, 600.0, 900.0}));
}

// A timer's observer hears each firing with the clock at the time it fired,
// also for the firings of one move that passes several.
TEST_F(NSRunLoopTest, ATimerObserverHearsEachFiringAtItsTime) {
    loop.useVirtualClock(0);
    auto counter = Counter::alloc();
    auto other = Counter::alloc();
    NSTimer::scheduledTimerWithTimeInterval(300.0, counter, "tick", nullptr, true);
    NSTimer::scheduledTimerWithTimeInterval(450.0, other, "tick", nullptr, false);
    std::vector<std::pair<double, NSObject*>> heard;
    loop.addTimerObserver([&](const NSTimer& timer) { heard.emplace_back(loop.now(), timer.target()); });
    // One move passes four due times; the clock the observer reads stands at each in turn.
    loop.advanceClock(950.0);
    // A one-shot timer has let its target go once it fired.
    const std::vector<std::pair<double, NSObject*>> expected = {
        {300.0, counter.get()}, {450.0, nullptr}, {600.0, counter.get()}, {900.0, counter.get()}};
    EXPECT_EQ(heard, expected);
}

TEST_F(NSRunLoopTest, TheRunLoopKeepsTheTimerAndTheTimerKeepsItsTarget) {
    std::weak_ptr<Counter> watched;
    {
        auto counter = Counter::alloc();
        watched = counter;
        NSTimer::scheduledTimerWithTimeInterval(300.0, counter, "tick", nullptr, true);
    }
    // The test's own pointer is gone by now, so a firing shows that the loop holds the timer and
    // the timer its target.
    loop.runForSeconds(300.0);
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(watched.lock()->firings.size(), 1u);
    loop.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(NSRunLoopTest, OneShotAndInvalidatedTimersStopFiring) {
    auto counter = Counter::alloc();
    NSTimer::scheduledTimerWithTimeInterval(10.0, counter, "tick", nullptr, false);
    auto invalidated = NSTimer::scheduledTimerWithTimeInterval(10.0, counter, "tick", nullptr, true);
    // Invalidated before it was ever due, so the one firing counted below is the one-shot's.
    // Neither timer stays in the loop.
    invalidated->invalidate();
    loop.runForSeconds(100.0);
    EXPECT_EQ(counter->firings.size(), 1u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(NSRunLoopTest, ASelectorWithAColonReceivesTheTimer) {
    auto counter = Counter::alloc();
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, counter, "tickWithTimer:", nullptr, false);
    loop.runForSeconds(1.0);
    EXPECT_EQ(counter->withTimer, timer.get());
}

TEST_F(NSRunLoopTest, AdvancingTheClockFiresEveryDueTimerInOrderOnEitherClock) {
    for (bool real : {false, true}) {
        SCOPED_TRACE(real ? "real clock" : "virtual clock");
        loop.reset();
        if (real) loop.useRealClock(std::chrono::steady_clock::now());
        else loop.useVirtualClock(1000);
        auto sampler = Counter::alloc(), other = Counter::alloc();
        sampler->start = other->start = loop.now();
        NSTimer::scheduledTimerWithTimeInterval(300.0, sampler, "tick", nullptr, true);
        NSTimer::scheduledTimerWithTimeInterval(450.0, other, "tick", nullptr, false);
        const double before = loop.now();
        loop.advanceClock(299);
        EXPECT_TRUE(sampler->firings.empty());
        loop.advanceClock(1);
        // 299 + 1 + 3300 = 3600 seconds in all, which is twelve intervals of 300 and one of 450
        // for the timer that does not repeat.
        loop.advanceClock(3300);
        // Each firing sees the clock at its own fire date, within the real clock's drift.
        ASSERT_EQ(sampler->firings.size(), 12u);
        for (std::size_t i = 0; i < sampler->firings.size(); ++i)
            EXPECT_NEAR(sampler->firings[i], 300.0 * (i + 1), 0.5);
        ASSERT_EQ(other->firings.size(), 1u);
        EXPECT_NEAR(other->firings[0], 450, 0.5);
        EXPECT_NEAR(loop.now() - before, 3600, 0.5);
    }
}

TEST_F(NSRunLoopTest, AdvancingByNothingOrByNoNumberFiresOnlyWhatIsDue) {
    auto counter = Counter::alloc();
    NSTimer::scheduledTimerWithTimeInterval(1.0, counter, "tick", nullptr, true);
    const double before = loop.now();
    // Zero, a negative step, NaN and infinity are all ignored: the clock stays where it is and the
    // timer, due in 1 s, stays silent.
    for (double seconds : {0.0, -5.0, double(NAN), double(INFINITY)}) loop.advanceClock(seconds);
    EXPECT_EQ(loop.now(), before);
    EXPECT_TRUE(counter->firings.empty());
}

// A device that sleeps fires no timer while it sleeps; on waking, a repeating
// timer held back past one or more due times fires once and then keeps its own
// schedule. Around a 300 s sampler made at 0 whose first firing was at 300.
TEST_F(NSRunLoopTest, ASleepHoldsTimersBackAndOnWakingEachFiresOnceThenKeepsItsSchedule) {
    struct Case {
        const char* name;
        double asleepAt, seconds;
        std::vector<double> firings;  // up to 1800
    };
    // Asleep at 400 for 700 s, the sampler misses 600 and 900, fires once on waking at 1100 and
    // next at 1200, on its own schedule. Waking at 900 exactly merges the missed 600 with the one
    // due then.
    const Case cases[] = {
        {"shorter than the time left to the next firing", 400, 150, {300, 600, 900, 1200, 1500, 1800}},
        {"over several due times", 400, 700, {300, 1100, 1200, 1500, 1800}},
        {"ending exactly on a due time", 400, 500, {300, 900, 1200, 1500, 1800}},
        {"ending exactly on the next due time", 400, 200, {300, 600, 900, 1200, 1500, 1800}},
        {"from a due time to a due time", 600, 600, {300, 600, 1200, 1500, 1800}},
        {"over a day", 400, 86400, {300, 86800}},
    };
    for (bool real : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (real ? ", real clock" : ", virtual clock"));
            loop.reset();
            // 1000.25 is no multiple of 300: a schedule counted from zero on the clock, not from
            // the timer's making, would miss the expected times.
            if (real) loop.useRealClock(std::chrono::steady_clock::now());
            else loop.useVirtualClock(1000.25);
            auto sampler = Counter::alloc();
            sampler->start = loop.now();
            NSTimer::scheduledTimerWithTimeInterval(300.0, sampler, "tick", nullptr, true);
            // Brings the clock to the moment of falling asleep. For a sleep from 600 the firing
            // due then happens here, before the sleep, and so is counted in `before`.
            loop.advanceClock(c.asleepAt);
            const std::size_t before = sampler->firings.size();
            loop.sleepFor(c.seconds);
            const double woke = c.asleepAt + c.seconds;
            // At most the wake-up firing, at the wake time.
            for (std::size_t i = before; i < sampler->firings.size(); ++i) EXPECT_NEAR(sampler->firings[i], woke, 0.5);
            // A sleep that ends after 1800, like the one of a day, leaves a negative rest; it
            // becomes 0.
            loop.advanceClock(std::max(0.0, 1800 - woke));
            const std::size_t expected = c.firings.size();
            ASSERT_EQ(sampler->firings.size(), expected);
            for (std::size_t i = 0; i < expected; ++i) EXPECT_NEAR(sampler->firings[i], c.firings[i], 0.5) << i;
        }
    }
}

TEST_F(NSRunLoopTest, OnWakingEveryTimerDueFiresOnceInTheOrderOfItsFireDates) {
    auto sampler = Counter::alloc(), oneShot = Counter::alloc(), fast = Counter::alloc(), dropped = Counter::alloc();
    NSTimer::scheduledTimerWithTimeInterval(300.0, sampler, "tick", nullptr, true);
    NSTimer::scheduledTimerWithTimeInterval(100.0, oneShot, "tick", nullptr, false);
    NSTimer::scheduledTimerWithTimeInterval(7.0, fast, "tick", nullptr, true);
    NSTimer::scheduledTimerWithTimeInterval(50.0, dropped, "tick", nullptr, true)->invalidate();
    std::vector<std::string> order;
    const double start = loop.now();
    const std::pair<Counter*, const char*> named[] = {{sampler.get(), "sampler"}, {oneShot.get(), "one-shot"},
                                                      {fast.get(), "fast"}};
    for (auto [counter, name] : named) {
        counter->start = start;
        counter->name = name;
        counter->log = &order;
    }
    loop.sleepFor(1000);
    EXPECT_EQ(loop.now(), start + 1000);
    // First due times are 7, 100 and 300, and that sets the order, not the order in which the
    // timers were made.
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "one-shot", "sampler"}));
    EXPECT_EQ(sampler->firings, (std::vector<double>{1000}));
    EXPECT_EQ(oneShot->firings, (std::vector<double>{1000}));
    EXPECT_EQ(fast->firings, (std::vector<double>{1000}));
    EXPECT_TRUE(dropped->firings.empty());
    EXPECT_EQ(loop.timerCount(), 2u) << "the one-shot timer is done";
    // Then each on its own schedule: 1001 is the first multiple of 7 after the wake.
    loop.advanceClock(8);
    // 1001 = 143 x 7 and 1008 = 144 x 7: the late firing at 1000 did not shift the schedule.
    EXPECT_EQ(fast->firings, (std::vector<double>{1000, 1001, 1008}));
    for (double seconds : {0.0, -5.0, double(NAN), double(INFINITY)}) loop.sleepFor(seconds);
    EXPECT_EQ(loop.now(), start + 1008);
}

TEST_F(NSRunLoopTest, RunSleepsUntilAnInputSourceWakesIt) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::vector<std::string> seen;
    loop.addObserver([&] { seen.push_back("before waiting"); });
    loop.addInputSource(pipeEnds[0], [&] {
        char byte = 0;
        ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1);
        seen.push_back(std::string("read ") + byte);
        // Stopping from within the source ends run() after this turn, so no third "before waiting"
        // is seen.
        if (byte == 'q') loop.stop();
    });
    std::thread writer([&] {
        for (char byte : {'a', 'q'}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_EQ(write(pipeEnds[1], &byte, 1), 1);
        }
    });
    // The virtual clock has no deadline of its own: only the input wakes the loop.
    loop.run();
    // The writer has to finish before its end of the pipe is closed.
    writer.join();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_EQ(seen, (std::vector<std::string>{"before waiting", "read a", "before waiting", "read q"}));
}

TEST_F(NSRunLoopTest, RunFiresRealTimersWithoutBusyWaiting) {
    loop.useRealClock(std::chrono::steady_clock::now());
    auto counter = Counter::alloc();
    counter->start = loop.now();
    NSTimer::scheduledTimerWithTimeInterval(0.05, counter, "tick", nullptr, true);
    // Falls midway between the ticks due at 0.15 and 0.2. Its firing only sets `withTimer`; the
    // observer then stops the loop on its next call.
    auto stopper = NSTimer::scheduledTimerWithTimeInterval(0.175, counter, "tickWithTimer:", nullptr, false);
    int wakeUps = 0;
    loop.addObserver([&] {
        ++wakeUps;
        if (counter->withTimer) loop.stop();
    });
    loop.run();
    // Three ticks fall before the stopper. A loop woken late, on a busy
    // machine, fires in that same turn every tick due by then: a fourth at
    // 0.2 s is due 25 ms after the stopper. None fires before its time.
    ASSERT_GE(counter->firings.size(), 3u);
    // The allowance of 1 ms covers the rounding in tick(), which can bring a time down by half of
    // one.
    for (std::size_t i = 0; i < counter->firings.size(); ++i)
        EXPECT_GE(counter->firings[i], 0.05 * double(i + 1) - 0.001) << "tick " << i;
    // One wake-up per firing and the first pass, give or take one: the loop sleeps in between.
    EXPECT_LE(wakeUps, 6);
}

TEST_F(NSRunLoopTest, WhatATurnLeavesToItsEndRunsAfterTheObserversInOrderAndIsNotLostToAStop) {
    loop.useRealClock(std::chrono::steady_clock::now());
    std::vector<std::string> seen;
    // No turn is running yet, so there is no end to wait for and the work is done immediately.
    loop.performAtEndOfTurn([&] { seen.push_back("outside a turn: at once"); });
    // A watchdog: the loop must turn again by itself, without input.
    auto counter = Counter::alloc();
    // If the loop slept on after turn 1, this timer would wake it after 5 s and the observer would
    // stop it, leaving the entries of turn 2 out of `seen` and failing the test instead of hanging
    // it.
    NSTimer::scheduledTimerWithTimeInterval(5, counter, "tick", nullptr, false);
    int turns = 0;
    loop.addObserver([&] {
        if (!counter->firings.empty()) return loop.stop();
        seen.push_back("observer " + std::to_string(++turns));
        if (turns == 1) {
            // Work handed over while such work runs still belongs to the same turn: it comes
            // before "observer 2".
            loop.performAtEndOfTurn([&] {
                seen.push_back("end of turn 1");
                loop.performAtEndOfTurn([&] { seen.push_back("given meanwhile"); });
            });
        } else {
            // The loop is stopped in the same turn this was given, and yet it runs before run()
            // returns.
            loop.performAtEndOfTurn([&] { seen.push_back("end of turn 2"); });
            loop.stop();
        }
    });
    loop.run();
    EXPECT_EQ(seen, (std::vector<std::string>{"outside a turn: at once", "observer 1", "end of turn 1",
                                              "given meanwhile", "observer 2", "end of turn 2"}));
}

}  // namespace
