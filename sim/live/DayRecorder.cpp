/*
 * Collects battery stretches, bar lives and locks as they are reported, and cuts a record of a
 * chosen span out of them on request. An infinite end marks a stretch or life still going on; the
 * next report that replaces it fills in the end. Bar samples are never stored: they are worked out
 * from a life's begin and the locks each time they are needed.
 */
#include "DayRecorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

void DayRecorder::batteryFrom(double time, std::optional<BatteryModel> model) {
    std::lock_guard lock(mutex_);
    // Only the last stretch can still be open. With no model it is closed and nothing added, so
    // each stored stretch has a model, which record() relies on when it dereferences it.
    if (!battery_.empty() && std::isinf(battery_.back().end)) battery_.back().end = time;
    if (model) battery_.push_back({time, infinity, std::move(model)});
    forget(time);
}

bool DayRecorder::barReported(const std::string& process, pid_t pid, double time, double reading,
                              std::uint64_t drawCount, double width) {
    std::lock_guard lock(mutex_);
    auto life = std::find_if(lives_.begin(), lives_.end(), [&](const Life& known) {
        return known.process == process && known.pid == pid && std::isinf(known.end);
    });
    if (life == lives_.end()) {
        // A new bar: in a new process, or back in one that had none for a while.
        for (Life& known : lives_)
            if (known.process == process && std::isinf(known.end)) known.end = time;
        lives_.push_back({process, pid, time, infinity, reading, drawCount, {}});
        if (drawCount > 0) lives_.back().repaints.push_back({time, reading, reading * width});
        forget(time);
        return true;
    }
    // The draw count alone decides: a report with the same count is dropped even if its reading
    // differs.
    if (drawCount == life->drawCount) return false;
    life->drawCount = drawCount;
    // For a bar made at 1000, a report at 1650 is placed at 1600, and one at 1200 at 1000 itself.
    life->repaints.push_back({sampleAtOrBefore(life->begin, time), reading, reading * width});
    return true;
}

// The life is closed, not removed, so the chart can still show it. A later report from the process
// starts a new life with its own sampling grid.
void DayRecorder::barGone(const std::string& process, double time) {
    std::lock_guard lock(mutex_);
    for (Life& life : lives_)
        if (life.process == process && std::isinf(life.end)) life.end = time;
}

void DayRecorder::locked(double from, double until) {
    std::lock_guard lock(mutex_);
    if (until > from) locks_.push_back({from, until});
}

// With begin 0, end 1300 and a lock from 500 to 1000, the result is 300, 1000, 1200: the samples
// due at 600 and 900 become the one at the wake. Both the due times and the locks ascend, so a
// single pass over the locks is enough. The caller holds mutex_.
std::vector<double> DayRecorder::sampleTimes(double begin, double end) const {
    // A report at a sample's own time, give or take the rounding of device seconds, is that sample's.
    end += 1e-6;
    std::vector<double> times;
    auto lock = locks_.begin();
    for (double count = 1; begin + count * samplingInterval <= end;) {
        // Multiplied out from begin rather than added up, so rounding does not build up over a
        // long life.
        const double due = begin + count * samplingInterval;
        while (lock != locks_.end() && lock->end < due) ++lock;
        if (lock == locks_.end() || !(lock->begin < due)) {
            times.push_back(due);
            ++count;
            continue;
        }
        // Held back by the lock: one sample as the device woke (none yet while
        // it sleeps), then the next due time after it.
        if (lock->end > end) break;
        times.push_back(lock->end);
        while (begin + count * samplingInterval <= lock->end) ++count;
    }
    return times;
}

double DayRecorder::sampleAtOrBefore(double begin, double time) const {
    const std::vector<double> times = sampleTimes(begin, time);
    return times.empty() ? begin : times.back();
}

// Runs with mutex_ held, when a battery report comes in or a life starts. Entries still open have
// an infinite end and are never dropped.
void DayRecorder::forget(double now) {
    const double begin = now - kept;
    std::erase_if(battery_, [&](const BatteryStretch& stretch) { return stretch.end < begin; });
    std::erase_if(lives_, [&](const Life& life) { return life.end < begin; });
    std::erase_if(locks_, [&](const DayRecord::Span& lock) { return lock.end < begin; });
    for (Life& life : lives_) {
        // The level shown when the kept span begins stays: the last repaint before it.
        auto first = std::find_if(life.repaints.begin(), life.repaints.end(),
                                  [&](const DayRecord::Repaint& repaint) { return repaint.time >= begin; });
        // If repaints at 10, 20 and 30 meet a span beginning at 25, the one at 10 goes and the one
        // at 20 stays.
        if (first - life.repaints.begin() > 1) life.repaints.erase(life.repaints.begin(), first - 1);
    }
}

DayRecord DayRecorder::record(double begin, double now) const {
    std::lock_guard lock(mutex_);
    DayRecord record;
    record.clock = clock_;
    record.begin = std::max({0.0, begin, now - kept});
    record.end = now;
    for (const BatteryStretch& stretch : battery_) {
        // Taking the smaller end also turns the infinite end of a running stretch into `now`.
        const double from = std::max(stretch.begin, record.begin), to = std::min(stretch.end, now);
        if (from < to) record.recordBattery(*stretch.model, from, to);
    }
    for (const Life& life : lives_) {
        DayRecord::BarLife& bar = record.bar(life.process);
        for (const DayRecord::Repaint& repaint : life.repaints)
            if (repaint.time >= record.begin) bar.repaints.push_back(repaint);
        // The samples after the bar was made, each reading what the bar showed by then.
        std::size_t shown = 0;
        double reading = life.firstReading;
        // Starts at the life's begin, not the record's, so that the grid and the reading carried
        // into the span are right; earlier samples are left out afterwards. A repaint at exactly a
        // sample's time already counts for that sample.
        for (double time : sampleTimes(life.begin, std::min(life.end, now))) {
            while (shown < life.repaints.size() && life.repaints[shown].time <= time)
                reading = life.repaints[shown++].reading;
            if (time >= record.begin) bar.samples.push_back({time, reading});
        }
    }
    for (const DayRecord::Span& lock : locks_)
        if (lock.end > record.begin && lock.begin < now)
            record.locked.push_back({std::max(lock.begin, record.begin), std::min(lock.end, now)});
    return record;
}
