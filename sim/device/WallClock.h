#pragma once
#include <string>

// The device's time of day: device seconds (as the live device's clock counts
// them) mapped to a Unix time, and shown in local time as a phone's status bar
// shows it. Local time is UTC moved by a fixed offset for the whole day: the
// machine's own offset for a live device (see localOffset), 0 for a recording
// that was made in UTC. A change of daylight saving time within the day does
// not move it, so a replayed day's axis never jumps.
struct WallClock {
    double epoch = 0;   // the Unix time at device time 0
    int utcOffset = 0;  // seconds east of UTC

    double unixTime(double deviceTime) const { return epoch + deviceTime; }
    // Seconds since local midnight, 0 up to 86400.
    double secondOfDay(double deviceTime) const;
    // "9:41", "13:05", "0:00": the hour without a leading zero, 24 hours a day.
    std::string text(double deviceTime) const;
    // The first device time after `deviceTime` at which text() shows the next minute.
    double nextMinute(double deviceTime) const;

    // This machine's offset from UTC at a Unix time, from its time zone (TZ honoured).
    static int localOffset(double unixTime);
};
