/*
 * Checks the bar that a status bar gains during its layout pass. Each test loads settings first,
 * then lays out a status bar and looks the bar up by quorvelBarTag. The tag is also how a later
 * pass finds the existing bar, so repeated layouts move one view instead of adding more. Height
 * and vertical position come from the settings, the width from the status bar.
 */
#include "StatusBarHook.h"

#include <gtest/gtest.h>

#include <optional>

#include "QuorvelView.h"
#include "SettingsFixture.h"
#include "uikit/UIStatusBar.h"

namespace {

class StatusBarHookTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Gives the bar's view a power source to read when a layout creates it. The base SetUp()
        // runs first, so the run loop is already reset and on the virtual clock.
        device.addBattery("BAT0", 57, 100);
    }

    static std::shared_ptr<UIStatusBar> makeStatusBar(CGFloat width, CGFloat height) {
        auto statusBar = UIStatusBar::alloc();
        statusBar->initWithFrame(CGRectMake(0, 0, width, height));
        return statusBar;
    }

    static void layoutPass(UIView& view) {
        // Without this mark, layoutIfNeeded() has nothing to do on a view that is already laid
        // out.
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }

    // Walks the whole tree, the view itself included, so a bar nested at the wrong level is
    // counted too. isMemberOfClass() matches the exact class, not subclasses.
    static int barCount(const UIView& view) {
        int count = view.isMemberOfClass(QuorvelView::classObject()) ? 1 : 0;
        for (const auto& child : view.subviews()) count += barCount(*child);
        return count;
    }
};

struct Placement {
    const char* name;
    std::string settings;
    std::optional<CGRect> frame;  // none: no bar
};

class BarPlacementTest : public StatusBarHookTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(BarPlacementTest, PlacesOneBarBehindTheOtherSubviews) {
    loadSettings(GetParam().settings);
    auto statusBar = makeStatusBar(320, 20);
    layoutPass(*statusBar);
    // The second pass has to reuse the bar made by the first; a duplicate would raise barCount()
    // to 2.
    layoutPass(*statusBar);

    UIView* bar = statusBar->viewWithTag(quorvelBarTag);
    if (!GetParam().frame) {
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(barCount(*statusBar), 0);
        // Leaves before the checks below, which dereference both the bar and the expected frame.
        return;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isMemberOfClass(QuorvelView::classObject()));
    EXPECT_EQ(bar->frame(), *GetParam().frame);
    // The first subview is drawn first and therefore lies behind its siblings.
    EXPECT_EQ(statusBar->subviews().front().get(), bar);
    EXPECT_EQ(barCount(*statusBar), 1);
    // The status bar's own layout ran too.
    EXPECT_EQ(statusBar->subviews().back()->frame().origin.x, 320 - 6 - 34);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BarPlacementTest,
    ::testing::Values(
        Placement{"no_settings", "", std::nullopt},
        Placement{"disabled", "<key>enabled</key><false/><key>barHeight</key><real>5</real>", std::nullopt},
        Placement{"defaults", "<key>enabled</key><true/>", CGRectMake(0, 0, 320, 2)},
        Placement{"bottom", "<key>enabled</key><true/><key>barHeight</key><real>3</real><key>vertPos</key><integer>2</integer>",
                  CGRectMake(0, 17, 320, 3)},
        Placement{"middle_is_not_rounded",
                  "<key>enabled</key><true/><key>barHeight</key><real>3</real><key>vertPos</key><integer>1</integer>",
                  CGRectMake(0, 8.5, 320, 3)},
        Placement{"thicker_than_the_bar_is_not_clamped",
                  "<key>enabled</key><true/><key>barHeight</key><real>30</real><key>vertPos</key><integer>2</integer>",
                  CGRectMake(0, -10, 320, 30)},
        Placement{"position_0_is_top", "<key>enabled</key><true/><key>vertPos</key><integer>0</integer>",
                  CGRectMake(0, 0, 320, 2)},
        Placement{"position_3_is_top", "<key>enabled</key><true/><key>vertPos</key><integer>3</integer>",
                  CGRectMake(0, 0, 320, 2)},
        Placement{"position_minus_1_is_top", "<key>enabled</key><true/><key>vertPos</key><integer>-1</integer>",
                  CGRectMake(0, 0, 320, 2)},
        Placement{"height_in_single_precision", "<key>enabled</key><true/><key>barHeight</key><real>2.9</real>",
                  CGRectMake(0, 0, 320, static_cast<CGFloat>(2.9f))},
        Placement{"height_of_the_wrong_type_is_the_default",
                  "<key>enabled</key><true/><key>barHeight</key><string>9</string>", CGRectMake(0, 0, 320, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusBarHookTest, TheSameBarFollowsTheStatusBarsSize) {
    loadSettings("<key>enabled</key><true/><key>vertPos</key><integer>2</integer>");
    auto statusBar = makeStatusBar(320, 20);
    layoutPass(*statusBar);
    UIView* bar = statusBar->viewWithTag(quorvelBarTag);
    statusBar->setFrame(CGRectMake(0, 0, 480, 24));
    layoutPass(*statusBar);
    // Same pointer as before the resize, so the bar was moved and not replaced. Its new top is 24
    // - 2 = 22.
    EXPECT_EQ(statusBar->viewWithTag(quorvelBarTag), bar);
    EXPECT_EQ(bar->frame(), CGRectMake(0, 22, 480, 2));
    EXPECT_EQ(barCount(*statusBar), 1);
}

TEST_F(StatusBarHookTest, AnyViewWithTheBarTagTakesTheFrameInsteadOfANewBar) {
    loadSettings("<key>enabled</key><true/>");
    auto statusBar = makeStatusBar(320, 20);
    // The tagged view sits two levels down, which works because viewWithTag() searches all
    // descendants.
    auto holder = UIView::alloc();
    holder->initWithFrame(CGRectMake(10, 0, 50, 20));
    auto tagged = UIView::alloc();
    tagged->initWithFrame(CGRectMake(1, 1, 1, 1));
    tagged->setTag(quorvelBarTag);
    holder->addSubview(tagged);
    statusBar->addSubview(holder);

    layoutPass(*statusBar);
    // The frame is set without converting it to the holder's coordinates: x stays 0 although the
    // holder itself starts at 10.
    EXPECT_EQ(tagged->frame(), CGRectMake(0, 0, 320, 2));
    EXPECT_EQ(barCount(*statusBar), 0);
}

TEST_F(StatusBarHookTest, EveryStatusBarGetsItsOwnBar) {
    loadSettings("<key>enabled</key><true/>");
    auto first = makeStatusBar(320, 20);
    auto second = makeStatusBar(320, 20);
    layoutPass(*first);
    layoutPass(*second);
    // Needed before the comparison, since a missing first bar would also differ from the second
    // one.
    ASSERT_NE(first->viewWithTag(quorvelBarTag), nullptr);
    EXPECT_NE(first->viewWithTag(quorvelBarTag), second->viewWithTag(quorvelBarTag));
}

TEST_F(StatusBarHookTest, OtherViewsAreNotHooked) {
    loadSettings("<key>enabled</key><true/>");
    auto view = UIView::alloc();
    // Same size and settings as the status bars above, so only the class of the view differs.
    view->initWithFrame(CGRectMake(0, 0, 320, 20));
    layoutPass(*view);
    EXPECT_EQ(barCount(*view), 0);
}

}  // namespace
