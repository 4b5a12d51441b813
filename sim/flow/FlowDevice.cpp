/*
 * Prepares a device folder, runs a LiveDevice on it and offers the operations a flow needs to act
 * on, read and record that device. A FlowDevice either owns its LiveDevice, in a temporary or a
 * given folder, or wraps one owned elsewhere. start() writes settings and battery into the folder
 * before it creates the LiveDevice. Events from the device update lastEvent_ under mutex_ and wake
 * waitForEvent(), so a caller can sleep until something happens.
 */
#include "FlowDevice.h"

#include <signal.h>
#include <stdlib.h>

#include "BatteryModelFile.h"
#include "Device.h"
#include "DeviceModel.h"
#include "DeviceProcesses.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "RecordingCatalogue.h"
#include "QuorvelSettingsFile.h"
#include "ScreenRecorder.h"
#include "WallClock.h"
#include "foundation/NSMutableDictionary.h"
#include "foundation/PropertyListFile.h"

namespace fs = std::filesystem;

namespace {

fs::path settingsFile(const fs::path& folder) {
    // Joining an absolute path would discard `folder`, so relative_path() first strips the leading
    // slash.
    return folder / fs::path(QuorvelSettingsFile::path).relative_path();
}

// Writes settings into the device's settings file, making it, as `quorvel-sim
// defaults write` does; each value a true or false, a whole number, a real or a text.
void writeSettingsFile(const fs::path& folder, const std::vector<std::pair<std::string, nlohmann::json>>& settings) {
    const fs::path file = settingsFile(folder);
    PlistPtr root = PropertyListFile::read(file);
    // A missing file is a fresh start, but one that exists and cannot be read stops here, since
    // writing would replace its contents with these settings alone.
    std::error_code error;
    if (!root && fs::exists(file, error))
        throw std::runtime_error(file.string() + " is not a readable property-list dictionary; it is left as it is");
    NSMutableDictionary dictionary = root ? NSMutableDictionary(std::move(root)) : NSMutableDictionary();
    for (const auto& [key, value] : settings) {
        // The order of the tests matters: a whole number also passes is_number(), and would be
        // stored as a double if that came first. What is left must be a text, as get_ref() throws
        // for a null, a list or an object.
        if (value.is_boolean()) dictionary.setObject(NSNumber::numberWithBool(value.get<bool>()), key);
        else if (value.is_number_integer()) dictionary.setObject(NSNumber::numberWithLongLong(value.get<long long>()), key);
        else if (value.is_number()) dictionary.setObject(NSNumber::numberWithDouble(value.get<double>()), key);
        else dictionary.setObject(std::string_view(value.get_ref<const std::string&>()), key);
    }
    fs::create_directories(file.parent_path());
    std::string why;
    if (!PropertyListFile::writeAtomically(dictionary.root(), file, &why))
        throw std::runtime_error("cannot write " + file.string() + ": " + why);
}

// Sets the battery a flow starts with in the device's folder, before the
// device runs, as `quorvel-sim battery` does: a fixed battery, or a model from
// device time 0, which the device takes up when it starts. The model, if any.
std::optional<BatteryModel> setStartingBattery(Device& device, const BatteryChange& asked) {
    if (asked.kind != BatteryChange::Kind::model) {
        // A model kept in the folder is removed first, or the device would take it up at its start
        // despite the fixed battery asked for.
        BatteryModelFile::remove(device);
        switch (asked.kind) {
        case BatteryChange::Kind::charge: device.setBattery(asked.current, asked.maximum, asked.status); break;
        case BatteryChange::Kind::none: device.removePowerSources(); break;
        case BatteryChange::Kind::host: device.useHostPowerSupply(); break;
        case BatteryChange::Kind::status: {
            const Device::Battery now = device.battery();
            if (now.source != Device::Battery::Source::simulated)
                throw std::runtime_error("only a simulated battery takes a charging state; set its charge first");
            // Only the charging state changes; charge and maximum are written back as they were
            // read.
            device.setBattery(now.current, now.maximum, asked.status);
            break;
        }
        case BatteryChange::Kind::model: break;
        }
        return std::nullopt;
    }
    BatteryChange change = asked;
    // The flow gives a recording's name, which is replaced here by the path of the offered file.
    // An unknown name throws before anything in the device's folder is changed.
    if (change.model == BatteryModel::Kind::replay) change.recording = FlowDevice::offeredRecording(change.recording);
    BatteryModel model = change.startingAt(0, device.battery());
    // The model's reading at time 0 is stored as the battery, so the folder already holds the
    // starting charge before the device runs.
    const BatteryModel::Reading now = model.at(0);
    device.updateBattery(now.current, now.maximum, now.status);
    BatteryModelFile::write(device, model);
    return model;
}

fs::path temporaryFolder() {
    // mkdtemp() replaces the X's inside this buffer, so `name` must be writable and holds the real
    // folder's path afterwards.
    std::string name = (fs::temp_directory_path() / "quorvel-flow-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a folder for the flow's device in " + name);
    return name;
}

}  // namespace

std::unique_ptr<FlowDevice> FlowDevice::fresh(const FlowDeviceSetup& setup, std::FILE* log) {
    const fs::path folder = temporaryFolder();
    // Until a FlowDevice exists no destructor would remove the folder, so a failure in any of
    // these steps has to do it here.
    try {
        Device::initialize(folder);
        auto live = start(folder, setup, log);
        // The reference is taken before the pointer is moved; the device itself stays at the same
        // address when its ownership passes on.
        LiveDevice& device = *live;
        return std::unique_ptr<FlowDevice>(new FlowDevice(std::move(live), device, folder, true));
    } catch (...) {
        // The error-code form keeps a failed cleanup from throwing in place of the original
        // exception.
        std::error_code error;
        fs::remove_all(folder, error);
        throw;
    }
}

std::unique_ptr<FlowDevice> FlowDevice::inFolder(const fs::path& folder, const FlowDeviceSetup& setup, std::FILE* log) {
    auto live = start(folder, setup, log);
    LiveDevice& device = *live;
    return std::unique_ptr<FlowDevice>(new FlowDevice(std::move(live), device, folder, false));
}

std::unique_ptr<FlowDevice> FlowDevice::running(LiveDevice& device, const fs::path& folder) {
    // With no owned pointer the destructor leaves the device running. The caller must keep it
    // alive longer than the FlowDevice, whose destructor still removes its listener from it.
    return std::unique_ptr<FlowDevice>(new FlowDevice(nullptr, device, folder, false));
}

std::unique_ptr<LiveDevice> FlowDevice::start(const fs::path& folder, const FlowDeviceSetup& setup, std::FILE* log) {
    Device device = Device::open(folder);
    if (!setup.defaults.empty()) writeSettingsFile(folder, setup.defaults);
    std::optional<BatteryModel> model;
    if (setup.battery) model = setStartingBattery(device, *setup.battery);
    // The time of day is counted from device time 0, where the clock starts;
    // a replay's own times are those of its start, in UTC.
    WallClock wallClock{setup.startTime.value_or(FlowDeviceSetup::defaultStartTime), setup.utcOffset};
    // The epoch is chosen so that device time start().time shows from(): with 5000 and 20 it is
    // 4980, and 4980 + 20 is 5000 again. A startTime in the setup takes precedence; without one, a
    // replay also sets aside the setup's utcOffset.
    if (!setup.startTime && model && model->kind() == BatteryModel::Kind::replay)
        wallClock = {model->from() - model->start().time, 0};
    return std::make_unique<LiveDevice>(folder, *DeviceModel::named(setup.model), setup.clockRate,
                                        InstallLayout::helperFolder(), log, wallClock);
}

FlowDevice::FlowDevice(std::unique_ptr<LiveDevice> owned, LiveDevice& live, fs::path folder, bool removeFolder)
    : owned_(std::move(owned)), live_(live), folder_(std::move(folder)), removeFolder_(removeFolder) {
    // The callback captures `this`, so the destructor has to remove it before the members it uses
    // are gone.
    listener_ = live_.events().addListener([this](const DeviceEvent& event) {
        {
            // The inner block releases the mutex before notify_all(), so a woken waiter can take
            // it at once.
            std::lock_guard lock(mutex_);
            lastEvent_ = event.sequence;
        }
        eventCame_.notify_all();
    });
}

FlowDevice::~FlowDevice() {
    // The order matters: the recorder was made on live_ and goes first, and the listener is
    // removed while the device still exists. An owned device then ends before its folder is
    // deleted. For a device owned elsewhere, owned_ is null and the reset does nothing.
    recorder_.reset();
    live_.events().removeListener(listener_);
    owned_.reset();
    if (removeFolder_) {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
}

FlowDevice::Screen FlowDevice::screen() const {
    const DeviceModel held = live_.screen();
    return {held.width, held.height, held.scale};
}

FlowDevice::Picture FlowDevice::picture() const {
    ScreenPicture shown = live_.screenPicture();
    return {std::move(shown.image), std::move(shown.process)};
}

std::string FlowDevice::foreground() const { return live_.foreground(); }

nlohmann::json FlowDevice::views(const std::string& process) const { return live_.views(process); }

unsigned FlowDevice::starts(const std::string& program) const {
    for (const auto& process : live_.state().processes)
        if (process.name == program) return process.starts;
    // A program the state does not list counts as never started.
    return 0;
}

std::vector<BarReport> FlowDevice::bars() const { return live_.bars(); }

nlohmann::json FlowDevice::settings() const { return live_.settings(); }

nlohmann::json FlowDevice::touch(TouchPhase phase, double x, double y) { return live_.touch(phase, x, y); }

void FlowDevice::home() { live_.home(); }

void FlowDevice::rotate(Orientation to) { live_.rotate(to); }

nlohmann::json FlowDevice::playSettingsStep(const SettingsStep& step) {
    return live_.playSettingsStep(std::string(step.form().word), step.arguments());
}

void FlowDevice::endHomeScreen() {
    // The lookup takes only processes whose DEVICE_ROOT names this folder, so another device's
    // home screen is left alone. SIGKILL cannot be caught or ignored. The result is not checked,
    // so a process that has already ended is no error.
    for (pid_t pid : DeviceProcesses::named(folder_, Device::homeScreen)) kill(pid, SIGKILL);
}

void FlowDevice::changeBattery(const BatteryChange& change) { live_.changeBattery(change); }

void FlowDevice::advanceClock(double seconds) { live_.advanceClock(seconds); }

void FlowDevice::setClockRate(double rate) { live_.setClockRate(rate); }

void FlowDevice::writeSettings(const std::vector<std::pair<std::string, nlohmann::json>>& settings) {
    // The existing file is read, merged and written back, so settings not listed here keep their
    // values.
    writeSettingsFile(folder_, settings);
}

void FlowDevice::deleteSetting(const std::string& key) {
    const fs::path file = settingsFile(folder_);
    PlistPtr root = PropertyListFile::read(file);
    // Deleting never makes the file: a missing or unreadable one is an error, and so is a key that
    // is not in it.
    if (!root) throw std::runtime_error("no settings file at " + file.string());
    NSMutableDictionary dictionary(std::move(root));
    if (!dictionary.objectForKey(key)) throw std::runtime_error("no setting \"" + key + "\" in " + file.string());
    dictionary.removeObjectForKey(key);
    std::string why;
    if (!PropertyListFile::writeAtomically(dictionary.root(), file, &why))
        throw std::runtime_error("cannot write " + file.string() + ": " + why);
}

void FlowDevice::lock(double seconds) { live_.lock(seconds); }

void FlowDevice::startRecording(const std::string& name, const fs::path& folder) {
    // The recorder is made at the first recording and reused for later ones.
    if (!recorder_) recorder_ = std::make_unique<ScreenRecorder>(live_);
    recorder_->start(name, folder, ScreenRecorder::Pace::stepped);
}

void FlowDevice::stepEnded() {
    // Before the first recording this does nothing. Since recorder_ stays set after a stop, step()
    // is also called between recordings.
    if (recorder_) recorder_->step();
}

fs::path FlowDevice::stopRecording() {
    // This catches a stop before any start; a second stop in a row reaches ScreenRecorder::stop()
    // instead.
    if (!recorder_) throw RecordingError(RecordingError::Kind::notRecording, "no recording runs");
    return recorder_->stop();
}

std::uint64_t FlowDevice::lastEvent() const {
    std::lock_guard lock(mutex_);
    return lastEvent_;
}

std::uint64_t FlowDevice::waitForEvent(std::uint64_t sequence, std::chrono::milliseconds longest) {
    std::unique_lock lock(mutex_);
    // Comparing sequence numbers means no event is missed between a caller's lastEvent() and this
    // wait. If the caller read 7 and event 8 came in the meantime, the wait ends at once and gives
    // 8. After a timeout without events the result is still 7, which is how the caller tells the
    // two apart.
    eventCame_.wait_for(lock, longest, [&] { return lastEvent_ > sequence; });
    return lastEvent_;
}

fs::path FlowDevice::offeredRecording(const std::string& name) {
    // The catalogue is built anew on each call and ends with it, so the path is returned as a copy
    // rather than as the pointer into it.
    const RecordingCatalogue catalogue(InstallLayout::recordingsFolder());
    if (const fs::path* file = catalogue.fileNamed(name)) return *file;
    throw std::runtime_error("no recording named \"" + name + "\" is offered");
}
