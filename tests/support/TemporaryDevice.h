#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// A fresh device root in a temporary folder, made the platform's device root for
// as long as the object lives, and removed afterwards.
class TemporaryDevice {
public:
    // Made in `parent`: the system's temporary folder, or memoryBackedFolder()
    // where many files are written and flushing them to a disk would set the pace.
    explicit TemporaryDevice(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~TemporaryDevice();
    TemporaryDevice(const TemporaryDevice&) = delete;
    TemporaryDevice& operator=(const TemporaryDevice&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The host path of a device path ("/var/mobile/...").
    std::filesystem::path path(std::string_view devicePath) const;
    // Writes a file at a device path, making its folders.
    void write(std::string_view devicePath, std::string_view content) const;
    std::string read(std::string_view devicePath) const;
    bool exists(std::string_view devicePath) const;

    // A battery entry under /sys/class/power_supply/<name> with the given attributes.
    void addBattery(const std::string& name, long long chargeNow, long long chargeFull) const;

    // /dev/shm where the machine offers it, else the system's temporary folder.
    static std::filesystem::path memoryBackedFolder();

private:
    std::filesystem::path root_;
};
