#include "foundation/NSRunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Counter : public NSObject {
    OBJC_INTERFACE(Counter)
public:
    // Milliseconds are exact enough; the clock itself counts in doubles.
    void tick() { firings.push_back(std::round((NSRunLoop::mainRunLoop().now() - start) * 1000) / 1000); }
    void tickWithTimer(id timer) { withTimer = timer; }
    double start = 0;
    std::vector<double> firings;
    id withTimer = nullptr;
};

}  // namespace

OBJC_IMPLEMENTATION(Counter, NSObject, {"tick", objc::method<&Counter::tick>()},
                    {"tickWithTimer:", objc::method<&Counter::tickWithTimer>()})

namespace {

class NSRunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    loop.runForSeconds(299.0);
    EXPECT_TRUE(counter->firings.empty());
    loop.runForSeconds(1.0);
    loop.runForSeconds(650.0);
    EXPECT_EQ(counter->firings, (std::vector<double>{300.0, 600.0, 900.0}));
}

TEST_F(NSRunLoopTest, TheRunLoopKeepsTheTimerAndTheTimerKeepsItsTarget) {
    std::weak_ptr<Counter> watched;
    {
        auto counter = Counter::alloc();
        watched = counter;
        NSTimer::scheduledTimerWithTimeInterval(300.0, counter, "tick", nullptr, true);
    }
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

}  // namespace
