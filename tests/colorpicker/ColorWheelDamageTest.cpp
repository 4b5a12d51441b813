// The picker rendered incrementally while its colour changes: the same pixels
// as full renders, and a change of hue repaints the marker's old and new places
// and the sliders, not the whole wheel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "colorpicker/ColorWheelBrightnessSlider.h"
#include "colorpicker/ColorWheelOpacitySlider.h"
#include "support/IncrementalRendering.h"
#include "uikit/RenderedImage.h"
#include "uikit/UITouchDriver.h"

namespace {

// The wheel with its two sliders below it, as the Settings app shows them, or
// without them.
struct Picker {
    explicit Picker(CGFloat side = 300, bool sliders = true) {
        root = makeView(CGRectMake(0, 0, side + 20, sliders ? side + 100 : side), UIColor::whiteColor());
        wheel = makeView<ColorWheelView>(CGRectMake(10, 0, side, side));
        root->addSubview(wheel);
        if (!sliders) return;
        brightness = makeView<ColorWheelBrightnessSlider>(CGRectMake(10, side + 10, side, 30));
        brightness->attachToColorWheel(wheel.get());
        root->addSubview(brightness);
        opacity = makeView<ColorWheelOpacitySlider>(CGRectMake(10, side + 50, side, 30));
        opacity->attachToColorWheel(wheel.get());
        root->addSubview(opacity);
    }

    std::shared_ptr<UIView> root;
    std::shared_ptr<ColorWheelView> wheel;
    std::shared_ptr<ColorWheelBrightnessSlider> brightness;
    std::shared_ptr<ColorWheelOpacitySlider> opacity;
};

// 2050 pixels a side at 20.5: the wheel is computed at its cap of 2048 and
// scaled; a picture that large takes its time, so without the sliders and with
// fewer steps. Each size is a test of its own, so each has a whole timeout
// under emulation.
struct PickerSize {
    CGFloat side, scale;
    bool sliders;
    int steps;
};

class ColorWheelDamageAtScale : public testing::TestWithParam<PickerSize> {};

TEST_P(ColorWheelDamageAtScale, EveryChangeOfColourMatchesAFullRender) {
    const PickerSize size = GetParam();
    Picker picker(size.side, size.sliders);
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*picker.root, size.scale));
    // The same start for every size: the same steps.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int step = 0; step < size.steps; ++step) {
        const int kind = step % 6;
        if (kind < 3) picker.wheel->setHue(unit(random), unit(random));
        else if (kind == 3) picker.wheel->setBrightness(unit(random));
        else if (kind == 4) picker.wheel->setOpacity(unit(random));
        else picker.wheel->setColor(UIColor::colorWithRed(unit(random), unit(random), unit(random), unit(random)));
        ASSERT_TRUE(renderer.render(*picker.root, size.scale));
        ASSERT_TRUE(matchesFullRender(renderer, *picker.root, size.scale)) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ColorWheelDamageAtScale,
                         testing::Values(PickerSize{300, 1, true, 12}, PickerSize{300, 2, true, 12},
                                         PickerSize{300, 2.5, true, 12}, PickerSize{300, 3, true, 12},
                                         PickerSize{100, 20.5, false, 6}),
                         [](const testing::TestParamInfo<PickerSize>& info) {
                             // e.g. "side300_scale2_5"
                             std::string scale = testing::PrintToString(double(info.param.scale));
                             std::replace(scale.begin(), scale.end(), '.', '_');
                             return "side" + std::to_string(int(info.param.side)) + "_scale" + scale;
                         });

TEST(ColorWheelDamage, DraggingRepaintsTheMarkersPlacesAndTheSlidersAlone) {
    constexpr CGFloat scale = 2;
    Picker picker;
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*picker.root, scale));
    const CGPoint centre{160, 150};
    UITouchDriver::touchDown(*picker.root, centre);
    ASSERT_TRUE(renderer.render(*picker.root, scale));
    for (int step = 1; step <= 6; ++step) {
        const CGFloat hueBefore = picker.wheel->hue(), saturationBefore = picker.wheel->saturation();
        const CGPoint before = picker.wheel->pointForHue(hueBefore, saturationBefore);
        UITouchDriver::touchMove(*picker.root, CGPointMake(centre.x + step * 15, centre.y - step * 9));
        const CGPoint now = picker.wheel->pointForHue(picker.wheel->hue(), picker.wheel->saturation());
        const auto damage = renderer.render(*picker.root, scale);
        ASSERT_TRUE(damage);
        // The marker, in the root's points, with a point for its smoothed edge.
        const CGFloat reach = picker.wheel->markerRadius() + 1;
        const CGRect markers{{std::min(before.x, now.x) + 10 - reach, std::min(before.y, now.y) - reach},
                             {std::abs(now.x - before.x) + 2 * reach, std::abs(now.y - before.y) + 2 * reach}};
        for (const UIPixelRect& rect : *damage)
            EXPECT_TRUE(liesWithin(rect, markers, scale) || liesWithin(rect, picker.brightness->frame(), scale) ||
                        liesWithin(rect, picker.opacity->frame(), scale))
                << "step " << step << ": " << testing::PrintToString(rect);
        EXPECT_TRUE(matchesFullRender(renderer, *picker.root, scale)) << "step " << step;
    }
    UITouchDriver::touchUp(*picker.root, centre);
}

TEST(ColorWheelDamage, AChangeOfOpacityLeavesTheWheelAsItIs) {
    Picker picker;
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*picker.root, 2));
    const unsigned drawn = picker.wheel->drawCount();
    picker.wheel->setOpacity(0.3);
    const auto damage = renderer.render(*picker.root, 2);
    ASSERT_TRUE(damage);
    EXPECT_EQ(picker.wheel->drawCount(), drawn);
    for (const UIPixelRect& rect : *damage)
        EXPECT_TRUE(liesWithin(rect, picker.brightness->frame(), 2) || liesWithin(rect, picker.opacity->frame(), 2))
            << testing::PrintToString(rect);
    EXPECT_TRUE(matchesFullRender(renderer, *picker.root, 2));
}

}  // namespace
