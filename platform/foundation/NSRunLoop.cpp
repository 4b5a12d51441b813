#include "foundation/NSRunLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>

NSRunLoop::NSRunLoop() : start_(std::chrono::steady_clock::now()) {}

NSRunLoop& NSRunLoop::mainRunLoop() {
    static NSRunLoop loop;
    return loop;
}

void NSRunLoop::addTimer(std::shared_ptr<NSTimer> timer) {
    timer->setFireDate(now() + timer->timeInterval());
    timers_.push_back(std::move(timer));
}

double NSRunLoop::now() const {
    if (virtual_) return offset_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() * rate_ + offset_;
}

void NSRunLoop::useRealClock(std::chrono::steady_clock::time_point start, double rate) {
    start_ = start;
    rate_ = rate > 0 ? rate : 1;
    virtual_ = false;
    offset_ = 0;
}

void NSRunLoop::useVirtualClock(double seconds) {
    virtual_ = true;
    offset_ = seconds;
}

std::shared_ptr<NSTimer> NSRunLoop::nextTimerDueBy(double date) {
    std::erase_if(timers_, [](const auto& timer) { return !timer->isValid(); });
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const auto& a, const auto& b) { return a->fireDate() < b->fireDate(); });
    if (next == timers_.end() || (*next)->fireDate() > date) return nullptr;
    return *next;
}

double NSRunLoop::nextFireDate() {
    auto next = nextTimerDueBy(std::numeric_limits<double>::infinity());
    return next ? next->fireDate() : std::numeric_limits<double>::infinity();
}

namespace {

// The first due time of the schedule `due`, `due` + `interval`, … that lies
// after `now`, and after `due` itself. A late timer skips the firings it
// missed, as the platform's does. The division only guesses the count; the
// due times are then checked as the schedule computes them, so a rounding in
// the division can neither give a timer the due time it fires at again nor
// skip the next one.
double nextDueTimeAfter(double due, double interval, double now) {
    double count = std::max(1.0, std::floor((now - due) / interval) + 1);
    while (due + count * interval <= now) ++count;
    while (count > 1 && due + (count - 1) * interval > now) --count;
    return due + count * interval;
}

}  // namespace

void NSRunLoop::fire(NSTimer& timer) {
    if (timer.repeats()) timer.setFireDate(nextDueTimeAfter(timer.fireDate(), timer.timeInterval(), now()));
    timer.fire();
    // Copy: an observer may add another.
    const auto observers = timerObservers_;
    for (const auto& observer : observers) observer(timer);
}

void NSRunLoop::fireDueTimers() {
    const double date = now();
    while (auto timer = nextTimerDueBy(date)) fire(*timer);
}

void NSRunLoop::advanceClock(double seconds) {
    // An endless move would fire a repeating timer for ever.
    if (!std::isfinite(seconds) || seconds < 0) return;
    const double end = now() + seconds;
    const double offset = offset_ + seconds;
    while (auto timer = nextTimerDueBy(end)) {
        // Stand the clock at the fire date, so the timer's action and its next
        // fire date see the time it was due.
        if (const double due = timer->fireDate(); due > now()) offset_ += due - now();
        fire(*timer);
    }
    offset_ = offset;
}

void NSRunLoop::sleepFor(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return;
    offset_ += seconds;
    fireDueTimers();
}

void NSRunLoop::runForSeconds(double seconds) {
    if (virtual_) {
        advanceClock(seconds);
        return;
    }
    const double deadline = now() + seconds;
    for (;;) {
        fireDueTimers();
        if (now() >= deadline) return;
        waitAndServe(std::min(deadline, nextFireDate()));
    }
}

void NSRunLoop::run() {
    stopped_ = false;
    running_ = true;
    while (!stopped_) {
        fireDueTimers();
        if (stopped_) break;
        // Copy: an observer may add another.
        const auto observers = observers_;
        for (const auto& observer : observers) observer();
        // Run even when stopping: what a turn left to its end is not lost.
        const bool endedTurn = !endOfTurn_.empty();
        while (!endOfTurn_.empty()) {
            Handler block = std::move(endOfTurn_.front());
            endOfTurn_.pop_front();
            block();
        }
        if (stopped_) break;
        if (!endedTurn) waitAndServe(nextFireDate());
    }
    running_ = false;
}

void NSRunLoop::stop() { stopped_ = true; }

void NSRunLoop::addInputSource(int fd, Handler handler) {
    removeInputSource(fd);
    sources_.push_back({fd, std::move(handler)});
}

void NSRunLoop::removeInputSource(int fd) {
    std::erase_if(sources_, [fd](const InputSource& source) { return source.fd == fd; });
}

void NSRunLoop::addObserver(Handler beforeWaiting) { observers_.push_back(std::move(beforeWaiting)); }

void NSRunLoop::addTimerObserver(TimerObserver fired) { timerObservers_.push_back(std::move(fired)); }

void NSRunLoop::performAtEndOfTurn(Handler block) {
    if (running_) endOfTurn_.push_back(std::move(block));
    else block();
}

void NSRunLoop::waitAndServe(double deadline) {
    int timeout = -1;
    if (!virtual_ && std::isfinite(deadline)) {
        // Rounded up, so the loop wakes when the timer is due, not just before.
        const double milliseconds = std::ceil((deadline - now()) / rate_ * 1000);
        timeout = static_cast<int>(std::clamp(milliseconds, 0.0, double(INT_MAX)));
    }
    std::vector<pollfd> descriptors;
    for (const auto& source : sources_) descriptors.push_back({source.fd, POLLIN, 0});
    if (poll(descriptors.data(), descriptors.size(), timeout) <= 0) return;  // timed out, or a signal came
    // Copy: a handler may add or remove sources.
    const auto sources = sources_;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        if (!descriptors[i].revents) continue;
        const bool stillThere = std::any_of(sources_.begin(), sources_.end(),
                                            [&](const InputSource& source) { return source.fd == descriptors[i].fd; });
        if (stillThere) sources[i].handler();
    }
}

std::size_t NSRunLoop::timerCount() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const auto& timer) { return timer->isValid(); });
}

void NSRunLoop::reset() {
    for (auto& timer : timers_) timer->invalidate();
    timers_.clear();
    sources_.clear();
    observers_.clear();
    timerObservers_.clear();
    endOfTurn_.clear();
    stopped_ = false;
    useRealClock(std::chrono::steady_clock::now());
}
