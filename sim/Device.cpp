/*
 * Lays out and changes a folder that stands in for a phone's file system. initialize makes the
 * folders, installs the library, filter and settings bundle, adds a battery if there is no power
 * supply folder, and writes the marker file that open later looks for. The three power supply
 * methods share one pattern: remove what is there, then build the replacement, so files of an
 * earlier state do not linger.
 */
#include "Device.h"

#include <cstdlib>
#include <fstream>

#include "InstallLayout.h"
#include "PreferenceBundle.h"
#include "foundation/PlistNode.h"
#include "foundation/PropertyListFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* marker = ".simulated-device";
constexpr const char* injectionFolder = "Library/MobileSubstrate/DynamicLibraries";
constexpr const char* preferencesFolder = "var/mobile/Library/Preferences";
constexpr const char* powerSupply = "sys/class/power_supply";

// A file that cannot be opened also leaves the stream in a failed state, so the one test after
// writing covers that case.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text << '\n';
    if (!out) throw Device::Error("cannot write " + file.string());
}

void writeFilter(const fs::path& file) {
    PlistPtr executables(plist_new_array());
    // Each new node is handed over to its container, which then frees it; release gives up the
    // local ownership so that nothing is freed twice. Only root is still owned here, and it lives
    // until the file is written.
    for (const char* host : {"SpringBoard", "Preferences"}) plist_array_append_item(executables.get(), plist_new_string(host));
    PlistPtr filter(plist_new_dict());
    plist_dict_set_item(filter.get(), "Executables", executables.release());
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "Filter", filter.release());
    if (!PropertyListFile::writeAtomically(PlistNode(root.get()), file))
        throw Device::Error("cannot write " + file.string());
}

}  // namespace

fs::path Device::defaultFolder() {
    // An empty variable counts as unset. With XDG_DATA_HOME set to /data the result is
    // /data/quorvel-sim/device; with neither variable usable the path starts from the current
    // folder.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "quorvel-sim/device";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local/share/quorvel-sim/device";
}

Device Device::initialize(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The test asks whether the folder is there now, so one that existed before is as good as a
    // new one.
    if (!fs::is_directory(folder)) throw Device::Error("cannot make the device folder " + folder.string());
    Device device(fs::absolute(folder));
    const fs::path root = device.root_;
    fs::create_directories(root / injectionFolder, error);
    fs::create_directories(root / preferencesFolder, error);
    if (error) throw Device::Error("cannot make folders in " + root.string() + ": " + error.message());

    const fs::path library = InstallLayout::tweakLibrary();
    if (!fs::is_regular_file(library)) throw Device::Error("the tweak library was not built: " + library.string());
    // Copy to a new file and rename it, so a running host keeps the library it mapped.
    const fs::path installed = root / injectionFolder / "Quorvel.dylib";
    // The new file lies beside its target, so the rename stays within one file system and swaps
    // the library in one step. A ".new" file left by an interrupted run is overwritten.
    fs::copy_file(library, installed.string() + ".new", fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(installed.string() + ".new", installed, error);
    if (error) throw Device::Error("cannot install " + installed.string() + ": " + error.message());
    writeFilter(root / injectionFolder / "Quorvel.plist");
    PreferenceBundle::install(root, InstallLayout::settingsBundleLibrary(), InstallLayout::settingsResources(),
                              "Quorvel", "Quorvel",
                              "QuorvelListController");

    // Refreshing a device keeps its present battery. A link whose target is gone counts as not
    // existing and is replaced by a battery.
    if (!fs::exists(device.powerSupplyFolder())) device.setBattery(80, 100);
    // The marker comes last, so a new folder whose setup failed earlier is not accepted by open.
    writeText(root / marker, "simulated device");
    return device;
}

Device Device::open(const fs::path& folder) {
    if (!fs::is_regular_file(folder / marker))
        throw Device::Error("no simulated device at " + folder.string() + "; make one with: quorvel-sim init --device " +
                            folder.string());
    // The path is made absolute so that a later change of the working directory does not move the
    // device.
    return Device(fs::absolute(folder));
}

fs::path Device::powerSupplyFolder() const { return root_ / powerSupply; }

// A folder that does not exist is no error here, so the callers need not check first.
void Device::removePowerSupplyFolder() {
    const fs::path folder = powerSupplyFolder();
    std::error_code error;
    // A link to the machine's folder is removed, never what it points to.
    if (fs::is_symlink(folder)) fs::remove(folder, error);
    else fs::remove_all(folder, error);
    if (error) throw Device::Error("cannot reset " + folder.string() + ": " + error.message());
}

void Device::setBattery(long long current, long long maximum) {
    // Checked before the removal, so refused numbers leave the old battery in place.
    if (current < 0 || maximum < 0) throw Device::Error("battery capacities cannot be negative");
    removePowerSupplyFolder();
    const fs::path battery = powerSupplyFolder() / "BAT0";
    fs::create_directories(battery);
    writeText(battery / "type", "Battery");
    writeText(battery / "present", "1");
    // 80 of 100 gives "Discharging", 100 of 100 gives "Full".
    writeText(battery / "status", current >= maximum ? "Full" : "Discharging");
    writeText(battery / "charge_now", std::to_string(current));
    writeText(battery / "charge_full", std::to_string(maximum));
}

void Device::removePowerSources() {
    removePowerSupplyFolder();
    std::error_code error;
    fs::create_directories(powerSupplyFolder(), error);
    if (error) throw Device::Error("cannot make " + powerSupplyFolder().string() + ": " + error.message());
}

void Device::useHostPowerSupply() {
    removePowerSupplyFolder();
    std::error_code error;
    // Making a link does not make its parent folders, so sys/class must exist already; initialize
    // sees to that through its battery step.
    fs::create_directory_symlink("/sys/class/power_supply", powerSupplyFolder(), error);
    if (error) throw Device::Error("cannot link the machine's power supply: " + error.message());
}
