#pragma once
// Room sim/device: the device folder and what describes the device without
// running it: the folder and its battery (this file), the phone models, the
// settings bundles installed on it, where the simulator's own files lie
// (InstallLayout), the device's processes and its own killall. And the
// battery's words and its life over time: its charging states
// (BatteryStatus), a change of it as asked for (BatteryChange), the model it
// follows (BatteryModel, kept in the folder by BatteryModelFile), recorded
// UPower histories (BatteryHistory) and the recordings a replay may name
// (RecordingCatalogue, with the examples in recordings/); with the one checker
// of JSON fields that the model's file and the live device's requests share
// (JsonFields). It uses the platform's stand-ins and the JSON library; no
// other room of the simulator. Its failures are DeviceError.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BatteryStatus.h"
#include "DeviceError.h"

// A simulated device: a folder that mirrors the phone's file system (the device
// root). It holds the injected tweak library with its filter, the settings
// folder, and a battery under sys/class/power_supply.
class Device {
public:
    // The device's host programs, under the names their processes have: what
    // the injection filter and killall match.
    static constexpr const char* homeScreen = "SpringBoard";
    static constexpr const char* settingsApp = "Preferences";
    // Every host program the live device runs: the home screen, kept running,
    // and the applications it opens.
    static constexpr std::array<const char*, 2> hostPrograms{homeScreen, settingsApp};

    // The file that marks a folder as a simulated device.
    static constexpr const char* markerFile = ".simulated-device";
    // The device's own killall, which ends the device's processes only.
    static constexpr const char* killallPath = "usr/bin/killall";
    // Where the page's screen recordings go.
    static constexpr const char* screenRecordingsFolder = "screen-recordings";

    // The largest charge or maximum a battery can hold: power-supply
    // attributes are the kernel's ints, and larger values cannot be read back.
    static constexpr long long largestCapacity = 2147483647;

    // The battery as `battery` set it, read back from the device.
    struct Battery {
        enum class Source { simulated, none, host };
        Source source = Source::none;
        long long current = 0, maximum = 0;             // a simulated battery's charge
        BatteryStatus status = BatteryStatus::unknown;  // its charging state; Unknown for a word the kernel has not

        bool operator==(const Battery&) const = default;
    };

    // $XDG_DATA_HOME/quorvel-sim/device, or ~/.local/share/quorvel-sim/device.
    static std::filesystem::path defaultFolder();

    // Makes the device folder, or refreshes one: installs the tweak library as
    // built and its filter (SpringBoard and the Settings app, "Preferences"),
    // installs the settings bundle with its entry in the Settings app's root
    // list, makes the settings folder, and gives the device a battery at 80 of 100
    // unless it has power sources already. Settings are kept. A symbolic link in
    // the way of what is replaced is removed itself, never what it points to.
    // The folder ends up its owner's alone: 0700, and nothing in it open to
    // the group or others.
    static Device initialize(const std::filesystem::path& folder);
    // An existing device; DeviceError when the folder is not one.
    static Device open(const std::filesystem::path& folder);
    // Both refuse (DeviceError) a folder that is not the caller's own or that
    // its group or others may write to: whoever can change a device folder
    // drives the device.

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path powerSupplyFolder() const;

    // Each of these replaces the power supply folder. A symbolic link on the way
    // to it, or the folder itself as a link (as useHostPowerSupply makes it),
    // is removed itself; what it points to is never touched.

    // One battery, BAT0, holding `current` of `maximum` (charge_now, charge_full),
    // in the given charging state; without one, "Full" when the charge is at
    // or above the maximum and "Discharging" below it.
    void setBattery(long long current, long long maximum, std::optional<BatteryStatus> status = std::nullopt);
    // The same battery's new charge, maximum and charging state, as the kernel
    // changes them while the battery runs: each file that changes is written
    // anew and renamed over the old one, so a reader never finds one missing
    // or half written. A device without a simulated battery gets one (setBattery).
    void updateBattery(long long current, long long maximum, BatteryStatus status);
    // No power sources at all.
    void removePowerSources();
    // The machine's own /sys/class/power_supply, linked into the device.
    void useHostPowerSupply();
    Battery battery() const;

    // The environment that makes a process one of the device's: DEVICE_ROOT
    // names the device and PATH starts with the device's usr/bin, so the
    // "killall" a process runs is the device's own. "NAME=value" entries; DeviceError
    // when the device has no killall of its own (made before it had one: `init`
    // refreshes it).
    std::vector<std::string> processEnvironment() const;
    // Puts that environment into the calling process, which then acts as one of
    // the device's (the one-shot Settings app does).
    void enterProcessEnvironment() const;

private:
    explicit Device(std::filesystem::path root) : root_(std::move(root)) {}
    void removePowerSupplyFolder();

    std::filesystem::path root_;
};
