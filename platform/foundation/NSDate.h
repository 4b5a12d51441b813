#pragma once
#include <string>

// The date now, in seconds since 1970 UTC, and the device's offset from UTC.
// On the simulated device the date moves with the main run loop's clock: it is
// the Unix time at run-loop time 0 (the epoch, which the device's host sets)
// plus the loop's now(). Until an epoch is set there is no date, and the
// status bar shows the platform's sample time, as in pictures of it.
class NSDate {
public:
    static bool hasDate();
    static double timeIntervalSince1970();
    // Seconds east of UTC, as the date was last set.
    static int secondsFromGMT();
    static void setEpoch(double unixTimeAtZero, int secondsFromGMT);
    // No date again, as before one was set (a fresh start for the next test).
    static void reset();

    // "H:MM" of the local time at a Unix time, 24 hours a day ("9:41", "0:05").
    static std::string timeText(double unixTime, int secondsFromGMT);
    // Seconds from a Unix time until the local time shows the next minute.
    static double secondsToNextMinute(double unixTime, int secondsFromGMT);
};
