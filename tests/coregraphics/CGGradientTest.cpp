/*
 * Draws linear gradients and checks the pixels they leave, then asks a gradient whether it amounts
 * to one solid colour. Some tests draw on a Canvas and compare its PNG with expected colours; the
 * parameterised ones draw in an ImagePair next to the same gradient painted with Cairo and accept
 * no difference at all. Colours and gradients travel in owning pointers, and makeGradient uses up
 * the colours it is given, so a gradient is drawn on its own references alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ImagePair.h"
#include "coregraphics/CGGradient.h"

namespace {

// Hands the reference back through CGGradientRelease instead of delete. A unique_ptr skips its
// deleter when it holds null, so a gradient that could not be made needs no check here.
struct GradientReleaser {
    void operator()(CGGradientRef gradient) const { CGGradientRelease(gradient); }
};
using GradientHolder = std::unique_ptr<CGGradient, GradientReleaser>;

// The gradient keeps its colours: ours are gone before it is drawn.
GradientHolder makeGradient(std::vector<ColorHolder> colors, const CGFloat* locations = nullptr) {
    // These are borrowed pointers: `colors` owns them until the call is over, long enough for the
    // gradient to take what it needs.
    std::vector<CGColorRef> refs;
    for (const auto& color : colors) refs.push_back(color.get());
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    GradientHolder gradient(CGGradientCreateWithColors(space, refs, locations));
    CGColorSpaceRelease(space);
    return gradient;
}

GradientHolder redToGreen() {
    std::vector<ColorHolder> colors;
    colors.push_back(rgbColor(1, 0, 0));
    colors.push_back(rgbColor(0, 1, 0));
    return makeGradient(std::move(colors));
}

}  // namespace

TEST(CGGradient, IsNullWithoutColoursOrWithANullColour) {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    ColorHolder red = rgbColor(1, 0, 0);
    EXPECT_EQ(CGGradientCreateWithColors(space, {}, nullptr), nullptr);
    EXPECT_EQ(CGGradientCreateWithColors(space, {red.get(), nullptr}, nullptr), nullptr);
    // One colour is enough. This gradient is held as a plain reference, hence the release by hand.
    CGGradientRef single = CGGradientCreateWithColors(space, {red.get()}, nullptr);
    EXPECT_NE(single, nullptr);
    CGGradientRelease(single);
    CGColorSpaceRelease(space);
}

// A canvas 120 pixels wide, clipped to 10..110, with the axis from x = 30 to
// x = 91: pixel 60's centre lies halfway.
TEST(CGGradient, PaintsAlongTheAxisAndPastItsEndsOnlyAsAsked) {
    struct Case {
        CGGradientDrawingOptions options;
        Pixel beforeStart;  // at x = 20
        Pixel afterEnd;     // at x = 100
    };
    const Case cases[] = {
        {0, transparentPixel, transparentPixel},
        {kCGGradientDrawsBeforeStartLocation, redPixel, transparentPixel},
        {kCGGradientDrawsAfterEndLocation, transparentPixel, greenPixel},
        {kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation, redPixel, greenPixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options);
        Canvas canvas(120, 10);
        GradientHolder gradient = redToGreen();
        // The clip leaves ten pixels free at either side, so the checks at 0, 9, 110 and 119 show
        // that ends carried on still stop at the clip.
        CGContextClipToRect(canvas.context(), CGRectMake(10, 0, 100, 10));
        // The axis is 61 long: the centre of pixel 60 is at 60.5, and (60.5 - 30) / 61 = 0.5,
        // which mixes red and green to 128 each.
        CGContextDrawLinearGradient(canvas.context(), gradient.get(), CGPointMake(30, 5), CGPointMake(91, 5),
                                    c.options);
        auto image = canvas.read();
        ASSERT_TRUE(image->valid());
        // The axis runs along y = 5; the top and bottom rows show that the colour spreads across
        // it over the whole height.
        for (int y : {0, 9}) {
            SCOPED_TRACE(testing::Message() << "row " << y);
            // Pixel 30's centre is already 0.5 / 61 along the axis, about 2 of 255 away from pure
            // red, and pixel 90 is as far from pure green: hence a tolerance.
            EXPECT_TRUE(near(image->at(30, y), redPixel, 4));
            EXPECT_TRUE(near(image->at(90, y), greenPixel, 4));
            EXPECT_TRUE(near(image->at(60, y), {128, 128, 0, 255}, 2));
            EXPECT_TRUE(near(image->at(20, y), c.beforeStart, 0));
            EXPECT_TRUE(near(image->at(100, y), c.afterEnd, 0));
            for (int x : {0, 9, 110, 119}) EXPECT_EQ(image->at(x, y), transparentPixel) << "outside the clip at " << x;
        }
    }
}

// Three colours on an axis as long as the canvas is wide: every pixel but the
// first and last must hold the colour interpolated at its centre.
TEST(CGGradient, PlacesColoursAtTheirLocationsOrEvenly) {
    struct Case {
        const char* name;
        std::vector<CGFloat> locations;  // empty: evenly spaced
        CGFloat green;                   // where the middle colour should sit
    };
    const Case cases[] = {
        {"evenly spaced", {}, 0.5},
        {"explicit", {0, 0.25, 1}, 0.25},
    };
    constexpr int width = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ColorHolder> colors;
        colors.push_back(rgbColor(1, 0, 0));
        colors.push_back(rgbColor(0, 1, 0));
        colors.push_back(rgbColor(0, 0, 1));
        // An empty vector's data() need not be null, so the evenly spaced case passes nullptr
        // itself.
        GradientHolder gradient = makeGradient(std::move(colors), c.locations.empty() ? nullptr : c.locations.data());
        Canvas canvas(width, 4);
        CGContextDrawLinearGradient(canvas.context(), gradient.get(), CGPointMake(0, 0), CGPointMake(width, 0), 0);
        auto image = canvas.read();
        for (int x = 1; x < width - 1; ++x) {
            // Position of the pixel's centre along the axis, 0 to 1. toGreen climbs to 1 at the
            // middle colour and stays there; toBlue stays 0 until then. For green at 0.25 and x =
            // 49, t is 0.495, toGreen 1 and toBlue 0.245 / 0.75 = 0.327, giving 0, 172, 83.
            const double t = (x + 0.5) / width;
            const double toGreen = std::min(t / c.green, 1.0);
            const double toBlue = std::max(0.0, (t - c.green) / (1 - c.green));
            const Pixel expected{int(std::lround(255 * (1 - toGreen))), int(std::lround(255 * (toGreen - toBlue))),
                                 int(std::lround(255 * toBlue)), 255};
            EXPECT_TRUE(near(image->at(x, 2), expected, 2)) << "column " << x;
        }
    }
}

namespace {

// One gradient to paint both ways. The image size counts pixels while the clip and the axis are in
// points, which `scale` turns into pixels.
struct PaintingCase {
    const char* name;
    int width, height;
    double scale;
    CGRect clip;  // in points, within the image
    CGPoint start, end;
    CGGradientDrawingOptions options;
    std::array<double, 4> first, second;  // the colours at 0 and at 1
    bool overBackground = false;          // both images start filled with a translucent colour
};

// A gradient painted with Cairo directly, as the context painted every
// gradient before it took shortcuts: the reference for its pixels.
void paintWithCairoGradient(cairo_t* cr, const PaintingCase& c) {
    cairo_save(cr);
    // The context is already scaled by ImagePair, so the clip and the axis go in as points, as
    // they do for the drawing context.
    cairo_rectangle(cr, c.clip.origin.x, c.clip.origin.y, c.clip.size.width, c.clip.size.height);
    cairo_clip(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(c.start.x, c.start.y, c.end.x, c.end.y);
    cairo_pattern_add_color_stop_rgba(pattern, 0, c.first[0], c.first[1], c.first[2], c.first[3]);
    cairo_pattern_add_color_stop_rgba(pattern, 1, c.second[0], c.second[1], c.second[2], c.second[3]);
    // Any option at all becomes PAD, which carries on both ends. A case must therefore ask for
    // both ends or neither: with just one, this reference would paint more than was asked.
    cairo_pattern_set_extend(pattern, c.options ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr, pattern);
    // With EXTEND_NONE the pattern is transparent off the axis, and painting that over the image
    // leaves what is there.
    cairo_paint(cr);
    // The context holds its own reference to its source, so ours can go before the restore.
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

class GradientPaintingTest : public ::testing::TestWithParam<PaintingCase> {};

// The context paints a gradient of one colour as a solid fill, and a gradient
// that covers the whole clip with its ends carried on, where either gives the
// same pixels; the pixels stay exactly those of the plain gradient, also where
// the clip's edge or the axis's ends cut pixels.
TEST_P(GradientPaintingTest, PaintsThePixelsOfThePlainGradient) {
    const PaintingCase& c = GetParam();
    ImagePair images(c.width, c.height, c.scale);
    GradientHolder gradient = makeGradient([&] {
        std::vector<ColorHolder> colors;
        colors.push_back(rgbColor(c.first[0], c.first[1], c.first[2], c.first[3]));
        colors.push_back(rgbColor(c.second[0], c.second[1], c.second[2], c.second[3]));
        return colors;
    }());

    // Both images get the same backdrop, before any clip, so that blending with what lies
    // underneath is compared as well.
    if (c.overBackground)
        for (cairo_t* cr : {CGContextGetCairo(images.context()), images.cairo()}) {
            cairo_set_source_rgba(cr, 0.1, 0.7, 0.3, 0.6);
            cairo_paint(cr);
        }
    CGContextSaveGState(images.context());
    CGContextClipToRect(images.context(), c.clip);
    CGContextDrawLinearGradient(images.context(), gradient.get(), c.start, c.end, c.options);
    CGContextRestoreGState(images.context());
    paintWithCairoGradient(images.cairo(), c);

    EXPECT_EQ(images.firstDifference(), std::nullopt);
}

constexpr CGGradientDrawingOptions bothEnds = kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation;

constexpr std::array<double, 4> red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, orange{1, 0.5, 0, 1};

// The level bar: 390 x 2 points at scale 3, the axis from the right edge to the left.
PaintingCase bar(const char* name, double level, std::array<double, 4> first, std::array<double, 4> second,
                 bool overBackground = false) {
    // The axis starts at x = 390, so `first` sits at the right edge, and `level` sets only the
    // clip's width. At 0.57 that is 222.3 points or 666.9 pixels, so the clip cuts through pixel
    // 666; at 0.1 / 390 it is 0.1 point, or 0.3 of a pixel.
    return {name, 1170, 6, 3, CGRectMake(0, 0, 390 * level, 2), {390, 1}, {0, 1}, 0, first, second, overBackground};
}

// The names become part of the test names, and GoogleTest wants those unique and made of letters,
// digits and underscores. A case that leaves out the last field starts on a transparent image.
INSTANTIATE_TEST_SUITE_P(
    Cases, GradientPaintingTest,
    ::testing::Values(
        bar("bar_blue", 0.57, blue, blue),
        bar("bar_orange", 0.07, orange, orange),
        bar("bar_full", 1, green, green),
        bar("bar_a_sliver", 0.1 / 390, red, red),
        bar("bar_over_a_background", 0.33, orange, orange, true),
        bar("bar_gradient", 0.57, green, red),
        bar("bar_gradient_full", 1, green, red),
        bar("bar_gradient_translucent", 0.9, {0, 1, 0, 0.5}, {1, 0, 0, 0.25}, true),
        PaintingCase{"translucent", 200, 8, 1, CGRectMake(0, 0, 123.4, 8), {200, 4}, {0, 4}, 0, {0.2, 0.4, 0.6, 0.5},
                     {0.2, 0.4, 0.6, 0.5}},
        PaintingCase{"translucent_over_a_background", 200, 8, 1, CGRectMake(0, 0, 77.7, 8), {200, 4}, {0, 4}, 0,
                     {1, 0, 0, 0.5}, {1, 0, 0, 0.5}, true},
        PaintingCase{"fractional_clip_left_to_right", 100, 10, 1, CGRectMake(10.3, 0.5, 50.6, 9), {0, 5}, {100, 5}, 0,
                     {0.9, 0.1, 0.3, 0.8}, {0.9, 0.1, 0.3, 0.8}},
        PaintingCase{"scale_2", 200, 20, 2, CGRectMake(0, 0, 33.33, 10), {100, 5}, {0, 5}, 0, {1, 0.5, 0.25, 0.75},
                     {0.3, 0.2, 0.1, 1}},
        PaintingCase{"vertical", 10, 100, 1, CGRectMake(0, 20.5, 10, 30), {5, 0}, {5, 100}, 0, blue, red},
        PaintingCase{"diagonal", 100, 100, 1, CGRectMake(30, 30, 20, 20), {0, 0}, {100, 100}, 0, red, green},
        // The gradient leaves pixels of the clip unpainted: no shortcut applies.
        PaintingCase{"axis_inside_the_clip", 100, 10, 1, CGRectMake(0, 0, 100, 10), {20, 5}, {80, 5}, 0, green, green},
        PaintingCase{"axis_inside_the_clip_two_colours", 100, 10, 1, CGRectMake(0, 0, 100, 10), {20, 5}, {80, 5}, 0,
                     green, blue},
        PaintingCase{"end_within_a_pixel_of_the_clip_edge", 100, 10, 1, CGRectMake(0, 0, 60.3, 10), {0, 5},
                     {60.3, 5}, 0, red, blue},
        PaintingCase{"both_ends_carried_on", 100, 10, 1, CGRectMake(0, 0, 100, 10), {20, 5}, {80, 5}, bothEnds,
                     {0, 0, 1, 0.6}, {0, 0, 1, 0.6}}),
    [](const auto& info) { return std::string(info.param.name); });

// A gradient counts as solid when its stops share one paintable colour and reach from 0 to 1.
// Equal stops at 0 and 0.5 fail this, as do equal stops whose red is NaN.
TEST(CGGradient, OfOneColourSpanningTheAxisIsSolid) {
    struct Case {
        const char* name;
        // Each colour is red, green, blue, alpha, with one location per colour.
        std::vector<std::array<CGFloat, 4>> colors;
        std::vector<CGFloat> locations;
        bool solid;
    };
    const Case cases[] = {
        {"opaque red", {{1, 0, 0, 1}, {1, 0, 0, 1}}, {0, 1}, true},
        {"the built-in orange", {{1, 0.5, 0, 1}, {1, 0.5, 0, 1}}, {0, 1}, true},
        {"a colour from hex text",
         {{0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1}, {0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1}},
         {0, 1},
         true},
        {"three stops", {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, {0, 0.5, 1}, true},
        {"two colours", {{1, 0, 0, 1}, {0, 1, 0, 1}}, {0, 1}, false},
        {"stops not reaching the end", {{1, 0, 0, 1}, {1, 0, 0, 1}}, {0, 0.5}, false},
        {"a colour that cannot be painted", {{NAN, 0, 0, 1}, {NAN, 0, 0, 1}}, {0, 1}, false},
    };
    for (const Case& c : cases) {
        std::vector<ColorHolder> colors;
        for (const auto& [r, g, b, a] : c.colors) colors.push_back(rgbColor(r, g, b, a));
        GradientHolder gradient = makeGradient(std::move(colors), c.locations.data());
        double rgba[4];
        EXPECT_EQ(CGGradientGetSolidCairoRGBA(gradient.get(), rgba), c.solid) << c.name;
    }
}

}  // namespace
