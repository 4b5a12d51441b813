#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// A simulated device in a temporary folder for the whole bench run, made the
// platform's device root: one battery at 57 %, and settings files written on
// demand.
class BenchDevice {
public:
    BenchDevice();
    ~BenchDevice();
    BenchDevice(const BenchDevice&) = delete;
    BenchDevice& operator=(const BenchDevice&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path path(std::string_view devicePath) const;
    void write(std::string_view devicePath, std::string_view content) const;

    // Writes the settings file as XML with the given dictionary body.
    void writeSettings(const std::string& dictionaryBody) const;
    // Writes the same settings in the binary encoding.
    void writeBinarySettings(const std::string& dictionaryBody) const;
    // The settings file's host path.
    std::filesystem::path settingsFile() const;

private:
    std::filesystem::path root_;
};
