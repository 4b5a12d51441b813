/*
 * Drives a colour wheel and its brightness and opacity sliders through simulated touches and
 * through their setters, then checks the colour that results. Picker builds the three views in one
 * window, and its two helpers turn a wheel point or a slider value into the window point that
 * UITouchDriver touches. The wheel holds the shared state: both sliders are attached to it and a
 * slider drag changes it, while a colour set on the wheel leaves the sliders where they are. The
 * last test covers the frames a wheel refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "colorpicker/ColorWheelBrightnessSlider.h"
#include "colorpicker/ColorWheelOpacitySlider.h"
#include "support/DeviceKind.h"
#include "uikit/ActionLog.h"
#include "uikit/RenderedImage.h"
#include "uikit/UITouchDriver.h"

namespace {

struct RGBA {
    CGFloat r, g, b, a;
};

RGBA components(const UIColor& color) {
    // Any component that getRed leaves unwritten stays at -1, which matches none of the expected
    // colours, so a failed read shows up as a mismatch instead of passing as black.
    RGBA c{-1, -1, -1, -1};
    color.getRed(&c.r, &c.g, &c.b, &c.a);
    return c;
}

void expectNear(const RGBA& actual, const RGBA& expected, double tolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// A 300-point wheel with its two sliders below it, in a window, as a settings
// row arranges them.
struct Picker {
    std::shared_ptr<UIView> window = makeView(CGRectMake(0, 0, 320, 400));
    std::shared_ptr<ColorWheelView> wheel = makeView<ColorWheelView>(CGRectMake(10, 0, 300, 300));
    std::shared_ptr<ColorWheelBrightnessSlider> brightness =
        makeView<ColorWheelBrightnessSlider>(CGRectMake(10, 310, 300, 30));
    std::shared_ptr<ColorWheelOpacitySlider> opacity = makeView<ColorWheelOpacitySlider>(CGRectMake(10, 350, 300, 30));

    Picker() {
        // The sliders get a raw pointer to the wheel, while Picker's own shared_ptr keeps the
        // wheel alive for the length of a test.
        brightness->attachToColorWheel(wheel.get());
        opacity->attachToColorWheel(wheel.get());
        for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{wheel, brightness, opacity})
            window->addSubview(view);
    }
    // A point of the wheel, in the window.
    CGPoint onWheel(CGPoint point) const { return wheel->convertPoint(point, nullptr); }
    // The window point of a slider's value.
    CGPoint onSlider(const ColorWheelSlider& slider, double value) const {
        // Linear between the ends of the track, and not limited to it. With a track from 14 to
        // 286, the value 0.5 gives 14 + 0.5 * 272 = 150, and -0.5 gives -122, a point left of the
        // slider. The drags past either end rely on this.
        const double x = slider.trackStartX() + value * (slider.trackEndX() - slider.trackStartX());
        return slider.convertPoint(CGPointMake(x, 15), nullptr);
    }
};

}  // namespace

TEST(ColorWheelView, StartsOpaqueWhiteAndGivesBackTheColourItWasGiven) {
    Picker picker;
    expectNear(components(*picker.wheel->color()), {1, 1, 1, 1}, 0);
    EXPECT_EQ(picker.brightness->value(), 1);
    EXPECT_EQ(picker.opacity->value(), 1);

    // The expected parts follow the usual RGB to HSB conversion. Teal has the maximum 0.6 and the
    // minimum 0.2, so its saturation is 0.4 / 0.6 = 2/3. For the bytes 18, 52, 86 the saturation
    // is (86 - 18) / 86, and the hue is (4 + (18 - 52) / 68) / 6 = 7/12.
    const struct {
        const char* name;
        std::shared_ptr<UIColor> color;
        CGFloat hue, saturation, brightness, opacity;
    } cases[] = {
        {"red", UIColor::redColor(), 0, 1, 1, 1},
        {"half-transparent teal", UIColor::colorWithRed(0.2, 0.6, 0.6, 0.5), 0.5, 2.0 / 3, 0.6, 0.5},
        {"grey", UIColor::colorWithWhite(0.25, 0.75), 0, 0, 0.25, 0.75},
        {"from bytes", UIColor::colorWithRed(18 / 255.0, 52 / 255.0, 86 / 255.0, 120 / 255.0), 7.0 / 12, 68 / 86.0,
         86 / 255.0, 120 / 255.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picker.wheel->setColor(c.color);
        // Compares the pointers, so an equal colour built anew would fail here.
        EXPECT_EQ(picker.wheel->color(), c.color) << "the very colour given";
        EXPECT_NEAR(picker.wheel->hue(), c.hue, inCoordinateType(1e-9));
        EXPECT_NEAR(picker.wheel->saturation(), c.saturation, inCoordinateType(1e-9));
        EXPECT_NEAR(picker.wheel->brightness(), c.brightness, inCoordinateType(1e-9));
        EXPECT_NEAR(picker.wheel->opacity(), c.opacity, inCoordinateType(1e-9));
        // Made again from its parts, the colour is the same.
        picker.wheel->setOpacity(picker.wheel->opacity());
        expectNear(components(*picker.wheel->color()), components(*c.color), inCoordinateType(1e-9));
        EXPECT_EQ(picker.brightness->value(), 1) << "sliders stay where they are";
        EXPECT_EQ(picker.opacity->value(), 1);
    }

    // Nothing that is no colour changes it.
    picker.wheel->setColor(UIColor::greenColor());
    // Green was set just before, so a null, NaN or infinite colour that got through, even in part,
    // would show in the check below.
    picker.wheel->setColor(nullptr);
    picker.wheel->setColor(UIColor::colorWithRed(NAN, 0, 0, 1));
    picker.wheel->setColor(UIColor::colorWithRed(0, INFINITY, 0, 1));
    expectNear(components(*picker.wheel->color()), {0, 1, 0, 1}, 0);
}

TEST(ColorWheelView, ATouchPicksHueAndSaturationFromThePoint) {
    Picker picker;
    auto log = ActionLog::alloc();
    log->listenTo(*picker.wheel);
    // 300 points wide: centre (150, 150), marker 12, wheel radius 138.
    ASSERT_EQ(picker.wheel->wheelCenter(), CGPointMake(150, 150));
    ASSERT_EQ(picker.wheel->wheelRadius(), 138);
    // Hue runs counterclockwise from the right, as a fraction of a turn, and saturation is the
    // distance from the centre over 138. The point (81, 150) lies 69 to the left, which gives hue
    // 0.5 and saturation 69 / 138 = 0.5. The corner (299, 299) is about 211 away, so its
    // saturation stops at 1.
    const struct {
        CGPoint point;  // in the wheel
        CGFloat hue, saturation;
    } cases[] = {
        {{288, 150}, 0, 1},     {{150, 12}, 0.25, 1},      {{81, 150}, 0.5, 0.5}, {{150, 219}, 0.75, 0.5},
        {{299, 299}, 0.875, 1}, {{150 + 69, 150 - 69}, 0.125, static_cast<CGFloat>(std::sqrt(2.0) / 2)}, {{150, 150}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.point.x << ", " << c.point.y << ")");
        UITouchDriver::tap(*picker.window, picker.onWheel(c.point));
        EXPECT_NEAR(picker.wheel->hue(), c.hue, inCoordinateType(1e-9));
        EXPECT_NEAR(picker.wheel->saturation(), c.saturation, inCoordinateType(1e-9));
        // And back, onto the rim for a point beyond it.
        const double dx = c.point.x - 150, dy = c.point.y - 150;
        // The factor that pulls a point beyond the rim back onto it: for (299, 299) it is 138 /
        // 210.7, about 0.655, so the expected point is about (247.6, 247.6). The lower limit of
        // 1e-9 avoids dividing by zero at the centre, where the factor becomes 1.
        const double within = std::min(1.0, 138 / std::max(1e-9, std::hypot(dx, dy)));
        const CGPoint back = picker.wheel->pointForHue(c.hue, c.saturation);
        EXPECT_NEAR(back.x, 150 + dx * within, inCoordinateType(1e-9, 300));
        EXPECT_NEAR(back.y, 150 + dy * within, inCoordinateType(1e-9, 300));
        expectNear(components(*picker.wheel->color()),
                   components(*UIColor::colorWithHue(c.hue, c.saturation, 1, 1)), inCoordinateType(1e-9));
    }
    // A drag follows the finger; brightness and opacity stay.
    picker.wheel->setBrightness(0.5);
    UITouchDriver::touchDown(*picker.window, picker.onWheel(CGPointMake(288, 150)));
    UITouchDriver::touchMove(*picker.window, picker.onWheel(CGPointMake(150, 12)));
    UITouchDriver::touchUp(*picker.window, picker.onWheel(CGPointMake(150, 12)));
    EXPECT_NEAR(picker.wheel->hue(), 0.25, inCoordinateType(1e-9));
    EXPECT_EQ(picker.wheel->brightness(), 0.5);
    const auto actions = log->actions();
    // The log has listened since before the first tap, so the count also shows that setBrightness
    // sends no action and that lifting the finger adds none to those of the touch down and the
    // move.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "valueChanged:"), 9);  // 7 taps, 2 in the drag
}

TEST(ColorWheelView, HandlesItsOwnTouchesAndPassesNoneOn) {
    // The window is a table cell's stand-in: a control under the wheel that
    // would see any touch passed on.
    Picker picker;
    auto below = makeView<UIControl>(CGRectMake(0, 0, 320, 400));
    auto log = ActionLog::alloc();
    log->listenTo(*below);
    picker.window->addSubview(below);
    // Added last, the control would lie on top and take the touches itself. At the back it can
    // only receive what the picker's views let through.
    picker.window->sendSubviewToBack(below.get());
    for (const CGPoint point : {picker.onWheel(CGPointMake(150, 150)), picker.onSlider(*picker.brightness, 0.5),
                                picker.onSlider(*picker.opacity, 0.5)})
        UITouchDriver::tap(*picker.window, point);
    EXPECT_TRUE(log->actions().empty());
    // Shows that the log does hear the control; without this, the empty log above would prove
    // nothing.
    UITouchDriver::tap(*picker.window, CGPointMake(5, 5));  // beside them: the control below
    EXPECT_FALSE(log->actions().empty());
}

TEST(ColorWheelSlider, SetsTheWheelsBrightnessAndOpacityAsItMoves) {
    Picker picker;
    picker.wheel->setColor(UIColor::colorWithRed(1, 0, 0, 1));
    ASSERT_EQ(picker.brightness->trackStartX(), 14);
    ASSERT_EQ(picker.brightness->trackEndX(), 286);

    // The rows depend on their order, because each drag starts from the wheel the previous one
    // left. Brightness falls to 0.25, which the opacity drag must keep while it ends at 0 for the
    // value -0.5. The last drag ends at 1 for the value 1.4 and must keep the opacity at 0.
    const struct {
        const char* name;
        ColorWheelSlider* slider;
        std::vector<double> path;  // values along the drag
        CGFloat brightness, opacity;
    } drags[] = {
        {"brightness down", picker.brightness.get(), {1, 0.5, 0.25}, 0.25, 1},
        {"opacity down past the start", picker.opacity.get(), {0.75, 0.3, -0.5}, 0.25, 0},
        {"brightness up past the end", picker.brightness.get(), {0.6, 1.4}, 1, 0},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        UITouchDriver::touchDown(*picker.window, picker.onSlider(*d.slider, d.path.front()));
        for (double value : d.path) UITouchDriver::touchMove(*picker.window, picker.onSlider(*d.slider, value));
        UITouchDriver::touchUp(*picker.window, picker.onSlider(*d.slider, d.path.back()));
        EXPECT_NEAR(picker.wheel->brightness(), d.brightness, inCoordinateType(1e-9));
        EXPECT_NEAR(picker.wheel->opacity(), d.opacity, inCoordinateType(1e-9));
        EXPECT_NEAR(d.slider->value(), d.slider == picker.brightness.get() ? d.brightness : d.opacity,
                    inCoordinateType(1e-9));
        EXPECT_EQ(picker.wheel->hue(), 0) << "the hue stays";
    }
    expectNear(components(*picker.wheel->color()), {1, 0, 0, 0}, inCoordinateType(1e-9));

    // A slider attached to a wheel takes the wheel's value; setting its value
    // leaves the wheel alone.
    auto late = makeView<ColorWheelBrightnessSlider>(CGRectMake(0, 0, 300, 30));
    picker.wheel->setBrightness(0.4);
    late->attachToColorWheel(picker.wheel.get());
    // A slider's value is a float, as every UISlider's.
    EXPECT_NEAR(late->value(), 0.4, 1e-7);
    late->setValue(0.9);
    EXPECT_NEAR(picker.wheel->brightness(), 0.4, inCoordinateType(1e-9));
    // As a float, 0.9 is off by about 2.4e-8, hence a wider tolerance than for the wheel's own
    // values.
    EXPECT_NEAR(late->value(), 0.9, 1e-7);
}

TEST(ColorWheelViewDeathTest, StopsOnAFrameThatIsNotSquare) {
    auto wheel = ColorWheelView::alloc();
    // The death statement runs in a child process, so the wheel in this process is still
    // uninitialised and can be given its first frame below.
    EXPECT_DEATH(wheel->initWithFrame(CGRectMake(0, 0, 300, 200)), "must be square.*300 x 200");
    ASSERT_TRUE(wheel->initWithFrame(CGRectZero));
    wheel->setFrame(CGRectMake(10, 0, 300, 300));
    EXPECT_DEATH(wheel->setFrame(CGRectMake(0, 0, 300, 301)), "must be square");
    // NaN compares unequal even to itself, so two NaN sides do not count as a square. The zero
    // frame above does, and is accepted.
    EXPECT_DEATH(wheel->setFrame(CGRectMake(0, 0, NAN, NAN)), "must be square");
}
