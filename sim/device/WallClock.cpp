/*
 * Converts device seconds to a local time of day by adding the epoch and a fixed offset.
 * nextMinute() computes the coming minute boundary and then confirms it with text(), so the moment
 * it gives agrees with what is shown.
 */
#include "WallClock.h"

#include <cmath>
#include <ctime>

#include "FirstChange.h"

namespace {

constexpr double secondsPerDay = 86400;

}  // namespace

double WallClock::secondOfDay(double deviceTime) const {
    const double local = unixTime(deviceTime) + utcOffset;
    // floor() keeps times before 1970 in range too: a local time of -60 gives -60 + 86400 = 86340,
    // shown as 23:59.
    const double second = local - std::floor(local / secondsPerDay) * secondsPerDay;
    return second < secondsPerDay ? second : 0;  // a rounding that lands on midnight
}

std::string WallClock::text(double deviceTime) const {
    const long minute = static_cast<long>(secondOfDay(deviceTime) / 60);
    const long minutes = minute % 60;
    return std::to_string(minute / 60) + (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
}

double WallClock::nextMinute(double deviceTime) const {
    const double local = unixTime(deviceTime) + utcOffset;
    // With epoch and offset 0, device time 125 gives (2 + 1) * 60 = 180. firstChange() moves on
    // from there if rounding still shows the old minute.
    const double guess = (std::floor(local / 60) + 1) * 60 - utcOffset - epoch;
    const std::string shown = text(deviceTime);
    return firstChange(guess, guess + 60, [&](double time) { return text(time) != shown; });
}

int WallClock::localOffset(double unixTime) {
    const std::time_t time = static_cast<std::time_t>(std::floor(unixTime));
    std::tm local{};
    tzset();  // a TZ set since the last call counts
    if (!localtime_r(&time, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}
