/*
 * Holds the fixed table of phone models, finds them by exact name, and derives their pixel sizes
 * from points and scale through UIView, so a model stores no pixel size of its own.
 */
#include "DeviceModel.h"

#include "uikit/UIView.h"

namespace {

struct PixelSize {
    int width = 0, height = 0;
};

// Every model's screen can be drawn, so the computation cannot fail here.
PixelSize pixelSize(const DeviceModel& model) {
    PixelSize size;
    UIView::backingStorePixelSize(model.size(), model.scale, &size.width, &size.height);
    return size;
}

}  // namespace

int DeviceModel::pixelWidth() const { return pixelSize(*this).width; }

int DeviceModel::pixelHeight() const { return pixelSize(*this).height; }

const std::vector<DeviceModel>& DeviceModel::all() {
    static const std::vector<DeviceModel> models = {
        {"small", 320, 568, 2},
        {"large", 390, 844, 3},
    };
    return models;
}

// The first entry is the default, so the order of the table matters.
const DeviceModel& DeviceModel::defaultModel() { return all().front(); }

std::optional<DeviceModel> DeviceModel::named(std::string_view name) {
    for (const auto& model : all())
        if (model.name == name) return model;
    return std::nullopt;
}
