// Draws a level bar as the screen would and reads the pixels back from the PNG.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "QuorvelView.h"
#include "SettingsFixture.h"
#include "StatusBarHook.h"
#include "coregraphics/CGContext.h"
#include "foundation/NSRunLoop.h"
#include "support/IncrementalRendering.h"
#include "support/PngImage.h"
#include "support/SettingsBodies.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIStatusBar.h"

namespace {

constexpr int width = 200;
constexpr int height = 4;
const Pixel orangePixel{255, 128, 0, 255};

struct Probe {
    int x;
    Pixel expected;
};

struct DrawCase {
    const char* name;
    std::string settings;
    double level;
    std::vector<Probe> probes;
};

Pixel mix(const Pixel& a, const Pixel& b, double t) {
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

using SettingsBodies::gradient;
using SettingsBodies::staticColors;

class QuorvelViewDrawingTest : public SettingsFixture, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(QuorvelViewDrawingTest, PaintsTheLevelFractionOfTheWidth) {
    device.addBattery("BAT0", 50, 100);
    loadSettings(GetParam().settings);
    auto view = QuorvelView::alloc();
    view->initWithFrame(CGRectMake(0, 0, width, height));
    view->lastReading = GetParam().level;

    const auto png = device.root() / "bar.png";
    std::string error;
    ASSERT_TRUE(UIRenderer::writePNG(*view, 1.0, png, &error)) << error;
    PngImage image(png);
    ASSERT_EQ(image.width(), width);
    for (const Probe& probe : GetParam().probes)
        for (int y = 0; y < height; ++y)
            EXPECT_TRUE(near(image.at(probe.x, y), probe.expected, 3)) << "at x = " << probe.x << ", y = " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QuorvelViewDrawingTest,
    ::testing::Values(
        // The empty colour at the left edge, the full colour at the right edge of the whole width.
        DrawCase{"gradient_full", gradient, 1.0,
                 {{0, redPixel}, {width - 1, greenPixel}, {width / 2, mix(redPixel, greenPixel, 0.5)}}},
        DrawCase{"gradient_half",
                 gradient,
                 0.5,
                 {{0, redPixel}, {width / 2 - 1, mix(redPixel, greenPixel, 0.5)}, {width / 2 + 1, transparentPixel},
                  {width - 1, transparentPixel}}},
        DrawCase{"gradient_above_full_paints_the_whole_width", gradient, 1.05, {{0, redPixel}, {width - 1, greenPixel}}},
        DrawCase{"static_color_at_or_above", staticColors, 0.57, {{0, bluePixel}, {113, bluePixel}, {115, transparentPixel}}},
        DrawCase{"static_color_next_one_up", staticColors, 0.61, {{0, whitePixel}}},
        DrawCase{"no_static_color_above", staticColors, 0.81, {{0, greenPixel}}},
        DrawCase{"search_starts_above_7_percent", "<key>7</key><string>ff0000ff</string>", 0.07, {{0, redPixel}}},
        DrawCase{"first_present_key_ends_the_search",
                 "<key>60</key><string>#0000ff</string><key>80</key><string>ffffffff</string>", 0.57,
                 {{0, orangePixel}}},
        DrawCase{"gradient_with_a_missing_colour_uses_the_fallback",
                 "<key>useGradient</key><true/><key>fullColor</key><string>ff00ff00</string>", 0.9,
                 {{0, greenPixel}, {width - 1, transparentPixel}}},
        DrawCase{"fallback_red_at_limit", "", 0.3, {{0, redPixel}, {59, redPixel}, {61, transparentPixel}}},
        DrawCase{"fallback_orange_at_limit", "", 0.65, {{0, orangePixel}}},
        DrawCase{"fallback_green_above", "", 0.66, {{0, greenPixel}}},
        DrawCase{"above_full_skips_the_search", "<key>100</key><string>ff0000ff</string>", 1.05,
                 {{0, greenPixel}, {width - 1, greenPixel}}},
        DrawCase{"empty_paints_nothing", "", 0.0, {{0, transparentPixel}}},
        // A failed reading is -1: it is no charge, so the bar shows nothing and
        // needs no colour. The view returns before it clips or looks for a
        // colour, rather than trusting a clip of negative width (standardised,
        // a strip left of the bar) to come out empty.
        DrawCase{"failed_reading_paints_nothing", staticColors, -1.0, {{0, transparentPixel}, {width - 1, transparentPixel}}},
        DrawCase{"failed_reading_paints_nothing_in_gradient_mode", gradient, -1.0, {{0, transparentPixel}}},
        DrawCase{"hugely_negative_reading_paints_nothing", staticColors, -2147483648.0,
                 {{0, transparentPixel}, {width - 1, transparentPixel}}},
        DrawCase{"not_a_number_paints_nothing", "", std::numeric_limits<double>::quiet_NaN(), {{0, transparentPixel}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The strip's right edge at a width that float cannot hold. A 32-bit device
// holds the view's width as the nearest float, and the strip's width, the
// level's part of it, in float again; the edge is then placed in 1/256 of a
// pixel. Where the two kinds land on different sides of such a step, the
// column under the edge gets a different alpha; every other column is the same.
TEST_F(SettingsFixture, TheStripsRightEdgeFollowsTheKindOfDevice) {
    struct EdgeCase {
        double width;  // of the view, in points
        double level;
        double scale;
        int on64, on32;  // alpha of the column under the strip's right edge
    };
    const EdgeCase cases[] = {
        {200.5, 0.5, 2, 128, 128},  // float holds it all: the same on both
        {321.8, 0.82, 2, 193, 192},
        {320.1, 0.91, 3, 223, 224},
        {321.51, 0.99, 1, 75, 76},
    };
    device.addBattery("BAT0", 100, 100);
    loadSettings("");
    const bool floatCoordinates = sizeof(CGFloat) == sizeof(float);
    for (const EdgeCase& c : cases) {
        auto view = QuorvelView::alloc();
        view->initWithFrame(CGRectMake(0, 0, c.width, height));
        view->lastReading = c.level;
        const auto png = device.root() / "edge.png";
        std::string error;
        ASSERT_TRUE(UIRenderer::writePNG(*view, c.scale, png, &error)) << error;
        PngImage image(png);
        const int edge = static_cast<int>(std::floor(c.width * c.level * c.scale));
        EXPECT_EQ(image.at(edge - 1, 0).a, 255) << c.width;
        EXPECT_EQ(image.at(edge, 0).a, floatCoordinates ? c.on32 : c.on64) << c.width << " x " << c.level;
    }
}

TEST_F(SettingsFixture, TheRectGivenToDrawRectDoesNotLimitThePainting) {
    device.addBattery("BAT0", 100, 100);
    loadSettings("");
    auto view = QuorvelView::alloc();
    view->initWithFrame(CGRectMake(0, 0, width, height));
    // A bare drawing pass into an image, handing drawRect: a small rect.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    CGContextRef context = CGCairoContextCreate(cr);
    UIGraphicsPushContext(context);
    objc_msgSend<void, CGRect>(view.get(), "drawRect:", CGRectMake(0, 0, 1, 1));
    UIGraphicsPopContext();
    CGContextRelease(context);
    cairo_destroy(cr);
    const auto png = device.root() / "rect.png";
    cairo_surface_write_to_png(surface, png.c_str());
    cairo_surface_destroy(surface);
    EXPECT_TRUE(near(PngImage(png).at(width - 1, 0), greenPixel));
}

TEST_F(SettingsFixture, ANewReadingRepaintsTheBarAndNothingElseOfTheStatusBar) {
    device.addBattery("BAT0", 80, 100);
    loadSettings("<key>enabled</key><true/><key>barHeight</key><real>3</real>" + gradient);
    auto statusBar = UIStatusBar::alloc();
    statusBar->initWithFrame(CGRectMake(0, 0, 320, 20));
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*statusBar, 2));
    UIView* bar = statusBar->viewWithTag(quorvelBarTag);
    ASSERT_NE(bar, nullptr);

    device.addBattery("BAT0", 30, 100);
    NSRunLoop::mainRunLoop().advanceClock(QuorvelView::samplingInterval);
    const auto damage = renderer.render(*statusBar, 2);
    ASSERT_TRUE(damage);
    const CGRect frame = bar->frame();
    const UIPixelRect barPixels{int(frame.origin.x * 2), int(frame.origin.y * 2), int(std::ceil(frame.size.width * 2)),
                                int(std::ceil(frame.size.height * 2))};
    EXPECT_EQ(*damage, std::vector<UIPixelRect>{barPixels});
    EXPECT_TRUE(matchesFullRender(renderer, *statusBar, 2));
}

}  // namespace
