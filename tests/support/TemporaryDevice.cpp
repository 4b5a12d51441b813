/*
 * Makes a uniquely named folder and sets it as the device root, then reads and writes test files
 * by their device paths. These go through path, which asks DeviceRoot and not root_, so the result
 * follows whatever root is set there at the time.
 */
#include "support/TemporaryDevice.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/DeviceRoot.h"

TemporaryDevice::TemporaryDevice(const std::filesystem::path& parent) {
    std::string pattern = (parent / "quorvel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and holds the real folder
    // name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
    DeviceRoot::set(root_);
}

TemporaryDevice::~TemporaryDevice() {
    std::error_code error;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, error);
}

std::filesystem::path TemporaryDevice::path(std::string_view devicePath) const { return DeviceRoot::resolve(devicePath); }

void TemporaryDevice::write(std::string_view devicePath, std::string_view content) const {
    auto file = path(devicePath);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as empty text; exists tells the two apart.
std::string TemporaryDevice::read(std::string_view devicePath) const {
    std::ifstream in(path(devicePath), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TemporaryDevice::exists(std::string_view devicePath) const { return std::filesystem::exists(path(devicePath)); }

// Calling it again for the same name overwrites the files, which lets a test change the charge
// midway.
void TemporaryDevice::addBattery(const std::string& name, long long chargeNow, long long chargeFull) const {
    const std::string folder = "/sys/class/power_supply/" + name + "/";
    write(folder + "type", "Battery\n");
    write(folder + "present", "1\n");
    write(folder + "status", "Discharging\n");
    write(folder + "charge_now", std::to_string(chargeNow) + "\n");
    write(folder + "charge_full", std::to_string(chargeFull) + "\n");
}

std::filesystem::path TemporaryDevice::memoryBackedFolder() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}
