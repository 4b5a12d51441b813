/*
 * Builds colours one way and reads them back another: hue, saturation and brightness or a white
 * level come back through getHue, and the named colours come back as raw CGColor components. Two
 * of the tests walk a table of cases and name the current one in a trace. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/DeviceKind.h"
#include "uikit/UIColor.h"

TEST(UIColor, HueSaturationBrightnessRoundTrip) {
    struct Case {
        CGFloat hue, saturation, brightness, alpha;
        CGFloat expectedHue;  // hue wraps around 1
    };
    const Case cases[] = {
        {0, 1, 1, 1, 0},           {0.25, 0.5, 0.75, 1, 0.25}, {0.5, 1, 0.5, 0.3, 0.5},
        {0.75, 0.2, 0.9, 1, 0.75}, {0.9, 1, 1, 0.5, 0.9},      {1.25, 0.6, 0.6, 1, 0.25},
        {-0.25, 0.6, 0.6, 1, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hue " << c.hue << " saturation " << c.saturation << " brightness "
                                        << c.brightness);
        auto color = UIColor::colorWithHue(c.hue, c.saturation, c.brightness, c.alpha);
        // No expected value is negative, so an output that getHue leaves unwritten fails the
        // checks below.
        CGFloat h = -1, s = -1, b = -1, a = -1;
        ASSERT_TRUE(color->getHue(&h, &s, &b, &a));
        EXPECT_NEAR(h, c.expectedHue, inCoordinateType(1e-9));
        EXPECT_NEAR(s, c.saturation, inCoordinateType(1e-9));
        EXPECT_NEAR(b, c.brightness, inCoordinateType(1e-9));
        EXPECT_EQ(a, c.alpha);
    }
}

TEST(UIColor, GreyHasNoSaturation) {
    CGFloat h = -1, s = -1, b = -1;
    // A null pointer is accepted for a component the caller does not want, here alpha.
    ASSERT_TRUE(UIColor::colorWithWhite(0.6, 1)->getHue(&h, &s, &b, nullptr));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(b, static_cast<CGFloat>(0.6));
}

TEST(UIColor, NamedColoursHaveTheirComponents) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<UIColor>()> make;
        std::vector<CGFloat> components;
    };
    // The first three are greys with two components, white and alpha; the others have red, green,
    // blue and alpha.
    const Case cases[] = {
        {"clear", UIColor::clearColor, {0, 0}},          {"black", UIColor::blackColor, {0, 1}},
        {"white", UIColor::whiteColor, {1, 1}},          {"red", UIColor::redColor, {1, 0, 0, 1}},
        {"orange", UIColor::orangeColor, {1, 0.5, 0, 1}}, {"green", UIColor::greenColor, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto uiColor = c.make();
        CGColorRef color = uiColor->CGColor();
        // Must stop on a mismatch, because the vector below reads that many values through a raw
        // pointer.
        ASSERT_EQ(CGColorGetNumberOfComponents(color), c.components.size());
        const CGFloat* components = CGColorGetComponents(color);
        EXPECT_EQ(std::vector<CGFloat>(components, components + c.components.size()), c.components);
    }
}
