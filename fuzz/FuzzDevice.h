#pragma once
#include <filesystem>
#include <string_view>

// A device root in a temporary folder for one fuzzer process (in memory when
// /dev/shm is there), made the platform's device root; removed when the
// process ends normally.
class FuzzDevice {
public:
    FuzzDevice();
    ~FuzzDevice();
    FuzzDevice(const FuzzDevice&) = delete;
    FuzzDevice& operator=(const FuzzDevice&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The host path of a device path ("/var/mobile/...").
    std::filesystem::path path(std::string_view devicePath) const;
    // Writes a file at a device path, making its folders.
    void write(std::string_view devicePath, std::string_view content) const;

private:
    std::filesystem::path root_;
};
