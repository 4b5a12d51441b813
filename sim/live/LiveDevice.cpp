/*
 * Puts the live device together from its parts and turns each request into calls on them. Requests
 * that change the clock check their range first, let the battery controller or the host registry
 * make the change, post the events, and only then throw what the hosts refused, so a failure there
 * does not mean that nothing changed. Battery changes come back through recordBattery(), which
 * brings the time of day and the day's record into line. Hosts' wishes to open an application
 * arrive at open() from the lifecycle's work queue, so it may run beside a caller's own requests.
 */
#include "LiveDevice.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "BatteryController.h"
#include "DayChart.h"
#include "HostLifecycle.h"
#include "HostRegistry.h"
#include "InstallLayout.h"
#include "ProcessSupervisor.h"
#include "ScreenServer.h"

namespace fs = std::filesystem;

namespace {

// The device's time of day: a replay's own, so that the status bars, the
// clock and the day's chart show the hours the recording was made in, else
// this machine's, from now.
WallClock wallClockFor(const std::optional<BatteryModel>& battery) {
    WallClock clock;
    // The epoch is the time of day at 0 on the device clock. With from() at 5000 and start().time
    // at 200 it becomes 4800, so that device time 200 falls on 5000.
    if (battery && battery->kind() == BatteryModel::Kind::replay) clock.epoch = battery->from() - battery->start().time;
    else clock.epoch = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Worked out for the epoch itself, as a recording may come from a time of year with another
    // offset than today's.
    clock.utcOffset = WallClock::localOffset(clock.epoch);
    return clock;
}

// The hosts' refusals of a request, joined; empty when every host did as asked.
std::string failuresOf(const std::vector<HostMessages::Reply>& replies) {
    std::string failures;
    for (const auto& reply : replies)
        if (!reply.error.empty()) failures += (failures.empty() ? "" : "; ") + reply.error;
    return failures;
}

}  // namespace

LiveDevice::LiveDevice(const fs::path& folder, DeviceModel model, double clockRate, const fs::path& programFolder,
                       std::FILE* logEcho, std::optional<WallClock> wallClock)
    : device_(Device::open(folder)),
      model_(std::move(model)),
      recordings_(InstallLayout::recordingsFolder()),
      clock_(clockRate) {
    events_.echoLogTo(logEcho);
    settings_ = std::make_unique<SettingsReporter>(device_.root(), events_);
    // Each part holds references to those made before it, so the order matters: the registry, then
    // the screen server, then the lifecycle that observes both hosts and supervisor. The
    // lifecycle's callback uses supervisor_, which is made last, but no host can ask before the
    // supervisor has started one.
    hosts_ = std::make_unique<HostRegistry>(model_, clock_);
    screen_ = std::make_unique<ScreenServer>(model_, *hosts_, events_);
    lifecycle_ = std::make_unique<HostLifecycle>(*hosts_, *screen_, bars_, day_, clock_, events_,
                                                 [this](const std::string& application) { open(application); });
    // The time of day given, else this machine's, until the battery follows a replay.
    clock_.setWallClock(wallClock.value_or(wallClockFor(std::nullopt)));
    // The callback needs the hosts, the events, the clock and the day's record, which all exist by
    // now.
    battery_ = std::make_unique<BatteryController>(
        device_, clock_, *hosts_, events_,
        [this](double time, const std::optional<BatteryModel>& model) { recordBattery(time, model); });
    lock_ = std::make_unique<DeviceLock>(clock_, *screen_, *battery_, day_, events_);
    std::vector<ProcessSupervisor::Program> programs;
    for (const std::string program : Device::hostPrograms)
        programs.push_back({program, programFolder / program, program == Device::homeScreen, {}});
    supervisor_ = std::make_unique<ProcessSupervisor>(std::move(programs), device_.processEnvironment(), lifecycle_.get());
    try {
        // Only the home screen starts here; the other programs are merely listed until open() asks
        // for them. If this throws, ~LiveDevice() does not run, and the parts are ended by their
        // own destructors alone.
        supervisor_->start(Device::homeScreen);
    } catch (const ProcessSupervisor::Error& e) {
        throw LiveFailure(LiveFailure::Kind::cannotStart, e.what());
    }
}

LiveDevice::~LiveDevice() { stop(); }

void LiveDevice::stop() {
    // Only the first call goes on, so the destructor does nothing more after an explicit stop().
    if (stopping_.exchange(true)) return;
    battery_->stop();
    // Set before the supervisor ends the processes, or each end would be logged as news. The
    // opening queue stops last, as hosts can ask for applications until they are gone.
    lifecycle_->stopping();
    supervisor_->stop();
    lifecycle_->stop();
}

DeviceState LiveDevice::state() const {
    // The parts are asked in turn with no lock around them all, so a change made meanwhile may
    // show in some fields only.
    return {.screen = screen(),
            .orientation = screen_->heldScreen().orientation,
            .foreground = screen_->foreground(),
            .processes = supervisor_->processes(),
            .clock = clock_.now(),
            .clockRate = clock_.rate(),
            .wallClock = clock_.wallClock(),
            .battery = battery(),
            .batteryModel = batteryModel(),
            .screenSequence = screen_->screenVersion()};
}

DeviceModel LiveDevice::screen() const { return screen_->screen(); }

nlohmann::json LiveDevice::touch(TouchPhase phase, double x, double y) { return screen_->touch(phase, x, y); }

// Starts nothing, unlike open(): the constructor already started the home screen.
void LiveDevice::home() { screen_->bringToFront(Device::homeScreen); }

void LiveDevice::open(const std::string& application) {
    if (std::find(Device::hostPrograms.begin(), Device::hostPrograms.end(), application) == Device::hostPrograms.end())
        throw LiveFailure(LiveFailure::Kind::noSuchApplication,
                          "no application \"" + application + "\" on this device");
    try {
        supervisor_->start(application);
    } catch (const ProcessSupervisor::Error& e) {
        // The kind matters to HostLifecycle::hostAskedToOpen(), which leaves cannotStart out of
        // the log because the failed start was already reported.
        throw LiveFailure(LiveFailure::Kind::cannotStart, e.what());
    }
    screen_->bringToFront(application);
}

std::string LiveDevice::foreground() const { return screen_->foreground(); }

double LiveDevice::clock() const { return clock_.now(); }

double LiveDevice::clockRate() const { return clock_.rate(); }

WallClock LiveDevice::wallClock() const { return clock_.wallClock(); }

double LiveDevice::advanceClock(double seconds) {
    // The finite test is there for NaN, which compares false with everything and would pass both
    // range tests.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > longestClockMove)
        throw LiveFailure(LiveFailure::Kind::clockMoveOutOfRange,
                          "the clock moves forward by more than 0 and at most " +
                              std::to_string(int(longestClockMove)) + " seconds at a time");
    std::string failures;
    try {
        // The battery controller moves the clock, not the registry directly. A DeviceError becomes
        // text like a host's refusal, so that the events below are still posted.
        failures = failuresOf(battery_->advanceClock(seconds));
    } catch (const DeviceError& e) {
        failures = e.what();
    }
    events_.post(ClockEvent{.clock = clock_.now()});
    postDay();
    if (!failures.empty()) throw LiveFailure(LiveFailure::Kind::hostNotAnswering, "the clock moved, but " + failures);
    return clock_.now();
}

DeviceLock::Span LiveDevice::lock(double seconds) { return lock_->lock(seconds); }
void LiveDevice::setClockRate(double rate) {
    // A rate of 0 is allowed, unlike a move of 0 seconds: it makes the clock manual.
    if (!std::isfinite(rate) || rate < 0 || rate > DeviceClock::fastestRate)
        throw LiveFailure(LiveFailure::Kind::clockMoveOutOfRange,
                          "the clock runs at 0 (manual) up to " + std::to_string(int(DeviceClock::fastestRate)) +
                              " device seconds a second");
    const std::string failures = failuresOf(hosts_->setClockRate(rate));
    // Told after the registry has set the rate, so that the controller finds the clock already
    // running at it.
    battery_->clockChanged();
    events_.post(ClockEvent{.clock = clock_.now(), .rate = rate});
    postDay();
    if (!failures.empty())
        throw LiveFailure(LiveFailure::Kind::hostNotAnswering, "the clock's rate changed, but " + failures);
}

void LiveDevice::changeBattery(const BatteryChange& change) {
    BatteryChange resolved = change;
    if (change.kind == BatteryChange::Kind::model && change.model == BatteryModel::Kind::replay) {
        // The caller gives a recording's name, which is looked up among those offered and replaced
        // by its path in the copy. Other changes pass through as they came.
        const fs::path* file = recordings_.fileNamed(change.recording);
        if (!file)
            throw LiveFailure(LiveFailure::Kind::batteryRefused,
                              "no recording named \"" + change.recording + "\" is offered");
        resolved.recording = file->string();
    }
    battery_->change(resolved);
}

Device::Battery LiveDevice::battery() const { return battery_->battery(); }

std::optional<BatteryModel> LiveDevice::batteryModel() const { return battery_->model(); }

void LiveDevice::recordBattery(double time, std::optional<BatteryModel> model) {
    // Posted before `model` may be filled in below, so a fixed charge is announced with no model
    // though the day's record gets one.
    events_.post(BatteryModelEvent{model});
    // A replay sets the device's time of day to the recording's: the status
    // bars, the clock and the day's chart keep to its timeline from now on.
    if (model && model->kind() == BatteryModel::Kind::replay) {
        const WallClock timeOfDay = wallClockFor(model);
        // A host's refusal is logged rather than thrown, so that the day's record is still brought
        // up to date below.
        const std::string failures = failuresOf(hosts_->setWallClock(timeOfDay));
        if (!failures.empty()) events_.log("quorvel-sim", getpid(), "the time of day changed, but " + failures);
        events_.post(ClockEvent{clock_.now(), std::nullopt, timeOfDay});
    }
    // A fixed charge is drawn as a battery that holds it.
    if (!model && device_.battery().source == Device::Battery::Source::simulated) {
        try {
            model = BatteryChange{.kind = BatteryChange::Kind::model}.startingAt(time, device_.battery());
        } catch (const std::runtime_error&) {
            // A charge no battery reports (a maximum of 0): nothing to draw.
        }
    }
    // `model` is still empty here when the battery is not simulated, or when no model could be
    // made from its charge.
    day_.batteryFrom(time, std::move(model));
    postDay();
}

// The event carries only the device time; day() builds the record when asked.
void LiveDevice::postDay() { events_.post(DayEvent{clock_.now()}); }

DayRecord LiveDevice::day(double seconds) const {
    const double now = clock_.now();
    // `now` is read once so that the span keeps its length: 3600 seconds at clock 5000 cover 1400
    // to 5000. On a younger device the start is negative.
    DayRecord record = day_.record(now - seconds, now);
    record.clock = clock_.wallClock();
    return record;
}

std::string LiveDevice::dayChartSvg() const { return DayChart::of(day(dayChartSpan)).svg(); }

nlohmann::json LiveDevice::settings() const { return settings_->settings(); }

SettingsReport LiveDevice::settingsReport() const { return settings_->report(); }

nlohmann::json LiveDevice::views(const std::string& process) {
    const auto host = hosts_->find(process);
    if (!host) throw LiveFailure(LiveFailure::Kind::noSuchProcess, "no process named \"" + process + "\" runs");
    // The shared pointer keeps the connection valid if the process ends during the wait; ask()
    // then throws hostNotAnswering.
    return host->ask(HostMessages::Views{}, HostRegistry::replyTimeout);
}

nlohmann::json LiveDevice::playSettingsStep(const std::string& word, const std::vector<std::string>& arguments) {
    // The Settings app must already run, as this does not start it.
    const auto host = hosts_->find(Device::settingsApp);
    if (!host) throw LiveFailure(LiveFailure::Kind::noSuchProcess, "the Settings app does not run");
    return host->ask(HostMessages::PlayStep{0, word, arguments}, HostRegistry::replyTimeout);
}

std::uint64_t LiveDevice::screenSequence() const { return screen_->screenVersion(); }

ScreenUpdate LiveDevice::screenUpdate(std::uint64_t since) const { return screen_->update(since); }

ScreenPicture LiveDevice::screenPicture() const { return screen_->picture(); }

HeldScreen LiveDevice::rotate(std::optional<Orientation> to) { return screen_->turn(to); }
