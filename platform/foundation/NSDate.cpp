/*
 * Derives the current date from one file-wide epoch plus the main run loop's clock, so moving that
 * clock moves the date. The two minute helpers use only their arguments. They round alike, so a
 * wait from secondsToNextMinute ends at the minute after the one timeText shows.
 */
#include "foundation/NSDate.h"

#include <cmath>
#include <optional>

#include "foundation/NSRunLoop.h"

namespace {

struct Epoch {
    double unixTimeAtZero = 0;
    int secondsFromGMT = 0;
};
std::optional<Epoch> epoch;

// A minute that a rounding leaves a hair short of its end counts as ended.
constexpr double minuteSlack = 1e-6;

}  // namespace

bool NSDate::hasDate() { return epoch.has_value(); }

double NSDate::timeIntervalSince1970() {
    return (epoch ? epoch->unixTimeAtZero : 0) + NSRunLoop::mainRunLoop().now();
}

int NSDate::secondsFromGMT() { return epoch ? epoch->secondsFromGMT : 0; }

void NSDate::setEpoch(double unixTimeAtZero, int secondsFromGMT) { epoch = Epoch{unixTimeAtZero, secondsFromGMT}; }

void NSDate::reset() { epoch.reset(); }

std::string NSDate::timeText(double unixTime, int secondsFromGMT) {
    const double local = unixTime + secondsFromGMT;
    // The slack is in seconds: local 59.9999995 already counts as minute 1.
    const long long minute = static_cast<long long>(std::floor(local / 60 + minuteSlack / 60));
    // In C++ % keeps the sign, so minute -1 gives -1, then 1439, shown as 23:59.
    const long long ofDay = ((minute % 1440) + 1440) % 1440;
    const long long minutes = ofDay % 60;
    return std::to_string(ofDay / 60) + (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
}

double NSDate::secondsToNextMinute(double unixTime, int secondsFromGMT) {
    const double local = unixTime + secondsFromGMT;
    const double next = (std::floor(local / 60 + minuteSlack / 60) + 1) * 60;
    return next - local;
}
