#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Canvas.h"
#include "coregraphics/CGGradient.h"

namespace {

struct GradientReleaser {
    void operator()(CGGradientRef gradient) const { CGGradientRelease(gradient); }
};
using GradientHolder = std::unique_ptr<CGGradient, GradientReleaser>;

// The gradient keeps its colours: ours are gone before it is drawn.
GradientHolder makeGradient(std::vector<ColorHolder> colors, const CGFloat* locations = nullptr) {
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
        CGContextClipToRect(canvas.context(), CGRectMake(10, 0, 100, 10));
        CGContextDrawLinearGradient(canvas.context(), gradient.get(), CGPointMake(30, 5), CGPointMake(91, 5),
                                    c.options);
        auto image = canvas.read();
        ASSERT_TRUE(image->valid());
        for (int y : {0, 9}) {
            SCOPED_TRACE(testing::Message() << "row " << y);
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
        GradientHolder gradient = makeGradient(std::move(colors), c.locations.empty() ? nullptr : c.locations.data());
        Canvas canvas(width, 4);
        CGContextDrawLinearGradient(canvas.context(), gradient.get(), CGPointMake(0, 0), CGPointMake(width, 0), 0);
        auto image = canvas.read();
        for (int x = 1; x < width - 1; ++x) {
            const double t = (x + 0.5) / width;
            const double toGreen = std::min(t / c.green, 1.0);
            const double toBlue = std::max(0.0, (t - c.green) / (1 - c.green));
            const Pixel expected{int(std::lround(255 * (1 - toGreen))), int(std::lround(255 * (toGreen - toBlue))),
                                 int(std::lround(255 * toBlue)), 255};
            EXPECT_TRUE(near(image->at(x, 2), expected, 2)) << "column " << x;
        }
    }
}
