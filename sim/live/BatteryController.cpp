/*
 * Plays a battery model against the device clock, or holds a fixed battery, and tells event
 * listeners and hosts when it is written. The constructor, change() and the watched model file
 * choose what is played. From then on the runner thread in watch() waits for the next change and
 * writes it, while advanceClock() and sleepFor() write for jumps of the clock. stepping_ lets one
 * of these act at a time, keeping_ ties kept_ to the file, and mutex_ guards the fields briefly;
 * where they nest, they are taken in that order.
 */
#include "BatteryController.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "BatteryModelFile.h"
#include "LiveFailure.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

void append(std::vector<HostMessages::Reply>& replies, std::vector<HostMessages::Reply> more) {
    for (auto& reply : more) replies.push_back(std::move(reply));
}

// No model becomes a JSON null, so two forms compare with == and "none" equals "none".
nlohmann::json keptForm(const std::optional<BatteryModel>& model) {
    return model ? nlohmann::json(model->toJson()) : nlohmann::json();
}

}  // namespace

BatteryController::BatteryController(Device& device, DeviceClock& clock, HostRegistry& hosts, DeviceEvents& events,
                                     Followed followed)
    : device_(device), clock_(clock), hosts_(hosts), events_(events), followed_(std::move(followed)) {
    // The model the device keeps starts at device time 0, as the clock does.
    std::optional<BatteryModel> kept;
    try {
        kept = BatteryModelFile::read(device_);
    } catch (const DeviceError& e) {
        events_.log("quorvel-sim", getpid(), std::string("the battery model does not run: ") + e.what());
    }
    kept_ = keptForm(kept);
    {
        std::lock_guard step(stepping_);
        // A battery that stays as it is was set before; only a model writes now.
        if (kept) follow(clock_.now(), std::move(kept));
        else followed_(clock_.now(), std::nullopt);
    }
    // Runner and watcher come last, once kept_, model_ and the first write are in place for them
    // to use.
    runner_ = std::thread([this] { watch(); });
    watcher_ = std::make_unique<FileWatcher>(BatteryModelFile::path(device_), [this] { keptChanged(); });
}

BatteryController::~BatteryController() { stop(); }

void BatteryController::stop() {
    watcher_.reset();
    {
        // stopping_ is set under the mutex that watch() holds between testing it and waiting, so
        // the wake-up below cannot fall in between. A second call, as from the destructor after
        // stop(), ends here.
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    changed_.notify_all();
    if (runner_.joinable()) runner_.join();
    try {
        const auto now = model();
        // Saved only after the runner has been joined, so it no longer writes while the model is
        // carried on to the present time.
        keep(now ? std::optional<BatteryModel>(now->continuedAt(clock_.now())) : std::nullopt);
    } catch (const std::exception& e) {
        events_.log("quorvel-sim", getpid(), std::string("cannot keep the battery model: ") + e.what());
    }
}

void BatteryController::change(const BatteryChange& change) {
    std::lock_guard step(stepping_);
    const double now = clock_.now();
    try {
        if (change.kind == BatteryChange::Kind::model) {
            const BatteryModel model = change.startingAt(now, device_.battery());
            keep(model.continuedAt(now));
            follow(now, model);
            return;
        }
        // Read before anything is changed: a status alone is set again with this charge, so 40 of
        // 100 stays 40 of 100. The refusal below comes before keep(), which leaves the kept model
        // in place.
        const Device::Battery before = device_.battery();
        if (change.kind == BatteryChange::Kind::status && before.source != Device::Battery::Source::simulated)
            throw LiveFailure(LiveFailure::Kind::batteryNotSimulated,
                              "only a simulated battery takes a charging state; set its charge first");
        keep(std::nullopt);
        switch (change.kind) {
        case BatteryChange::Kind::charge: device_.setBattery(change.current, change.maximum, change.status); break;
        case BatteryChange::Kind::status: device_.setBattery(before.current, before.maximum, change.status); break;
        case BatteryChange::Kind::none: device_.removePowerSources(); break;
        case BatteryChange::Kind::host: device_.useHostPowerSupply(); break;
        case BatteryChange::Kind::model: break;
        }
        // Drops the model, so that the runner does not write over the battery just set.
        follow(now, std::nullopt);
    } catch (const LiveFailure&) {
        // Passed on as it is, so that its own kind survives instead of becoming batteryRefused.
        throw;
    } catch (const std::runtime_error& e) {  // the model's, its recording's and the device folder's errors
        throw LiveFailure(LiveFailure::Kind::batteryRefused, e.what());
    }
}

// The caller holds stepping_. A model has its reading for `time` written at once; a fixed battery
// is already on the device and is only announced. The runner is then woken, since the change it
// was waiting for belonged to the old model.
void BatteryController::follow(double time, std::optional<BatteryModel> model) {
    const bool fixed = !model;
    {
        std::lock_guard lock(mutex_);
        model_ = std::move(model);
    }
    if (fixed) {
        {
            std::lock_guard lock(mutex_);
            written_ = time;
        }
        tell(device_.battery());
    } else {
        writeAt(time);
    }
    changed_.notify_all();
    followed_(time, this->model());
}

std::optional<BatteryModel> BatteryController::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

// kept_ is set before the file is touched, and keeping_ covers both. When the watcher reports this
// write, keptChanged() finds the form it already knows and does nothing.
void BatteryController::keep(const std::optional<BatteryModel>& model) {
    std::lock_guard keeping(keeping_);
    {
        std::lock_guard lock(mutex_);
        kept_ = keptForm(model);
    }
    if (model) BatteryModelFile::write(device_, *model);
    else BatteryModelFile::remove(device_);
}

void BatteryController::keptChanged() {
    std::optional<BatteryModel> kept;
    {
        // This block must end before stepping_ is taken: change() holds stepping_ when it asks for
        // keeping_, and the opposite order could deadlock. An unreadable file leaves the current
        // model playing.
        std::lock_guard keeping(keeping_);
        try {
            kept = BatteryModelFile::read(device_);
        } catch (const DeviceError& e) {
            events_.log("quorvel-sim", getpid(), std::string("the battery model does not run: ") + e.what());
            return;
        }
        std::lock_guard lock(mutex_);
        const nlohmann::json form = keptForm(kept);
        if (form == kept_ || stopping_) return;
        kept_ = form;
    }
    // Set while the device runs: played from now, from where it starts.
    std::lock_guard step(stepping_);
    const double now = clock_.now();
    try {
        follow(now, kept ? std::optional<BatteryModel>(kept->continuedAt(kept->start().time, now)) : std::nullopt);
    } catch (const std::exception& e) {
        events_.log("quorvel-sim", getpid(), std::string("cannot follow the battery model: ") + e.what());
    }
}

// The runner's wait was worked out from the clock as it was; waking makes it work the wait out
// again.
void BatteryController::clockChanged() { changed_.notify_all(); }

// Moves the clock in stages, so that hosts meet each battery change at its own time. From 100 by
// 60 with a change at 130, the hosts go to just below 130, the battery is written for 130, and the
// hosts go on to 160. A next change at 170 lies past the target and ends the loop.
std::vector<HostMessages::Reply> BatteryController::advanceClock(double seconds) {
    std::lock_guard step(stepping_);
    std::vector<HostMessages::Reply> replies;
    const double target = clock_.now() + seconds;
    for (;;) {
        double next = infinity;
        {
            std::lock_guard lock(mutex_);
            if (model_) next = model_->nextChange(written_, model_->changeStep());
        }
        if (!(next <= target)) break;
        // The timers due before the change read the files as they are.
        const double before = std::nextafter(next, -infinity);
        // The clock is read afresh at each stage because a running one moves on by itself; a stage
        // already passed is skipped.
        if (const double now = clock_.now(); before > now) append(replies, hosts_.advanceClock(before - now));
        writeAt(std::max(next, clock_.now()));
    }
    if (const double now = clock_.now(); target > now) append(replies, hosts_.advanceClock(target - now));
    changed_.notify_all();
    return replies;
}

std::vector<HostMessages::Reply> BatteryController::sleepFor(double seconds) {
    std::lock_guard step(stepping_);
    // One write for the waking time, however many changes lie before it, and made ahead of the
    // sleep so that timers fired on waking find the new battery.
    writeAt(clock_.now() + seconds);
    auto replies = hosts_.sleepFor(seconds);
    changed_.notify_all();
    return replies;
}

void BatteryController::writeAt(double time) {
    BatteryModel::Reading reading;
    {
        std::lock_guard lock(mutex_);
        // Noted before the write is tried, so a failed write is not tried again for the same
        // change; the next one is sought from here. mutex_ is released before the device and the
        // hosts are called, which keeps model() from waiting on them.
        written_ = time;
        if (!model_) return;
        reading = model_->at(time);
    }
    device_.updateBattery(reading.current, reading.maximum, reading.status);
    tell({Device::Battery::Source::simulated, reading.current, reading.maximum, reading.status});
}

void BatteryController::tell(const Device::Battery& battery) {
    events_.post(BatteryEvent{battery});
    hosts_.requestAll(HostMessages::PowerSourcesChanged{}, HostRegistry::replyTimeout);
}

// Works out the wait anew on every pass, so an early or spurious wake-up only leads to another
// wait. Without a model, or when the clock gives no finite wait, it waits until notified.
void BatteryController::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const double next = model_ ? model_->nextChange(written_, model_->changeStep()) : infinity;
        const double wait = std::isfinite(next) ? clock_.realSecondsUntil(next) : infinity;
        if (std::isinf(wait)) {
            changed_.wait(lock);
        } else if (wait > 0) {
            changed_.wait_for(lock, std::chrono::duration<double>(wait));
        } else {
            // stepping_ comes before mutex_, and writeAt() locks mutex_ itself, so it is let go
            // here. The clock is read once stepping_ is held, since an advance may have moved it
            // meanwhile.
            lock.unlock();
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
