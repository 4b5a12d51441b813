#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

// A simulated device: a folder that mirrors the phone's file system (the device
// root). It holds the injected tweak library with its filter, the settings
// folder, and a battery under sys/class/power_supply.
class Device {
public:
    // Something the user asked for cannot be done; the message says why.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // $XDG_DATA_HOME/quorvel-sim/device, or ~/.local/share/quorvel-sim/device.
    static std::filesystem::path defaultFolder();

    // Makes the device folder, or refreshes one: installs the tweak library as
    // built and its filter (SpringBoard and the Settings app, "Preferences"),
    // installs the settings bundle with its entry in the Settings app's root
    // list, makes the settings folder, and gives the device a battery at 80 of 100
    // unless it has power sources already. Settings are kept. A symbolic link in
    // the way of what is replaced is removed itself, never what it points to.
    static Device initialize(const std::filesystem::path& folder);
    // An existing device; Error when the folder is not one.
    static Device open(const std::filesystem::path& folder);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path powerSupplyFolder() const;

    // Each of these replaces the power supply folder. A symbolic link on the way
    // to it, or the folder itself as a link (as useHostPowerSupply makes it),
    // is removed itself; what it points to is never touched.

    // One battery, BAT0, holding `current` of `maximum` (charge_now, charge_full),
    // charging or not (its status: Charging, else Full at or above the maximum,
    // else Discharging).
    void setBattery(long long current, long long maximum, bool charging = false);
    // No power sources at all.
    void removePowerSources();
    // The machine's own /sys/class/power_supply, linked into the device.
    void useHostPowerSupply();

private:
    explicit Device(std::filesystem::path root) : root_(std::move(root)) {}
    void removePowerSupplyFolder();

    std::filesystem::path root_;
};
