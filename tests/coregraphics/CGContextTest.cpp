#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Canvas.h"
#include "coregraphics/CGContext.h"

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

// Fills a 40 x 10 canvas red inside the clip and reports which columns took it.
TEST(CGContext, ClipsToTheStandardisedRectangle) {
    struct Case {
        CGRect clip;
        int paintedFrom, paintedTo;  // columns; equal when nothing is painted
    };
    const Case cases[] = {
        {CGRectMake(-40, 0, 40, 10), 0, 0},
        {CGRectMake(0, 0, -40, 10), 0, 0},
        {CGRectMake(30, 0, -20, 10), 10, 30},
        {CGRectMake(10, 10, 20, -10), 10, 30},
        {CGRectMake(40, 10, -40, -10), 0, 40},
        {CGRectMake(20, 0, 0, 10), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip (" << c.clip.origin.x << ", " << c.clip.origin.y << ", "
                                        << c.clip.size.width << ", " << c.clip.size.height << ")");
        Canvas canvas(40, 10);
        ColorHolder red = rgbColor(1, 0, 0);
        CGContextClipToRect(canvas.context(), c.clip);
        CGContextSetFillColorWithColor(canvas.context(), red.get());
        CGContextFillRect(canvas.context(), CGRectMake(0, 0, 40, 10));
        auto image = canvas.read();
        for (int x = 0; x < 40; ++x) {
            const bool painted = x >= c.paintedFrom && x < c.paintedTo;
            EXPECT_EQ(image->at(x, 5), painted ? redPixel : transparentPixel) << "column " << x;
        }
    }
}

TEST(CGContext, PaintsGreyAndRGBColoursLimitedToTheirRange) {
    struct Case {
        const char* name;
        ColorHolder color;
        Pixel expected;
    };
    Case cases[] = {
        {"grey", greyColor(0.5), {128, 128, 128, 255}},
        {"grey above white", greyColor(2, 1), whitePixel},
        {"grey with alpha above 1", greyColor(-1, 3), blackPixel},
        {"RGB beyond its range", rgbColor(2, -1, 0.5), {255, 0, 128, 255}},
        {"RGB half transparent", rgbColor(0, 0, 1, 0.5), {0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 4);
        CGContextSetFillColorWithColor(canvas.context(), c.color.get());
        CGContextFillRect(canvas.context(), CGRectMake(0, 0, 4, 4));
        EXPECT_TRUE(near(canvas.read()->at(2, 2), c.expected, 1));
    }
}

TEST(CGContext, RestoresClipAndFillColour) {
    Canvas canvas(40, 10);
    ColorHolder red = rgbColor(1, 0, 0), green = rgbColor(0, 1, 0);
    CGContextSetFillColorWithColor(canvas.context(), red.get());
    CGContextSaveGState(canvas.context());
    CGContextSetFillColorWithColor(canvas.context(), green.get());
    CGContextClipToRect(canvas.context(), CGRectMake(0, 0, 10, 10));
    CGContextRestoreGState(canvas.context());
    CGContextFillRect(canvas.context(), CGRectMake(0, 0, 40, 10));
    auto image = canvas.read();
    EXPECT_EQ(image->at(5, 5), redPixel);
    EXPECT_EQ(image->at(30, 5), redPixel);
}

// Each operation runs inside a saved state; afterwards the context must still
// draw where it is told.
TEST(CGContext, SkipsHostileValuesAndKeepsDrawing) {
    ColorHolder red = rgbColor(1, 0, 0), green = rgbColor(0, 1, 0);
    const CGFloat badComponents[] = {notANumber, 0, 0, 1};
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    ColorHolder badColor(CGColorCreate(space, badComponents));
    CGColorSpaceRelease(space);
    CGColorRef redGreen[] = {red.get(), green.get()};
    CGGradientRef gradient = CGGradientCreateWithColors(nullptr, {redGreen[0], redGreen[1]}, nullptr);
    const CGFloat badLocations[] = {0, notANumber};
    CGGradientRef badGradient = CGGradientCreateWithColors(nullptr, {redGreen[0], redGreen[1]}, badLocations);

    struct Case {
        const char* name;
        std::function<void(CGContextRef)> operation;
    };
    auto fill = [&](CGRect rect) {
        return [&, rect](CGContextRef c) {
            CGContextSetFillColorWithColor(c, red.get());
            CGContextFillRect(c, rect);
        };
    };
    auto clip = [](CGRect rect) { return [rect](CGContextRef c) { CGContextClipToRect(c, rect); }; };
    auto draw = [&](CGGradientRef g, CGPoint start, CGPoint end) {
        return [=](CGContextRef c) { CGContextDrawLinearGradient(c, g, start, end, 3); };
    };
    const Case cases[] = {
        {"fill at NaN", fill(CGRectMake(notANumber, 0, 10, 10))},
        {"fill of infinite width", fill(CGRectMake(0, 0, infinity, 10))},
        {"fill from minus infinity", fill(CGRectMake(-infinity, -infinity, infinity, infinity))},
        {"fill of 1e300", fill(CGRectMake(-1e300, -1e300, 2e300, 2e300))},
        {"fill overflowing to infinity", fill(CGRectMake(1e308, 0, 1e308, 10))},
        {"clip to NaN", clip(CGRectMake(0, notANumber, 10, 10))},
        {"clip to infinity", clip(CGRectMake(0, 0, infinity, -infinity))},
        {"clip to 1e300", clip(CGRectMake(-1e300, 0, 1e300, 1e300))},
        {"gradient from NaN", draw(gradient, CGPointMake(notANumber, 0), CGPointMake(10, 0))},
        {"gradient to infinity", draw(gradient, CGPointMake(0, 0), CGPointMake(infinity, 0))},
        {"gradient over 1e300", draw(gradient, CGPointMake(-1e300, 0), CGPointMake(1e300, 0))},
        {"gradient without length", draw(gradient, CGPointMake(5, 5), CGPointMake(5, 5))},
        {"gradient 1e-300 long", draw(gradient, CGPointMake(5, 5), CGPointMake(5 + 1e-300, 5))},
        {"gradient with a NaN location", draw(badGradient, CGPointMake(0, 0), CGPointMake(10, 0))},
        {"null gradient", draw(nullptr, CGPointMake(0, 0), CGPointMake(10, 0))},
        {"fill colour NaN", [&](CGContextRef c) {
             CGContextSetFillColorWithColor(c, badColor.get());
             CGContextFillRect(c, CGRectMake(0, 0, 40, 10));
         }},
        {"null fill colour", [&](CGContextRef c) {
             CGContextSetFillColorWithColor(c, nullptr);
             CGContextFillRect(c, CGRectMake(0, 0, 40, 10));
         }},
        {"scale by 0", [](CGContextRef c) { CGContextScaleCTM(c, 0, 0); }},
        {"scale by NaN", [](CGContextRef c) { CGContextScaleCTM(c, notANumber, 1); }},
        {"scale by 1e300", [](CGContextRef c) { CGContextScaleCTM(c, 1e300, 1e300); }},
        {"translate by 1e300", [](CGContextRef c) { CGContextTranslateCTM(c, 1e300, 0); }},
        {"translate by infinity", [](CGContextRef c) { CGContextTranslateCTM(c, 0, -infinity); }},
        {"restores without saves", [](CGContextRef c) {
             for (int i = 0; i < 3; ++i) CGContextRestoreGState(c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 10);
        CGContextSaveGState(canvas.context());
        c.operation(canvas.context());
        CGContextRestoreGState(canvas.context());
        EXPECT_EQ(cairo_status(CGContextGetCairo(canvas.context())), CAIRO_STATUS_SUCCESS);
        CGContextSetFillColorWithColor(canvas.context(), green.get());
        CGContextFillRect(canvas.context(), CGRectMake(35, 0, 5, 10));
        EXPECT_EQ(canvas.read()->at(37, 5), greenPixel);
    }
    CGGradientRelease(gradient);
    CGGradientRelease(badGradient);
}

TEST(CGContext, IgnoresANullContext) {
    ColorHolder red = rgbColor(1, 0, 0);
    EXPECT_EQ(CGCairoContextCreate(nullptr), nullptr);
    CGContextSaveGState(nullptr);
    CGContextClipToRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextSetFillColorWithColor(nullptr, red.get());
    CGContextFillRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextDrawLinearGradient(nullptr, nullptr, CGPointMake(0, 0), CGPointMake(1, 1), 0);
    CGContextRestoreGState(nullptr);
    CGContextRelease(nullptr);
    EXPECT_EQ(CGContextGetCairo(nullptr), nullptr);
}
