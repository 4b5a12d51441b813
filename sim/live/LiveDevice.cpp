#include "LiveDevice.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

#include "BatteryHistory.h"
#include "BatteryModelFile.h"
#include "DayChart.h"
#include "InstallLayout.h"

#include "QuorvelSettingsFile.h"
#include "foundation/PropertyListFile.h"

namespace fs = std::filesystem;

namespace {

// The device's time of day: a replay's own, so the status bar shows the hours
// the recording was made in, else this machine's, from now.
WallClock wallClockFor(const std::optional<BatteryModel>& battery) {
    WallClock clock;
    if (battery && battery->kind() == BatteryModel::Kind::replay) clock.epoch = battery->from() - battery->start().time;
    else clock.epoch = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    clock.utcOffset = WallClock::localOffset(clock.epoch);
    return clock;
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) return std::string("was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                    strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// JSON has no infinities or NaN; such reals read as null.
nlohmann::json propertyListJson(PlistNode node) {
    switch (node.type()) {
    case PLIST_BOOLEAN: return node.number()->boolValue();
    case PLIST_UINT: return node.number()->longLongValue();
    case PLIST_REAL: {
        const double value = node.number()->doubleValue();
        return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
    }
    case PLIST_STRING: return *node.string();
    case PLIST_ARRAY: {
        nlohmann::json array = nlohmann::json::array();
        for (const PlistNode& item : node.items()) array.push_back(propertyListJson(item));
        return array;
    }
    case PLIST_DICT: {
        nlohmann::json object = nlohmann::json::object();
        for (const std::string& key : node.allKeys()) object[key] = propertyListJson(node.objectForKey(key));
        return object;
    }
    default: return nullptr;  // data and dates: no settings of ours
    }
}

}  // namespace

LiveDevice::LiveDevice(const fs::path& folder, DeviceModel model, double clockRate, const fs::path& programFolder,
                       std::FILE* logEcho, std::optional<WallClock> wallClock)
    : device_(Device::open(folder)), model_(std::move(model)), clock_(clockRate) {
    events_.echoLogTo(logEcho);
    HostConnection::Delegate& delegate = *this;
    hosts_ = std::make_unique<HostRegistry>(model_, clock_, delegate);
    screen_ = std::make_unique<ScreenServer>(model_, *hosts_, events_);
    settingsWatcher_ = std::make_unique<SettingsWatcher>(
        device_.root() / fs::path(QuorvelSettingsFile::path).relative_path(), [this] { return settingsReport(); }, events_);
    battery_ = std::make_unique<BatteryRunner>(device_, clock_, *hosts_, events_);
    // The model the device keeps starts at device time 0, as the clock does.
    std::optional<BatteryModel> batteryModel;
    try {
        batteryModel = BatteryModelFile::read(device_);
    } catch (const DeviceError& e) {
        events_.log("quorvel-sim", getpid(), std::string("the battery model does not run: ") + e.what());
    }
    if (!wallClock) wallClock = wallClockFor(batteryModel);
    wallClock_ = *wallClock;
    hosts_->setWallClock(*wallClock);
    day_ = std::make_unique<DayRecorder>(*wallClock);
    lock_ = std::make_unique<DeviceLock>(clock_, *screen_, *battery_, *day_, events_);
    battery_->run(batteryModel);
    recordBattery();
    std::vector<ProcessSupervisor::Program> programs;
    for (const std::string program : Device::hostPrograms)
        programs.push_back({program, programFolder / program, program == Device::homeScreen, {}});
    ProcessSupervisor::Observer* observer = this;
    supervisor_ = std::make_unique<ProcessSupervisor>(std::move(programs), device_.processEnvironment(), observer);
    try {
        supervisor_->start(Device::homeScreen);
    } catch (const ProcessSupervisor::Error& e) {
        throw LiveFailure(LiveFailure::Kind::cannotStart, e.what());
    }
}

LiveDevice::~LiveDevice() { stop(); }

void LiveDevice::stop() {
    if (stopping_.exchange(true)) return;
    battery_->stop();
    keepBatteryModel();
    supervisor_->stop();
    opening_.stop();
}

void LiveDevice::keepBatteryModel() {
    try {
        if (auto model = battery_->model()) BatteryModelFile::write(device_, model->continuedAt(clock_.now()));
        else BatteryModelFile::remove(device_);
    } catch (const std::exception& e) {
        events_.log("quorvel-sim", getpid(), std::string("cannot keep the battery model: ") + e.what());
    }
}

ProcessSupervisor::Launch LiveDevice::willStart(const std::string& name) {
    ProcessSupervisor::Launch launch;
    try {
        hosts_->connect(name, launch);
    } catch (const std::exception& e) {
        events_.log("quorvel-sim", getpid(), "cannot connect " + name + ": " + e.what());
    }
    return launch;
}

void LiveDevice::didStart(const std::string& name, pid_t pid, unsigned starts) {
    hosts_->started(name, pid);
    events_.post("process", {{"event", "started"}, {"name", name}, {"pid", pid}, {"starts", starts}});
    // A home screen that starts again comes to the front, as after a respring.
    if (name == Device::homeScreen) {
        try {
            screen_->bringToFront(name);
        } catch (const LiveFailure&) {
            // Its channel could not be made; it has no window to show.
        }
    }
}

void LiveDevice::didNotStart(const std::string& name, const std::string& error) {
    disconnect(name);
    events_.log("quorvel-sim", getpid(), error);
}

void LiveDevice::didEnd(const std::string& name, pid_t pid, int status,
                        std::optional<std::chrono::milliseconds> restartIn) {
    disconnect(name);
    const std::string end = describeEnd(status);
    events_.post("process", {{"event", "ended"}, {"name", name}, {"pid", pid}, {"status", end}});
    // Ending the device ends its processes: that is no news for whoever ended it.
    if (stopping_) return;
    std::string line = name + " (" + std::to_string(pid) + ") " + end;
    if (restartIn && restartIn->count() == 0) {
        line += "; starting it again";
    } else if (restartIn) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", restartIn->count() / 1000.0);
        line += " right after it started; starting it again in " + std::string(seconds) + " s";
    }
    events_.log("quorvel-sim", getpid(), line);
}

void LiveDevice::disconnect(const std::string& name) {
    {
        std::lock_guard lock(barsMutex_);
        std::erase_if(bars_, [&](const auto& bar) { return bar.first == name; });
    }
    day_->barGone(name, clock_.now());
    // Closed with no lock held: closing waits for the connection's thread.
    if (auto gone = screen_->disconnect(name)) gone->close();
}

void LiveDevice::hostFrameChanged(HostConnection& host) { screen_->frameChanged(host); }

void LiveDevice::hostAskedToOpen(HostConnection& host, const std::string& application) {
    // Starting a process waits for it to be spawned: not on this thread, which
    // reads the host's messages.
    opening_.post([this, application] {
        try {
            open(application);
        } catch (const LiveFailure& e) {
            // A program that cannot start was reported as it failed.
            if (e.kind() != LiveFailure::Kind::cannotStart)
                events_.log("quorvel-sim", getpid(), "cannot open " + application + ": " + e.what());
        }
    });
}

void LiveDevice::hostWrote(HostConnection& host, const std::string& line) {
    events_.log(host.name(), host.pid(), line);
}

nlohmann::json LiveDevice::state() const {
    nlohmann::json processes = nlohmann::json::array();
    // Every program started so far; one that does not run (a home screen
    // between two starts, an application that ended) has pid 0.
    for (const auto& process : supervisor_->processes())
        processes.push_back({{"name", process.name}, {"pid", process.pid}, {"starts", process.starts}});
    const DeviceModel held = screen();
    return {
        {"model", {{"name", held.name}, {"width", held.width}, {"height", held.height}, {"scale", held.scale}}},
        {"orientation", orientationName(orientation_)},
        {"foreground", screen_->foreground()},
        {"processes", processes},
        {"clock", clock_.now()},
        {"clockMode", clockMode()},
        {"clockRate", clock_.rate()},
        {"wallClock", {{"epoch", wallClock_.epoch}, {"utcOffset", wallClock_.utcOffset}}},
        {"battery", battery()},
        {"batteryModel", batteryModel()},
        {"screen", screen_->screenVersion()},
    };
}

nlohmann::json LiveDevice::touch(TouchPhase phase, double x, double y) { return screen_->touch(phase, x, y); }

void LiveDevice::home() { screen_->bringToFront(Device::homeScreen); }

void LiveDevice::open(const std::string& application) {
    if (std::find(Device::hostPrograms.begin(), Device::hostPrograms.end(), application) == Device::hostPrograms.end())
        throw LiveFailure(LiveFailure::Kind::noSuchApplication,
                          "no application \"" + application + "\" on this device");
    try {
        supervisor_->start(application);
    } catch (const ProcessSupervisor::Error& e) {
        throw LiveFailure(LiveFailure::Kind::cannotStart, e.what());
    }
    screen_->bringToFront(application);
}

std::string LiveDevice::foreground() const { return screen_->foreground(); }

double LiveDevice::advanceClock(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > longestClockMove)
        throw LiveFailure(LiveFailure::Kind::clockMoveOutOfRange,
                          "the clock moves forward by more than 0 and at most " +
                              std::to_string(int(longestClockMove)) + " seconds at a time");
    std::string failures;
    std::vector<HostMessages::Reply> replies;
    try {
        replies = battery_->advanceClock(seconds);
    } catch (const DeviceError& e) {
        failures = e.what();
    }
    for (const auto& reply : replies)
        if (!reply.error.empty()) failures += (failures.empty() ? "" : "; ") + reply.error;
    events_.post("clock", {{"clock", clock_.now()}});
    postDay();
    if (!failures.empty()) throw LiveFailure(LiveFailure::Kind::hostNotAnswering, "the clock moved, but " + failures);
    return clock_.now();
}

DeviceLock::Span LiveDevice::lock(double seconds) { return lock_->lock(seconds); }

std::string LiveDevice::clockMode() const {
    const double rate = clock_.rate();
    if (rate == DeviceClock::manualRate) return "manual";
    if (rate == 1) return "real";
    std::ostringstream text;
    text << rate << 'x';
    return text.str();
}

void LiveDevice::setClockRate(double rate) {
    if (!std::isfinite(rate) || rate < 0 || rate > DeviceClock::fastestRate)
        throw LiveFailure(LiveFailure::Kind::clockMoveOutOfRange,
                          "the clock runs at 0 (manual) up to " + std::to_string(int(DeviceClock::fastestRate)) +
                              " device seconds a second");
    std::string failures;
    for (const auto& reply : hosts_->setClockRate(rate))
        if (!reply.error.empty()) failures += (failures.empty() ? "" : "; ") + reply.error;
    battery_->clockChanged();
    events_.post("clock", {{"clock", clock_.now()}, {"rate", rate}, {"clockMode", clockMode()}});
    postDay();
    if (!failures.empty())
        throw LiveFailure(LiveFailure::Kind::hostNotAnswering, "the clock's rate changed, but " + failures);
}

void LiveDevice::runBatteryModel(const BatteryModelChange& change) {
    try {
        const double now = clock_.now();
        const BatteryModel model = change.startingAt(now, device_.battery());
        battery_->run(model);
        BatteryModelFile::write(device_, model.continuedAt(now));
    } catch (const std::runtime_error& e) {  // the model's, its recording's and the device folder's errors
        throw LiveFailure(LiveFailure::Kind::batteryRefused, e.what());
    }
    recordBattery();
}

nlohmann::json LiveDevice::batteryModel() const {
    const auto model = battery_->model();
    if (!model) return nullptr;
    return model->toJson();
}

void LiveDevice::changeBattery(const BatteryChange& change) {
    try {
        battery_->run(std::nullopt);
        BatteryModelFile::remove(device_);
        switch (change.kind) {
        case BatteryChange::Kind::charge: device_.setBattery(change.current, change.maximum, change.status); break;
        case BatteryChange::Kind::none: device_.removePowerSources(); break;
        case BatteryChange::Kind::host: device_.useHostPowerSupply(); break;
        case BatteryChange::Kind::status: {
            const Device::Battery now = device_.battery();
            if (now.source != Device::Battery::Source::simulated)
                throw LiveFailure(LiveFailure::Kind::batteryNotSimulated,
                                  "only a simulated battery takes a charging state; set its charge first");
            device_.setBattery(now.current, now.maximum, change.status);
            break;
        }
        }
    } catch (const DeviceError& e) {
        throw LiveFailure(LiveFailure::Kind::batteryRefused, e.what());
    }
    events_.post("battery", battery());
    recordBattery();
    hosts_->requestAll(HostMessages::PowerSourcesChanged{}, HostRegistry::replyTimeout);
}

nlohmann::json LiveDevice::battery() const {
    const Device::Battery battery = device_.battery();
    switch (battery.source) {
    case Device::Battery::Source::none: return {{"none", true}};
    case Device::Battery::Source::host: return {{"host", true}};
    case Device::Battery::Source::simulated: break;
    }
    return {{"current", battery.current}, {"max", battery.maximum}, {"status", battery.status}};
}

nlohmann::json LiveDevice::settings() const {
    const fs::path file = device_.root() / fs::path(QuorvelSettingsFile::path).relative_path();
    std::error_code error;
    if (!fs::exists(file, error)) return nullptr;
    PlistPtr root = PropertyListFile::read(file);
    if (!root) throw LiveFailure(LiveFailure::Kind::settingsUnreadable, "the settings file is not a property list");
    return propertyListJson(PlistNode(root.get()));
}

nlohmann::json LiveDevice::settingsReport() const {
    try {
        return {{"settings", settings()}};
    } catch (const LiveFailure& e) {
        return {{"error", e.what()}};
    }
}

nlohmann::json LiveDevice::views(const std::string& process) {
    const auto host = hosts_->find(process);
    if (!host) throw LiveFailure(LiveFailure::Kind::noSuchProcess, "no process named \"" + process + "\" runs");
    return host->ask(HostMessages::Views{}, HostRegistry::replyTimeout);
}

nlohmann::json LiveDevice::playSettingsStep(const std::string& word, const std::vector<std::string>& arguments) {
    const auto host = hosts_->find(Device::settingsApp);
    if (!host) throw LiveFailure(LiveFailure::Kind::noSuchProcess, "the Settings app does not run");
    return host->ask(HostMessages::PlayStep{0, word, arguments}, HostRegistry::replyTimeout);
}

std::uint64_t LiveDevice::screenSequence() const { return screen_->screenVersion(); }

ScreenUpdate LiveDevice::screenUpdate(std::uint64_t since) const { return screen_->update(since); }

ScreenPicture LiveDevice::screenPicture() const { return screen_->picture(); }

nlohmann::json LiveDevice::bars() const {
    std::lock_guard lock(barsMutex_);
    nlohmann::json bars = nlohmann::json::array();
    for (const auto& bar : bars_) bars.push_back(bar.second);
    return bars;
}

void LiveDevice::hostBarChanged(HostConnection& host, const HostMessages::Bar& bar) {
    nlohmann::json report = {{"process", host.name()}, {"pid", host.pid()}};
    if (bar.shown) {
        report["reading"] = bar.reading;
        report["drawCount"] = bar.drawCount;
        report["frame"] = {bar.x, bar.y, bar.width, bar.height};
    } else {
        report["bar"] = nullptr;
    }
    {
        std::lock_guard lock(barsMutex_);
        auto known = std::find_if(bars_.begin(), bars_.end(), [&](const auto& entry) { return entry.first == host.name(); });
        if (known != bars_.end()) known->second = report;
        else bars_.emplace_back(host.name(), report);
    }
    events_.post("bar", std::move(report));
    const bool dayChanged = bar.shown ? day_->barReported(host.name(), host.pid(), clock_.now(), bar.reading,
                                                         bar.drawCount, bar.width)
                                      : (day_->barGone(host.name(), clock_.now()), true);
    if (dayChanged) postDay();
}

void LiveDevice::recordBattery() {
    std::optional<BatteryModel> model = battery_->model();
    const double now = clock_.now();
    // A fixed charge is drawn as a battery that holds it.
    if (!model && device_.battery().source == Device::Battery::Source::simulated) {
        try {
            model = BatteryModelChange{}.startingAt(now, device_.battery());
        } catch (const std::runtime_error&) {
            // A charge no battery reports (a maximum of 0): nothing to draw.
        }
    }
    day_->batteryFrom(now, std::move(model));
    events_.post("batteryModel", batteryModel());
    postDay();
}

void LiveDevice::postDay() { events_.post("day", {{"clock", clock_.now()}}); }

DayRecord LiveDevice::day(double seconds) const {
    const double now = clock_.now();
    return day_->record(now - seconds, now);
}

std::string LiveDevice::dayChartSvg() const { return DayChart::of(day(dayChartSpan)).svg(); }

std::vector<LiveDevice::Recording> LiveDevice::offeredRecordings() {
    std::vector<Recording> offered;
    std::error_code error;
    for (fs::directory_iterator entry(InstallLayout::recordingsFolder(), error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().extension() == ".dat")
            offered.push_back({entry->path().filename().string(), "example", entry->path()});
    std::sort(offered.begin(), offered.end(), [](const Recording& a, const Recording& b) { return a.name < b.name; });
    for (const fs::path& file : BatteryHistory::hostFiles())
        offered.push_back({"host/" + file.filename().string(), "host", file});
    return offered;
}

nlohmann::json LiveDevice::recordings() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Recording& recording : offeredRecordings())
        list.push_back({{"name", recording.name}, {"source", recording.source}});
    return list;
}

fs::path LiveDevice::recordingNamed(const std::string& name) {
    for (const Recording& recording : offeredRecordings())
        if (recording.name == name) return recording.file;
    throw LiveFailure(LiveFailure::Kind::batteryRefused, "no recording named \"" + name + "\" is offered");
}

DeviceModel LiveDevice::screen() const {
    DeviceModel held = model_;
    if (orientation_ == Orientation::landscape) std::swap(held.width, held.height);
    return held;
}

nlohmann::json LiveDevice::orientationJson() const {
    const DeviceModel held = screen();
    return {{"orientation", orientationName(orientation_)}, {"width", held.width}, {"height", held.height}};
}

nlohmann::json LiveDevice::rotate(std::optional<Orientation> to) {
    std::lock_guard lock(turning_);
    const Orientation now = orientation_;
    const Orientation next = to.value_or(now == Orientation::portrait ? Orientation::landscape : Orientation::portrait);
    if (next == now) return orientationJson();
    orientation_ = next;
    const DeviceModel held = screen();
    screen_->beginTurn();
    std::string failures;
    for (const auto& reply : hosts_->rotate(held))
        if (!reply.error.empty()) failures += (failures.empty() ? "" : "; ") + reply.error;
    screen_->finishTurn(held);
    nlohmann::json turned = orientationJson();
    events_.post("orientation", turned);
    if (!failures.empty()) throw LiveFailure(LiveFailure::Kind::hostNotAnswering, "the screen turned, but " + failures);
    return turned;
}
