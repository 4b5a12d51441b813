#include "Device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "InstallLayout.h"
#include "PreferenceBundle.h"
#include "foundation/DeviceRoot.h"
#include "foundation/PlistNode.h"
#include "foundation/PropertyListFile.h"
#include "iokit/PowerSupplyClass.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* injectionFolder = "Library/MobileSubstrate/DynamicLibraries";
constexpr const char* preferencesFolder = "var/mobile/Library/Preferences";
constexpr const char* powerSupply = "sys/class/power_supply";

// The device's own files are its owner's alone (0600), whatever the umask of
// the process that writes them: the battery's are written anew while the
// device runs.
void writeText(const fs::path& file, const std::string& text) {
    const std::string line = text + '\n';
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && fchmod(fd, 0600) == 0 &&
                         ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) ::close(fd);
    if (!written) throw DeviceError("cannot write " + file.string());
}

// Writes a new file beside and renames it over the old one.
void replaceText(const fs::path& file, const std::string& text) {
    const fs::path written = file.parent_path() / ("." + file.filename().string() + ".new");
    writeText(written, text);
    std::error_code error;
    fs::rename(written, file, error);
    if (error) throw DeviceError("cannot replace " + file.string() + ": " + error.message());
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// Copies to a new file and renames it over the old one, so a running process
// keeps the file it mapped.
void install(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to.string() + ".new", fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(to.string() + ".new", to, error);
    if (error) throw DeviceError("cannot install " + to.string() + ": " + error.message());
}

void writeFilter(const fs::path& file) {
    PlistPtr executables(plist_new_array());
    for (const char* host : {Device::homeScreen, Device::settingsApp})
        plist_array_append_item(executables.get(), plist_new_string(host));
    PlistPtr filter(plist_new_dict());
    plist_dict_set_item(filter.get(), "Executables", executables.release());
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "Filter", filter.release());
    if (!PropertyListFile::writeAtomically(PlistNode(root.get()), file))
        throw DeviceError("cannot write " + file.string());
}

// A folder inside the device made of real folders only, for things that are
// replaced or removed in it: a link on the way is removed itself, never what
// it points to, and a real folder takes its place.
fs::path realFolder(const fs::path& root, const fs::path& relative) {
    fs::path folder = root;
    for (const auto& part : relative) {
        folder /= part;
        std::error_code missing, error;  // a missing folder is no error here
        const fs::file_status status = fs::symlink_status(folder, missing);
        if (fs::is_symlink(status)) fs::remove(folder, error);
        else if (fs::exists(status) && !fs::is_directory(status)) throw DeviceError(folder.string() + " is not a folder");
        // Made for the owner alone, as writeText's files.
        if (!error && fs::create_directory(folder, error)) fs::permissions(folder, fs::perms::owner_all, error);
        if (error) throw DeviceError("cannot make the folder " + folder.string() + ": " + error.message());
    }
    return folder;
}

// Removes what lies at a path inside the device without following any link: a
// link on the way or at the path is removed itself, and what it points to stays.
void removeWithoutFollowingLinks(const fs::path& root, const fs::path& relative) {
    fs::path entry = root;
    std::error_code missing, error;  // a missing entry is no error here
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        entry /= *part;
        const fs::file_status status = fs::symlink_status(entry, missing);
        const bool last = std::next(part) == relative.end();
        if (!fs::exists(status)) return;
        if (fs::is_symlink(status)) {
            fs::remove(entry, error);
            break;
        }
        if (last) {
            fs::remove_all(entry, error);  // links inside are removed, not followed
            break;
        }
        if (!fs::is_directory(status)) return;
    }
    if (error) throw DeviceError("cannot remove " + entry.string() + ": " + error.message());
}

// A device folder another user can change is a device they drive: one that
// is not the caller's own, or that its group or others may write to, is refused.
void checkOwnFolder(const fs::path& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) throw DeviceError("cannot read the device folder " + folder.string());
    if (status.st_uid != geteuid())
        throw DeviceError("the device folder " + folder.string() + " belongs to another user (uid " +
                          std::to_string(status.st_uid) + "); a device is driven by the owner of its folder only");
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        throw DeviceError("other users can write to the device folder " + folder.string() +
                          ", so they could drive the device; make it yours alone with: chmod go-w " + folder.string());
}

// The folder 0700, and every file and folder in it closed to the group and
// others (a device made before they were, or with another umask). Links are
// left as they are, and never followed: the machine's own power supply stays
// as it is.
void keepToOwner(const fs::path& root) {
    std::error_code error;
    fs::permissions(root, fs::perms::owner_all, error);
    if (error) throw DeviceError("cannot make the device folder " + root.string() + " its owner's: " + error.message());
    for (auto entry = fs::recursive_directory_iterator(root, error); !error && entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        if (entry->is_symlink()) continue;
        fs::permissions(entry->path(), fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, error);
        if (error) throw DeviceError("cannot make " + entry->path().string() + " its owner's: " + error.message());
    }
    if (error) throw DeviceError("cannot read the device folder " + root.string() + ": " + error.message());
}

}  // namespace

fs::path Device::defaultFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "quorvel-sim/device";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local/share/quorvel-sim/device";
}

Device Device::initialize(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) throw DeviceError("cannot make the device folder " + folder.string());
    checkOwnFolder(folder);
    Device device(fs::absolute(folder));
    const fs::path root = device.root_;
    // The settings folder only needs to exist; the folders whose content is
    // replaced must be the device's own.
    realFolder(root, injectionFolder);
    realFolder(root, fs::path(PreferenceBundle::folder).relative_path());
    fs::create_directories(root / preferencesFolder, error);
    if (error) throw DeviceError("cannot make folders in " + root.string() + ": " + error.message());

    const fs::path library = InstallLayout::tweakLibrary();
    if (!fs::is_regular_file(library)) throw DeviceError("the tweak library was not built: " + library.string());
    install(library, root / injectionFolder / "Quorvel.dylib");
    writeFilter(root / injectionFolder / "Quorvel.plist");
    PreferenceBundle::install(root, InstallLayout::settingsBundleLibrary(), InstallLayout::settingsResources(),
                              "Quorvel", "Quorvel",
                              "QuorvelListController");

    const fs::path killall = InstallLayout::helperProgram("killall");
    if (!fs::is_regular_file(killall)) throw DeviceError("the device's killall was not built: " + killall.string());
    install(killall, realFolder(root, fs::path(killallPath).parent_path()) / "killall");

    if (!fs::exists(device.powerSupplyFolder())) device.setBattery(80, 100);
    if (fs::is_symlink(root / markerFile)) fs::remove(root / markerFile, error);
    writeText(root / markerFile, "simulated device");
    keepToOwner(root);
    return device;
}

Device Device::open(const fs::path& folder) {
    if (!fs::is_regular_file(folder / markerFile))
        throw DeviceError("no simulated device at " + folder.string() + "; make one with: quorvel-sim init --device " +
                            folder.string());
    checkOwnFolder(folder);
    return Device(fs::absolute(folder));
}

fs::path Device::powerSupplyFolder() const { return root_ / powerSupply; }

// A link to the machine's folder (or to any other) is removed, never what it
// points to, wherever it lies on the way.
void Device::removePowerSupplyFolder() { removeWithoutFollowingLinks(root_, powerSupply); }

void Device::setBattery(long long current, long long maximum, std::optional<BatteryStatus> status) {
    if (current < 0 || maximum < 0) throw DeviceError("battery capacities cannot be negative");
    removePowerSupplyFolder();
    const fs::path battery = realFolder(root_, fs::path(powerSupply) / "BAT0");
    writeText(battery / "type", "Battery");
    writeText(battery / "present", "1");
    const BatteryStatus written = status.value_or(current >= maximum ? BatteryStatus::full : BatteryStatus::discharging);
    writeText(battery / "status", std::string(batteryStatusName(written)));
    writeText(battery / "charge_now", std::to_string(current));
    writeText(battery / "charge_full", std::to_string(maximum));
}

void Device::updateBattery(long long current, long long maximum, BatteryStatus status) {
    if (battery().source != Battery::Source::simulated) {
        setBattery(current, maximum, status);
        return;
    }
    if (current < 0 || maximum < 0) throw DeviceError("battery capacities cannot be negative");
    const fs::path battery = powerSupplyFolder() / "BAT0";
    const std::pair<const char*, std::string> files[] = {{"status", std::string(batteryStatusName(status))},
                                                         {"charge_full", std::to_string(maximum)},
                                                         {"charge_now", std::to_string(current)}};
    for (const auto& [name, text] : files)
        if (readText(battery / name) != text) replaceText(battery / name, text);
}

void Device::removePowerSources() {
    removePowerSupplyFolder();
    realFolder(root_, powerSupply);
}

void Device::useHostPowerSupply() {
    removePowerSupplyFolder();
    realFolder(root_, fs::path(powerSupply).parent_path());
    std::error_code error;
    fs::create_directory_symlink("/sys/class/power_supply", powerSupplyFolder(), error);
    if (error) throw DeviceError("cannot link the machine's power supply: " + error.message());
}

Device::Battery Device::battery() const {
    const fs::path folder = powerSupplyFolder();
    Battery battery;
    if (fs::is_symlink(folder)) {
        battery.source = Battery::Source::host;
        return battery;
    }
    const auto batteries = PowerSupplyClass::readBatteries(folder);
    if (batteries.empty()) return battery;
    const auto& first = batteries.front();
    battery.source = Battery::Source::simulated;
    battery.current = first.current.value_or(0);
    battery.maximum = first.maximum.value_or(0);
    battery.status = batteryStatusNamed(first.status.value_or("")).value_or(BatteryStatus::unknown);
    return battery;
}

std::vector<std::string> Device::processEnvironment() const {
    const fs::path bin = (root_ / killallPath).parent_path();
    if (!fs::is_regular_file(root_ / killallPath))
        throw DeviceError("the device at " + root_.string() +
                            " has no killall of its own; refresh it with: quorvel-sim init --device " + root_.string());
    const char* path = std::getenv("PATH");
    return {std::string(DeviceRoot::environmentVariable) + "=" + root_.string(),
            "PATH=" + bin.string() + ":" + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin")};
}

void Device::enterProcessEnvironment() const {
    for (const std::string& entry : processEnvironment()) {
        const auto equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}
