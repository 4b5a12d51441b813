#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// The simulated device's file system lives in one folder, the device root. Every
// absolute device path ("/var/mobile/...") resolves under it. The root comes from
// the environment variable DEVICE_ROOT, or from set() (hosts and tests); without
// either it is the current directory.
class DeviceRoot {
public:
    static constexpr const char* environmentVariable = "DEVICE_ROOT";

    static void set(const std::filesystem::path& root);
    static std::filesystem::path get();
    // Maps a device path to the host file system. ".." never climbs above the root.
    static std::filesystem::path resolve(std::string_view devicePath);
    // The same, as text: for a caller that only opens the file, without the
    // cost of splitting the result into a path's parts.
    static std::string resolveToText(std::string_view devicePath);
};
