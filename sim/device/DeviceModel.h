#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coregraphics/CGGeometry.h"

// A phone model as the live device shows it: its screen in points and how many
// pixels a point has.
struct DeviceModel {
    std::string name;
    CGFloat width = 0, height = 0;  // points
    CGFloat scale = 1;              // pixels per point

    static constexpr CGFloat statusBarHeight = 20;

    CGSize size() const { return {width, height}; }
    // The screen in pixels, as a host's window is drawn at the model's scale
    // (UIView::backingStorePixelSize): the size of its shared frame.
    int pixelWidth() const;
    int pixelHeight() const;

    // "small", 320 x 568 at 2x, is the default; "large" is 390 x 844 at 3x.
    static const std::vector<DeviceModel>& all();
    static const DeviceModel& defaultModel();
    static std::optional<DeviceModel> named(std::string_view name);
};
