/*
 * Keeps three lists of recent device history behind one mutex (battery stretches, bar lives and
 * locks) and cuts a DayRecord from them on request. A stretch or life that still runs has an
 * infinite end; the next battery model, a new bar of the same process or barGone closes it.
 * Reports and samples find their life by process and pid, so a bar has to be reported before its
 * samples count. record() clips what it copies to the span asked for and leaves the lists as they
 * are.
 */
#include "DayRecorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// As an end, it keeps a running stretch or life out of reach of forget(), and std::min with `now`
// cuts it to the present in record().
constexpr double infinity = std::numeric_limits<double>::infinity();

// Drops the entries of a list in time order that lie before `begin`, but
// `keep` of them: the last ones before it, whose level still shows then.
template <class Entry>
void dropBefore(std::vector<Entry>& entries, double begin, std::ptrdiff_t keep) {
    // With times 10, 20 and 30, begin 25 and keep 1, `first` is at index 2, so one entry goes and
    // 20 and 30 stay; keep 0 would leave only 30.
    auto first = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.time >= begin; });
    if (first - entries.begin() > keep) entries.erase(entries.begin(), first - keep);
}

}  // namespace

void DayRecorder::batteryFrom(double time, std::optional<BatteryModel> model) {
    std::lock_guard lock(mutex_);
    // Closes the running stretch where the next begins. Without a model nothing follows it, which
    // leaves a gap in the charge.
    if (!battery_.empty() && std::isinf(battery_.back().end)) battery_.back().end = time;
    if (model) battery_.push_back({time, infinity, std::move(model)});
    forget(time);
}

// Expects mutex_ to be held. The pointer lasts only until lives_ next grows or is pruned.
DayRecorder::Life* DayRecorder::current(const std::string& process, pid_t pid) {
    auto life = std::find_if(lives_.begin(), lives_.end(), [&](const Life& known) {
        return known.process == process && known.pid == pid && std::isinf(known.end);
    });
    return life == lives_.end() ? nullptr : &*life;
}

bool DayRecorder::barReported(const std::string& process, pid_t pid, double time, double reading,
                              std::uint64_t drawCount, double width) {
    std::lock_guard lock(mutex_);
    Life* life = current(process, pid);
    if (!life) {
        // A new bar: in a new process, or back in one that had none for a while.
        for (Life& known : lives_)
            if (known.process == process && std::isinf(known.end)) known.end = time;
        lives_.push_back({process, pid, time, infinity, drawCount, {}, {}});
        if (drawCount > 0) lives_.back().repaints.push_back({time, reading, reading * width});
        forget(time);
        return true;
    }
    // Compares for any difference, so several draws between two reports make one repaint.
    if (drawCount == life->drawCount) return false;
    life->drawCount = drawCount;
    life->repaints.push_back({time, reading, reading * width});
    return true;
}

void DayRecorder::barSampled(const std::string& process, pid_t pid, double time, double reading) {
    std::lock_guard lock(mutex_);
    if (Life* life = current(process, pid)) life->samples.push_back({time, reading});
}

void DayRecorder::barGone(const std::string& process, double time) {
    std::lock_guard lock(mutex_);
    for (Life& life : lives_)
        if (life.process == process && std::isinf(life.end)) life.end = time;
}

void DayRecorder::locked(double from, double until) {
    std::lock_guard lock(mutex_);
    if (until > from) locks_.push_back({from, until});
}

// Called with mutex_ already held; it isn't recursive, so locking here again would be an error.
void DayRecorder::forget(double now) {
    const double begin = now - kept;
    std::erase_if(battery_, [&](const BatteryStretch& stretch) { return stretch.end < begin; });
    std::erase_if(lives_, [&](const Life& life) { return life.end < begin; });
    std::erase_if(locks_, [&](const DayRecord::Span& lock) { return lock.end < begin; });
    for (Life& life : lives_) {
        // The level shown when the kept span begins stays: the last repaint before it.
        dropBefore(life.repaints, begin, 1);
        dropBefore(life.samples, begin, 0);
    }
}

DayRecord DayRecorder::record(double begin, double now) const {
    std::lock_guard lock(mutex_);
    DayRecord record;
    // The latest of three limits wins: at now = 700000 with begin 0, the kept 604800 seconds make
    // the record start at 95200.
    record.begin = std::max({0.0, begin, now - kept});
    record.end = now;
    for (const BatteryStretch& stretch : battery_) {
        const double from = std::max(stretch.begin, record.begin), to = std::min(stretch.end, now);
        // The model can be dereferenced unchecked because batteryFrom stores a stretch only when
        // it has one.
        if (from < to) record.recordBattery(*stretch.model, from, to);
    }
    for (const Life& life : lives_) {
        // Successive lives of one process, whatever their pids, flow into the same BarLife.
        DayRecord::BarLife& bar = record.bar(life.process);
        for (const DayRecord::Repaint& repaint : life.repaints)
            if (repaint.time >= record.begin) bar.repaints.push_back(repaint);
        for (const DayRecord::Sample& sample : life.samples)
            if (sample.time >= record.begin && sample.time <= now) bar.samples.push_back(sample);
    }
    for (const DayRecord::Span& lock : locks_)
        if (lock.end > record.begin && lock.begin < now)
            record.locked.push_back({std::max(lock.begin, record.begin), std::min(lock.end, now)});
    return record;
}
