// The device's time of day, as the status bar and the day's chart show it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "WallClock.h"

namespace {

// 2024-03-12 09:41:00 UTC.
constexpr double nineFortyOne = 1710236460;

// The text is the time of day at epoch plus offset plus device time, cut down to the minute, with
// no leading zero on the hour. From 9:41:00, 14 h 18 min 59 s lead to 23:59:59, which reads 23:59,
// and one second more reads 0:00. An offset of -10 hours goes back past midnight to 23:41.
TEST(WallClockTest, ShowsHoursAndMinutesOfTheLocalDay) {
    struct Case {
        WallClock clock;
        double deviceTime;
        const char* text;
    };
    const Case cases[] = {
        {{nineFortyOne, 0}, 0, "9:41"},
        {{nineFortyOne, 0}, 59.999, "9:41"},
        {{nineFortyOne, 0}, 60, "9:42"},
        {{nineFortyOne, 0}, 3 * 3600 + 19 * 60, "13:00"},
        {{nineFortyOne, 0}, 14 * 3600 + 18 * 60 + 59, "23:59"},
        {{nineFortyOne, 0}, 14 * 3600 + 19 * 60, "0:00"},
        {{nineFortyOne, 0}, 7 * 86400 + 5, "9:41"},
        {{nineFortyOne, 3600}, 0, "10:41"},        // Central European Time
        {{nineFortyOne, -5 * 3600}, 0, "4:41"},    // Eastern Standard Time
        {{nineFortyOne, -10 * 3600}, 0, "23:41"},  // the day before, in Hawaii
        {{0.5, 0}, 0, "0:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.clock.text(c.deviceTime), c.text) << c.clock.epoch << " + " << c.deviceTime;
}

TEST(WallClockTest, NextMinuteIsWhenTheTextChanges) {
    // The clocks cover an epoch with a fraction, an offset of five and a half hours and the epoch
    // 0. For the first, device time 12.5 is 12.75 s into its minute, so the next change is at
    // 59.75.
    for (const WallClock clock : {WallClock{nineFortyOne + 0.25, 0}, WallClock{nineFortyOne, 19800}, WallClock{0, 0}}) {
        double time = 12.5;
        // 1500 minutes are 25 hours, so each clock passes midnight at least once.
        for (int minute = 0; minute < 1500; ++minute) {
            const double next = clock.nextMinute(time);
            EXPECT_NE(clock.text(next), clock.text(time)) << next;
            EXPECT_EQ(clock.text(next - 1e-3), clock.text(time)) << next;
            // The same text comes round again after a day, so the two checks above could hold for
            // a change found a day late; this bound rules that out.
            EXPECT_LE(next - time, 60);
            time = next;
        }
    }
}

TEST(WallClockTest, LocalOffsetFollowsTheMachinesTimeZone) {
    const char* before = std::getenv("TZ");
    // Copied into a string because setenv may invalidate the pointer that getenv gave.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    // Rules spelt out, so no time zone database is needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // A TZ rule writes the offset with the opposite sign: CET-1 is one hour ahead of UTC, hence
    // +3600. 120 days after 12 March is 10 July, inside the summer time that runs from the last
    // Sunday of March to that of October.
    EXPECT_EQ(WallClock::localOffset(nineFortyOne), 3600);                // winter
    EXPECT_EQ(WallClock::localOffset(nineFortyOne + 120 * 86400), 7200);  // summer
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(WallClock::localOffset(nineFortyOne), 0);
    // An unset TZ is not the same as an empty one, so the variable is removed again if it was not
    // there before.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
}

}  // namespace
