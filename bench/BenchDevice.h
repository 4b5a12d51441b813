#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "support/TemporaryDevice.h"

// A simulated device in a temporary folder for the whole bench run, made the
// platform's device root: one battery at 57 %, and settings files written on
// demand.
class BenchDevice : public TemporaryDevice {
public:
    BenchDevice();

    // Writes the settings file as XML with the given dictionary body.
    void writeSettings(const std::string& dictionaryBody) const;
    // Writes the same settings in the binary encoding.
    void writeBinarySettings(const std::string& dictionaryBody) const;
    // The settings file's host path.
    std::filesystem::path settingsFile() const;
};
