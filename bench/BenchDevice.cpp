/*
 * Lays out a battery's attribute files in the device folder on construction and writes a
 * property-list settings file on demand. Both settings writers wrap the caller's dictionary body
 * in the same XML document, so the two encodings hold the same keys.
 */
#include "BenchDevice.h"

#include <plist/plist.h>

#include "QuorvelSettingsFile.h"

namespace {

constexpr std::string_view settingsPath = QuorvelSettingsFile::path;

std::string xmlDocument(const std::string& dictionaryBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictionaryBody +
           "</dict></plist>\n";
}

}  // namespace

BenchDevice::BenchDevice() {
    write("/sys/class/power_supply/BAT0/type", "Battery\n");
    write("/sys/class/power_supply/BAT0/status", "Discharging\n");
    write("/sys/class/power_supply/BAT0/charge_now", "57\n");
    write("/sys/class/power_supply/BAT0/charge_full", "100\n");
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
    // The length is passed explicitly because binary data may contain zero bytes. libplist owns
    // the buffer's allocation, so it is freed only after the write.
    write(settingsPath, std::string_view(binary, length));
    plist_to_bin_free(binary);
    plist_free(root);
}
