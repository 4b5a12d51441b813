#include <gtest/gtest.h>

#include "colorpicker/ColorWheelBrightnessSlider.h"
#include "colorpicker/ColorWheelOpacitySlider.h"
#include "uikit/RenderedImage.h"

namespace {

// The pixel in the middle of the point (x, y) at the scale.
Pixel pointAt(const PngImage& image, double x, double y, double scale) {
    return image.at(int(x * scale), int(y * scale));
}

}  // namespace

TEST(ColorWheelView, DrawsHuesAroundAndSaturationOutwardAtItsBrightness) {
    // 100 points: centre (50, 50), marker 4, wheel radius 46; the marker sits
    // out of the way at hue 1/2, saturation 1/2, that is at (27, 50).
    struct Case {
        const char* name;
        CGPoint point;
        double brightness;
        Pixel expected;
    };
    const Case cases[] = {
        {"red at hue 0 on the rim", {95, 50}, 1, redPixel},
        {"yellow-green at hue 1/4 on the rim", {50, 5}, 1, {128, 255, 0, 255}},
        {"blue at hue 2/3 near the rim", {28, 88}, 1, {0, 0, 255, 255}},
        {"white at the centre", {50, 50}, 1, whitePixel},
        {"pale red half-way out", {73, 50}, 1, {255, 128, 128, 255}},
        {"dark red at brightness 1/2", {95, 50}, 0.5, {128, 0, 0, 255}},
        {"the marker filled with the colour", {27, 50}, 1, {128, 255, 255, 255}},
        {"nothing outside the circle", {2, 2}, 1, transparentPixel},
    };
    Renderings renderings;
    for (double scale : {1.0, 2.0, 3.0})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
            auto wheel = makeView<ColorWheelView>(CGRectMake(0, 0, 100, 100));
            wheel->setHue(0.5, 0.5);
            wheel->setBrightness(c.brightness);
            auto image = renderings.render(*wheel, scale);
            // The rim's pixels are a little less saturated than the rim itself.
            EXPECT_TRUE(near(pointAt(*image, c.point.x, c.point.y, scale), c.expected, 16));
        }
}

TEST(ColorWheelSlider, DrawsItsTrackForTheWheelsColour) {
    auto wheel = makeView<ColorWheelView>(CGRectMake(0, 0, 100, 100));
    wheel->setColor(UIColor::redColor());
    auto brightness = makeView<ColorWheelBrightnessSlider>(CGRectMake(0, 0, 300, 30));
    auto opacity = makeView<ColorWheelOpacitySlider>(CGRectMake(0, 0, 300, 30));
    brightness->attachToColorWheel(wheel.get());
    opacity->attachToColorWheel(wheel.get());
    // The track runs from x 14 to 286; both thumbs sit at its right end.
    auto trackX = [](double value) { return 14 + value * 272; };
    Renderings renderings;
    auto image = renderings.render(*brightness, 2);
    EXPECT_TRUE(near(pointAt(*image, trackX(0.02), 15, 2), {5, 0, 0, 255}, 6)) << "black at the start";
    EXPECT_TRUE(near(pointAt(*image, trackX(0.5), 15, 2), {128, 0, 0, 255}, 6));
    EXPECT_TRUE(near(pointAt(*image, trackX(1), 15, 2), whitePixel, 6)) << "the thumb";
    EXPECT_EQ(pointAt(*image, 150, 2, 2), transparentPixel) << "above the track";

    image = renderings.render(*opacity, 2);
    const Pixel nearlyOpaque = pointAt(*image, trackX(0.9), 15, 2);
    EXPECT_GT(nearlyOpaque.r, 225);
    EXPECT_LT(nearlyOpaque.g, 40);
    const Pixel nearlyClear = pointAt(*image, trackX(0.03), 15, 2);
    EXPECT_GT(nearlyClear.g, 180) << "the checkerboard shows through";

    // The track follows the wheel's colour.
    wheel->setColor(UIColor::colorWithRed(0, 0, 1, 1));
    image = renderings.render(*brightness, 2);
    EXPECT_TRUE(near(pointAt(*image, trackX(0.5), 15, 2), {0, 0, 128, 255}, 6));
}

TEST(ColorWheelSlider, OutlinesItsTrackSoThatItsEndsShowOnWhite) {
    // A white colour on a white row: the opacity track runs from clear to white.
    auto wheel = makeView<ColorWheelView>(CGRectMake(0, 0, 100, 100));
    wheel->setColor(UIColor::whiteColor());
    auto opacity = makeView<ColorWheelOpacitySlider>(CGRectMake(0, 0, 300, 30));
    opacity->attachToColorWheel(wheel.get());
    opacity->setValue(0.5);
    auto row = makeView(CGRectMake(0, 0, 300, 30), UIColor::whiteColor());
    row->addSubview(opacity);
    Renderings renderings;
    auto image = renderings.render(*row, 2);
    // The track is 15 points high around y 15, from x 14 to 286; its left cap is a
    // half circle around (21.5, 15).
    auto darker = [](Pixel p) { return p.r < 235 && p.g < 235 && p.b < 235; };
    EXPECT_TRUE(darker(pointAt(*image, 200, 7.75, 2))) << "the top edge, over white: " << pointAt(*image, 200, 7.75, 2);
    EXPECT_TRUE(darker(pointAt(*image, 15.5, 11.5, 2))) << "the left cap, over a white check";
    EXPECT_TRUE(darker(pointAt(*image, 200, 22.25, 2))) << "the bottom edge";
    EXPECT_EQ(pointAt(*image, 200, 5, 2), whitePixel) << "above the track";
    EXPECT_TRUE(near(pointAt(*image, 282, 15, 2), whitePixel, 6)) << "inside, nearly opaque white";
}
