#include "DayRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

void DayRecord::recordBattery(const BatteryModel& model, double from, double to) {
    for (double time = from; time < to;) {
        const BatteryModel::Segment segment = model.segmentAt(time);
        // A segment too short to tell from its start in doubles still moves on.
        const double end = std::min(std::max(segment.end, std::nextafter(time, to)), to);
        addCharge(time, segment.percent);
        addCharge(end, segment.percent + segment.slope * (end - time));
        if (segment.status == BatteryStatus::charging) addCharging(time, end);
        time = end;
    }
}

void DayRecord::addCharge(double time, double percent) {
    // One model's last point and the next one's first differ only in rounding.
    if (!charge.empty() && charge.back().time == time && std::abs(charge.back().percent - percent) < 1e-9) return;
    charge.push_back({time, percent});
}

void DayRecord::addCharging(double from, double to) {
    if (to <= from) return;
    if (!charging.empty() && charging.back().end >= from) {
        charging.back().end = std::max(charging.back().end, to);
        return;
    }
    charging.push_back({from, to});
}

DayRecord::BarLife& DayRecord::bar(const std::string& process) {
    const auto found =
        std::find_if(bars.begin(), bars.end(), [&](const BarLife& life) { return life.process == process; });
    if (found != bars.end()) return *found;
    bars.push_back({process, {}, {}});
    return bars.back();
}
