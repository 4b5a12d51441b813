/*
 * Keeps one battery model per device as a JSON file, turning the model's and the recording's
 * errors into DeviceError with the file's path in front.
 */
#include "BatteryModelFile.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::optional<BatteryModel> BatteryModelFile::read(const Device& device) {
    const fs::path file = path(device);
    std::error_code error;
    // symlink_status does not follow links, so a link to nothing counts as a file that cannot be
    // read, not as a device without a model.
    if (!fs::exists(fs::symlink_status(file, error))) return std::nullopt;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw DeviceError("cannot read " + file.string());
    // With false as the last argument, bad JSON, empty text included, gives a discarded value
    // instead of an exception.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) throw DeviceError(file.string() + " is not JSON");
    try {
        return BatteryModel::fromJson(json);
    } catch (const std::runtime_error& e) {  // the model's and its recording's errors
        throw DeviceError(file.string() + ": " + e.what());
    }
}

void BatteryModelFile::write(const Device& device, const BatteryModel& model) {
    const fs::path file = path(device);
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the old file in one step.
    const fs::path written = device.root() / (std::string(name) + ".new");
    {
        std::ofstream out(written);
        out << model.toJson().dump(2) << '\n';
        if (!out) throw DeviceError("cannot write " + written.string());
    }
    std::error_code error;
    fs::rename(written, file, error);
    if (error) throw DeviceError("cannot replace " + file.string() + ": " + error.message());
}

void BatteryModelFile::remove(const Device& device) {
    std::error_code error;
    // A file that is not there is no error to fs::remove, so a device without a model passes.
    fs::remove(path(device), error);
    if (error) throw DeviceError("cannot remove " + path(device).string() + ": " + error.message());
}
