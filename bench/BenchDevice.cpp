#include "BenchDevice.h"

#include <plist/plist.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "QuorvelSettingsFile.h"
#include "foundation/DeviceRoot.h"

namespace {

constexpr std::string_view settingsPath = QuorvelSettingsFile::path;

std::string xmlDocument(const std::string& dictionaryBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictionaryBody +
           "</dict></plist>\n";
}

}  // namespace

BenchDevice::BenchDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary device folder");
    root_ = pattern;
    DeviceRoot::set(root_);
    write("/sys/class/power_supply/BAT0/type", "Battery\n");
    write("/sys/class/power_supply/BAT0/status", "Discharging\n");
    write("/sys/class/power_supply/BAT0/charge_now", "57\n");
    write("/sys/class/power_supply/BAT0/charge_full", "100\n");
}

BenchDevice::~BenchDevice() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::filesystem::path BenchDevice::path(std::string_view devicePath) const { return DeviceRoot::resolve(devicePath); }

void BenchDevice::write(std::string_view devicePath, std::string_view content) const {
    const std::filesystem::path file = path(devicePath);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::filesystem::path BenchDevice::settingsFile() const { return path(settingsPath); }

void BenchDevice::writeSettings(const std::string& dictionaryBody) const {
    write(settingsPath, xmlDocument(dictionaryBody));
}

void BenchDevice::writeBinarySettings(const std::string& dictionaryBody) const {
    const std::string xml = xmlDocument(dictionaryBody);
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    write(settingsPath, std::string_view(binary, length));
    plist_to_bin_free(binary);
    plist_free(root);
}
