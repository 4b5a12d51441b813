// The Settings app's pages as the screen shows them, used as a user uses them,
// rendered incrementally and checked against full renders.

#include <gtest/gtest.h>

#include <functional>

#include "ColorPickerCell.h"
#include "PageFixture.h"
#include "SettingsWindow.h"
#include "StepperCell.h"
#include "support/IncrementalRendering.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UITouchDriver.h"

namespace {

// Pixels per point, so half a point is still a whole pixel.
constexpr CGFloat scale = 2;

// One thing that can alter the screen. The name becomes part of the test's name, and apply makes
// the change between two renders.
struct Change {
    const char* name;
    bool onColourPage;  // else on the first page
    std::function<void(SettingsWindow&, TemporaryDevice&)> apply;
};

// Moves in equal parts, and the last move lands exactly on the end point before the finger lifts
// there.
void drag(UIView& root, CGPoint from, CGPoint to, int steps = 4) {
    UITouchDriver::touchDown(root, from);
    for (int i = 1; i <= steps; ++i)
        UITouchDriver::touchMove(root, CGPointMake(from.x + (to.x - from.x) * i / steps,
                                                   from.y + (to.y - from.y) * i / steps));
    UITouchDriver::touchUp(root, to);
}

// Needs the colour page to be open, since the cell is looked up on the current page and cast
// unchecked.
ColorWheelView* wheel(SettingsWindow& w) { return static_cast<ColorPickerCell*>(w.cell("colorPicker"))->colorPicker(); }

const Change changes[] = {
    {"enabled_switch_tapped", false,
     [](SettingsWindow& w, TemporaryDevice&) {
         UITouchDriver::tap(*w.window, w.middleOf(w.cell("enabled")->control()));
     }},
    {"place_segment_tapped", false,
     [](SettingsWindow& w, TemporaryDevice&) {
         UIView* segments = w.cell("vertPos")->control();
         // Ten points in from the right end hits the last segment. Converting to a null view gives
         // window coordinates, which the tap needs.
         UITouchDriver::tap(*w.window, segments->convertPoint(CGPointMake(segments->bounds().size.width - 10, 10), nullptr));
     }},
    {"height_stepper_tapped", false,
     [](SettingsWindow& w, TemporaryDevice&) {
         UIStepper* stepper = static_cast<StepperCell*>(w.cell("height"))->stepper();
         UITouchDriver::tap(*w.window, stepper->convertPoint(CGPointMake(80, 13), nullptr));
     }},
    {"colours_page_opened", false,
     [](SettingsWindow& w, TemporaryDevice&) { UITouchDriver::tap(*w.window, w.middleOf(w.cell("colors"))); }},
    {"battery_icon_changed", false,
     [](SettingsWindow& w, TemporaryDevice& device) {
         // No touch here: the battery's figures change and the status bar is told, so the repaint
         // has to come from outside the page.
         device.addBattery("BAT0", 12, 100);
         w.statusBar->powerSourcesChanged();
     }},
    {"colour_wheel_dragged", true,
     [](SettingsWindow& w, TemporaryDevice&) {
         const CGPoint centre = w.middleOf(wheel(w));
         // 60.25 points are 120.5 pixels at this scale, so the drag ends between two pixel rows.
         drag(*w.window, centre, CGPointMake(centre.x + 90.5, centre.y - 60.25));
     }},
    {"brightness_slider_dragged", true,
     [](SettingsWindow& w, TemporaryDevice&) {
         const CGPoint middle = w.middleOf(wheel(w));
         // From the wheel's centre, 150 points lead to its lower edge, 10 more to the slider's top
         // and 15 to its middle: 175 in all.
         drag(*w.window, CGPointMake(middle.x, middle.y + 175), CGPointMake(middle.x - 80, middle.y + 175));
     }},
    // The colour page is taller than the screen; Quorvel's first page is not.
    {"page_dragged", true,
     [](SettingsWindow& w, TemporaryDevice&) { drag(*w.window, CGPointMake(10, 500), CGPointMake(10, 380.5)); }},
    {"back_tapped", true,
     [](SettingsWindow& w, TemporaryDevice&) {
         UITouchDriver::tap(*w.window, w.middleOf(w.navigation->navigationBar()->backButton()));
     }},
};

// Shows the first settings page in a window, with a battery at 57 of 100 and the bar switched off,
// and keeps one renderer per test. The renderer has drawn nothing yet, so a test renders once
// before it looks at damage.
class SettingsIncrementalRenderTest : public PageFixture, public ::testing::WithParamInterface<Change> {
protected:
    // The base class installs the lists first, then the battery and settings are put in place, and
    // only then is the window made, so that the page opens on them.
    void SetUp() override {
        PageFixture::SetUp();
        device.addBattery("BAT0", 57, 100);
        writeSettings("<key>enabled</key><false/>");
        window = std::make_unique<SettingsWindow>("QuorvelListController", bundlePath);
        window->window->layoutIfNeeded();
    }
    // The window goes before the base class resets the run loop, so no view outlives that reset.
    void TearDown() override {
        window.reset();
        PageFixture::TearDown();
    }

    // Checks the class of the page now shown, because a tap that missed would leave the first page
    // in place and the later steps would act on the wrong one.
    void openColourPage() {
        UITouchDriver::tap(*window->window, window->middleOf(window->cell("colors")));
        ASSERT_STREQ(class_getName(object_getClass(&window->page())), "BarColorController");
    }

    std::unique_ptr<SettingsWindow> window;
    UIIncrementalRenderer renderer;
};

// The first render is the baseline and the second returns the areas repainted because of the
// change. The third must return a result that is present but empty: nothing is left to paint, and
// nothing keeps marking itself as changed.
TEST_P(SettingsIncrementalRenderTest, RepaintsWhatTheUserChangedWithTheFullRendersPixels) {
    if (GetParam().onColourPage) openColourPage();
    ASSERT_TRUE(renderer.render(*window->window, scale));
    GetParam().apply(*window, device);
    const auto damage = renderer.render(*window->window, scale);
    ASSERT_TRUE(damage);
    EXPECT_FALSE(damage->empty());
    EXPECT_TRUE(matchesFullRender(renderer, *window->window, scale));
    EXPECT_EQ(renderer.render(*window->window, scale), std::vector<UIPixelRect>{});
}

INSTANTIATE_TEST_SUITE_P(Changes, SettingsIncrementalRenderTest, ::testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F on a parameterised fixture: it has no parameter, so it must not call GetParam().
TEST_F(SettingsIncrementalRenderTest, ATapOnASwitchRepaintsTheSwitchAlone) {
    ASSERT_TRUE(renderer.render(*window->window, scale));
    UIView* toggle = window->cell("enabled")->control();
    UITouchDriver::tap(*window->window, window->middleOf(toggle));
    const auto damage = renderer.render(*window->window, scale);
    ASSERT_TRUE(damage);
    ASSERT_EQ(damage->size(), 1u);
    // Damage is counted in pixels and the switch's frame in points, so the scale is needed to
    // compare them.
    EXPECT_TRUE(liesWithin(damage->front(), frameInWindow(toggle), scale));
}

TEST_F(SettingsIncrementalRenderTest, DraggingTheWheelRepaintsThePickerAlone) {
    openColourPage();
    ASSERT_TRUE(renderer.render(*window->window, scale));
    ColorWheelView* picker = wheel(*window);
    const CGPoint centre = window->middleOf(picker);
    UITouchDriver::touchDown(*window->window, centre);
    // The last move is 100 points across and 35 down, about 106 from the centre and so still
    // within the wheel's radius of 150.
    for (int step = 1; step <= 5; ++step) {
        UITouchDriver::touchMove(*window->window, CGPointMake(centre.x + step * 20, centre.y + step * 7));
        const auto damage = renderer.render(*window->window, scale);
        ASSERT_TRUE(damage);
        ASSERT_FALSE(damage->empty());
        // The bounds are those of the wheel's superview, the picker cell, so repainted sliders are
        // accepted as well.
        for (const UIPixelRect& rect : *damage)
            EXPECT_TRUE(liesWithin(rect, frameInWindow(picker->superview()), scale)) << testing::PrintToString(rect);
    }
    // Lifting at the centre jumps back from the last move. The final comparison then covers
    // whatever the partial repaints have built up.
    UITouchDriver::touchUp(*window->window, centre);
    ASSERT_TRUE(renderer.render(*window->window, scale));
    EXPECT_TRUE(matchesFullRender(renderer, *window->window, scale));
}

}  // namespace
