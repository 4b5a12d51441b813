/*
 * Keeps the battery files in step with a model, from a background thread and from calls that move
 * the clock. Each write goes through writeAt, which records the time written for; the next change
 * is worked out from that time. stepping_ is taken before mutex_, and mutex_ is released before
 * files are written or hosts called.
 */
#include "BatteryRunner.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

void append(std::vector<HostMessages::Reply>& replies, std::vector<HostMessages::Reply> more) {
    for (auto& reply : more) replies.push_back(std::move(reply));
}

}  // namespace

// The thread is the last member declared, so the mutexes, condition and model it uses exist before
// it starts.
BatteryRunner::BatteryRunner(Device& device, DeviceClock& clock, HostRegistry& hosts, DeviceEvents& events)
    : device_(device), clock_(clock), hosts_(hosts), events_(events), watcher_([this] { watch(); }) {}

BatteryRunner::~BatteryRunner() { stop(); }

void BatteryRunner::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joining waits out a write in progress. The joinable test lets the destructor call this again
    // after an explicit stop.
    if (watcher_.joinable()) watcher_.join();
}

void BatteryRunner::run(std::optional<BatteryModel> model) {
    std::lock_guard step(stepping_);
    {
        std::lock_guard lock(mutex_);
        model_ = std::move(model);
    }
    writeAt(clock_.now());
    changed_.notify_all();
}

std::optional<BatteryModel> BatteryRunner::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

void BatteryRunner::clockChanged() { changed_.notify_all(); }

std::vector<HostMessages::Reply> BatteryRunner::advanceClock(double seconds) {
    std::lock_guard step(stepping_);
    std::vector<HostMessages::Reply> replies;
    // The target is fixed once. From 100 by 60 with changes at 130 and 170, the hosts move to just
    // before 130, the files are written for 130, and the last move goes to 160.
    const double target = clock_.now() + seconds;
    for (;;) {
        double next = infinity;
        {
            std::lock_guard lock(mutex_);
            if (model_) next = model_->nextChange(written_, model_->changeStep());
        }
        // Written as a negation so that a NaN ends the loop too; infinity, for no model, ends it
        // at once.
        if (!(next <= target)) break;
        // The timers due before the change read the files as they are.
        const double before = std::nextafter(next, -infinity);
        if (const double now = clock_.now(); before > now) append(replies, hosts_.advanceClock(before - now));
        // A running clock may have passed the change while the hosts replied; the files are then
        // written for the present time.
        writeAt(std::max(next, clock_.now()));
    }
    if (const double now = clock_.now(); target > now) append(replies, hosts_.advanceClock(target - now));
    changed_.notify_all();
    return replies;
}

std::vector<HostMessages::Reply> BatteryRunner::sleepFor(double seconds) {
    std::lock_guard step(stepping_);
    writeAt(clock_.now() + seconds);
    auto replies = hosts_.sleepFor(seconds);
    changed_.notify_all();
    return replies;
}

void BatteryRunner::writeAt(double time) {
    BatteryModel::Reading reading;
    {
        std::lock_guard lock(mutex_);
        // Set even without a model, and before the write. If the write throws, the thread goes on
        // to the change after this time instead of retrying the same one at once.
        written_ = time;
        if (!model_) return;
        reading = model_->at(time);
    }
    device_.updateBattery(reading.current, reading.maximum, reading.status);
    events_.post("battery", {{"current", reading.current}, {"max", reading.maximum}, {"status", reading.status}});
    hosts_.requestAll(HostMessages::PowerSourcesChanged{}, HostRegistry::replyTimeout);
}

void BatteryRunner::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const double next = model_ ? model_->nextChange(written_, model_->changeStep()) : infinity;
        const double wait = std::isfinite(next) ? clock_.realSecondsUntil(next) : infinity;
        if (std::isinf(wait)) {
            changed_.wait(lock);
        } else if (wait > 0) {
            changed_.wait_for(lock, std::chrono::duration<double>(wait));
        } else {
            // Keeping mutex_ while taking stepping_ would reverse the order the other methods use,
            // and could deadlock with them. Early wakes from the waits above are harmless, as the
            // loop works the wait out afresh.
            lock.unlock();
            // An exception leaving the thread function would end the whole process, so a failed
            // write is logged and the thread goes on.
            try {
                std::lock_guard step(stepping_);
                writeAt(clock_.now());
            } catch (const std::exception& e) {
                events_.log("quorvel-sim", getpid(), std::string("cannot write the battery: ") + e.what());
            }
            lock.lock();
        }
    }
}
