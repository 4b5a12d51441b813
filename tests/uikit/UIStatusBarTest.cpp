/*
 * Checks a 320 × 20 status bar by drawing it and reading pixels, and by asking its items for their
 * state. The drawing tests turn points into pixels through the scale, so the same regions serve at
 * scales 1, 2 and 3. The battery tests put power source readings on a temporary device, which must
 * exist before the bar is made because the bar reads them at that moment. The clock test replaces
 * the date and the run loop's clock, both shared, and resets them at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "RenderedImage.h"
#include "foundation/NSDate.h"
#include "foundation/NSRunLoop.h"
#include "support/InkBounds.h"
#include "uikit/UIStatusBar.h"

namespace {

struct Region {
    const char* name;
    double from, to;  // points along the bar
};

// Measures the near-white pixels between two places along the bar. Points become columns through
// the scale: 120 to 200 points are 240 to 400 at scale 2. The limit of 200 per channel admits the
// lighter pixels of anti-aliased edges and leaves out the darker ones.
InkBounds whiteIn(const PngImage& image, const Region& region, double scale) {
    return inkIn(image, [](const Pixel& p) { return p.r >= 200 && p.g >= 200 && p.b >= 200; }, int(region.from * scale),
                 int(region.to * scale));
}

}  // namespace

TEST(UIStatusBar, DrawsItsItemsInWhiteOnBlack) {
    auto bar = UIStatusBar::alloc();
    ASSERT_TRUE(bar->initWithFrame(CGRectMake(0, 0, 320, 20)));
    const Region items[] = {{"signal", 0, 60}, {"time", 120, 200}, {"battery", 270, 320}};
    // Together with the items these cover the bar from 0 to 320, so white that strays into a gap
    // is noticed.
    const Region empty[] = {{"between signal and time", 60, 120}, {"between time and battery", 200, 270}};
    Renderings renderings;
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        auto image = renderings.render(*bar, scale);
        ASSERT_TRUE(image->valid());
        ASSERT_EQ(image->width(), 320 * scale);
        ASSERT_EQ(image->height(), 20 * scale);
        // Opaque grey everywhere: white, black, and the grey of anti-aliased edges.
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                const Pixel p = image->at(x, y);
                ASSERT_TRUE(p.a == 255 && p.r == p.g && p.g == p.b) << p << " at (" << x << ", " << y << ")";
            }
        for (const Region& item : items) {
            SCOPED_TRACE(item.name);
            // At least ten square points of ink: 10 pixels at scale 1, 40 at scale 2, 90 at scale
            // 3.
            EXPECT_GE(whiteIn(*image, item, scale).pixels, 10 * scale * scale);
        }
        for (const Region& gap : empty) {
            SCOPED_TRACE(gap.name);
            EXPECT_EQ(whiteIn(*image, gap, scale).pixels, 0);
        }
        const InkBounds time = whiteIn(*image, items[1], scale);
        // Both ends are columns that hold ink, hence the + 1: columns 145 to 174 cover 145 to 175,
        // with the centre at 160. The tolerance is 2 points.
        EXPECT_NEAR((time.left + time.right + 1) / 2.0, 160 * scale, 2 * scale) << "the time is centred";
    }
}

namespace {

// Points of the battery item of a 320 × 20 status bar: its body runs from x 285
// to 307 and y 5 to 15, the fill inside it from x 287 to 305.
constexpr double fillLeft = 288, fillRight = 304, fillMiddle = 296, bodyMiddleY = 10;

// Truncates to the pixel that contains the point: y 5.25 at scale 2 is 10.5, so row 10, the first
// row of the battery's body.
Pixel pointAt(const PngImage& image, double x, double y, double scale) {
    return image.at(int(x * scale), int(y * scale));
}

}  // namespace

TEST(UIStatusBar, ItsBatteryShowsTheChargeOfThePowerSources) {
    
    constexpr Pixel green{52, 199, 89, 255};
    struct Case {
        const char* name;
        long long now, full;
        const char* status;
        // No value means the charge cannot be told, which is not the same as 0.0, although neither
        // draws a fill. A level above 1 is reported as it is, 1.2 for 120 of 100, and drawn as
        // full.
        std::optional<double> level;
        // The fill has 18 points, from 287 to 305, so 57% ends near 297.3: the left sample at 288
        // is lit and the right one at 304 is not.
        Pixel left, right;  // the fill's two ends
    };
    const Case cases[] = {
        {"empty", 0, 100, "Discharging", 0.0, blackPixel, blackPixel},
        {"partly charged", 57, 100, "Discharging", 0.57, whitePixel, blackPixel},
        {"full", 100, 100, "Full", 1.0, whitePixel, whitePixel},
        {"above full reads as full", 120, 100, "Full", 1.2, whitePixel, whitePixel},
        {"charging, in green", 57, 100, "Charging", 0.57, green, blackPixel},
        {"a maximum of 0 shows no charge", 5, 0, "Discharging", std::nullopt, blackPixel, blackPixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the bar and anew for each case, so that no battery is left over from the one
        // before.
        TemporaryDevice device;
        device.addBattery("BAT0", c.now, c.full);
        // The line ends in a newline, as sysfs files do, and the status must still be recognised.
        device.write("/sys/class/power_supply/BAT0/status", std::string(c.status) + "\n");
        auto bar = UIStatusBar::alloc();
        ASSERT_TRUE(bar->initWithFrame(CGRectMake(0, 0, 320, 20)));
        EXPECT_EQ(bar->batteryItem()->batteryLevel(), c.level);
        EXPECT_EQ(bar->batteryItem()->isCharging(), std::string(c.status) == "Charging");
        Renderings renderings;
        auto image = renderings.render(*bar, 2);
        EXPECT_TRUE(near(pointAt(*image, fillLeft, bodyMiddleY, 2), c.left, 3)) << pointAt(*image, fillLeft, 10, 2);
        EXPECT_TRUE(near(pointAt(*image, fillRight, bodyMiddleY, 2), c.right, 3));
        EXPECT_EQ(pointAt(*image, 296, 5.25, 2), whitePixel) << "the outline";
        // At 57% the fill reaches past 296, so the middle would be green without the mark; white
        // there shows that the mark lies over the fill.
        if (std::string(c.status) == "Charging")
            EXPECT_TRUE(near(pointAt(*image, fillMiddle, bodyMiddleY, 2), whitePixel, 8)) << "the lightning mark";
    }

    // No power source at all: the outline alone.
    TemporaryDevice none;
    auto bar = UIStatusBar::alloc();
    ASSERT_TRUE(bar->initWithFrame(CGRectMake(0, 0, 320, 20)));
    // No battery gives no level, not a level of 0.
    EXPECT_EQ(bar->batteryItem()->batteryLevel(), std::nullopt);
}

TEST(UIStatusBar, ReadsThePowerSourcesWhenMadeAndWhenToldTheyChanged) {
    TemporaryDevice device;
    device.addBattery("BAT0", 20, 100);
    auto bar = UIStatusBar::alloc();
    ASSERT_TRUE(bar->initWithFrame(CGRectMake(0, 0, 320, 20)));
    EXPECT_EQ(bar->batteryItem()->batteryLevel(), 0.2);

    // New readings under the same name; nothing has told the bar about them yet.
    device.addBattery("BAT0", 90, 100);
    for (int pass = 0; pass < 3; ++pass) {
        // Marks the layout as stale, so that layoutIfNeeded has work to do in each pass.
        bar->setNeedsLayout();
        bar->layoutIfNeeded();
        UIRenderer::display(*bar, 2);
    }
    EXPECT_EQ(bar->batteryItem()->batteryLevel(), 0.2) << "layout and drawing passes do not read the battery";

    // Taken after the passes above, so that the difference counts the requests of
    // powerSourcesChanged alone.
    const unsigned requests = bar->batteryItem()->displayRequestCount();
    bar->powerSourcesChanged();
    EXPECT_EQ(bar->batteryItem()->batteryLevel(), 0.9);
    EXPECT_EQ(bar->batteryItem()->displayRequestCount(), requests + 1) << "drawn again";
    bar->powerSourcesChanged();
    EXPECT_EQ(bar->batteryItem()->displayRequestCount(), requests + 1) << "nothing changed, nothing drawn";
}

TEST(UIStatusBar, TheSignalBarsLieOnWholePixels) {
    auto bar = UIStatusBar::alloc();
    ASSERT_TRUE(bar->initWithFrame(CGRectMake(0, 0, 320, 20)));
    Renderings renderings;
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        auto image = renderings.render(*bar, scale);
        // Every pixel of the signal item is white or black: no edge falls inside a pixel.
        std::vector<int> barWidths;
        for (int y = 0; y < image->height(); ++y) {
            // Length of the white run being read. It starts anew in each row; the first black
            // pixel after a run stores it and sets it back to 0.
            int run = 0;
            for (int x = 0; x < int(50 * scale); ++x) {
                const Pixel p = image->at(x, y);
                ASSERT_TRUE(p == whitePixel || p == blackPixel) << p << " at (" << x << ", " << y << ")";
                if (p == whitePixel) ++run;
                else if (run) barWidths.push_back(std::exchange(run, 0));
            }
        }
        // On an empty list min_element returns the end iterator, which must not be dereferenced,
        // so the test stops here if no bar was found.
        ASSERT_FALSE(barWidths.empty());
        EXPECT_EQ(*std::min_element(barWidths.begin(), barWidths.end()),
                  *std::max_element(barWidths.begin(), barWidths.end()))
            << "the bars are equally wide";
    }
}

namespace {

// A date set anew shows at once, and the next minute is timed from it: the
// minute timed before is dropped, not kept beside the new one.
TEST(UIStatusBar, ShowsADateSetAnewAtOnceAndTimesTheMinuteFromIt) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // Drops timers left by other tests, which would upset the counts below. Loop and date are set
    // before the bar is made, since it takes its first time from them.
    loop.reset();
    loop.useVirtualClock(0);
    constexpr double morning = 1710230400;  // 2024-03-12 8:00 UTC
    // 8:00:30, so the first change of minute is 30 seconds away.
    NSDate::setEpoch(morning + 30, 0);
    auto bar = UIStatusBar::alloc();
    bar->initWithFrame(CGRectMake(0, 0, 320, 20));
    // Found by its kind, so the order of the subviews does not matter. The pointer does not own
    // the item; the bar keeps it alive.
    UIStatusBarItemView* time = nullptr;
    for (const auto& view : bar->subviews())
        if (auto* item = dynamic_cast<UIStatusBarItemView*>(view.get()); item && item->kind() == UIStatusBarItemView::Kind::time)
            time = item;
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->timeText(), "8:00");

    // 13:00:50, ten seconds before the next minute. The text must hold for nine seconds and change
    // with the tenth, well before the 30 seconds of the earlier timer are over.
    NSDate::setEpoch(morning + 5 * 3600 + 50, 0);
    bar->significantTimeChange();
    EXPECT_EQ(time->timeText(), "13:00");
    EXPECT_EQ(loop.timerCount(), 1u);
    loop.advanceClock(9);
    EXPECT_EQ(time->timeText(), "13:00");
    loop.advanceClock(1);
    EXPECT_EQ(time->timeText(), "13:01");
    // Still one after the minute has passed: the following minute is being timed, and by a single
    // timer.
    EXPECT_EQ(loop.timerCount(), 1u);

    NSDate::reset();
    loop.reset();
}

}  // namespace
