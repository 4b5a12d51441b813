#pragma once
// A live device's folder for the end-to-end tests: made fresh under `root`,
// with the bar turned on and the battery at 57 %.

#include <filesystem>
#include <fstream>

#include "Device.h"

inline std::filesystem::path makeBarOnDevice(const std::filesystem::path& root) {
    Device device = Device::initialize(root);
    device.setBattery(57, 100);
    std::ofstream(root / "var/mobile/Library/Preferences/com.veskarin.quorvel.plist")
        << "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>";
    return root;
}
