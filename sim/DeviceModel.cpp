/*
 * Holds the fixed table of screen models and looks them up by exact name.
 */
#include "DeviceModel.h"

#include <cmath>

// Rounds up, so a fractional pixel counts as a whole one; 390 points at scale 3 give 1170.
int DeviceModel::pixelWidth() const { return static_cast<int>(std::ceil(width * scale)); }

int DeviceModel::pixelHeight() const { return static_cast<int>(std::ceil(height * scale)); }

const std::vector<DeviceModel>& DeviceModel::all() {
    static const std::vector<DeviceModel> models = {
        {"small", 320, 568, 2},
        {"large", 390, 844, 3},
    };
    return models;
}

// The order of the table decides this: the first entry, "small", is the default.
const DeviceModel& DeviceModel::defaultModel() { return all().front(); }

std::optional<DeviceModel> DeviceModel::named(std::string_view name) {
    for (const auto& model : all())
        if (model.name == name) return model;
    return std::nullopt;
}
