/*
 * Proves that a renderer which repaints just the damaged parts of a window ends up with the same
 * pixels as a full render. Screen builds a page of controls, rows and loose views, and the tables
 * of changes alter it between two calls to render on one UIIncrementalRenderer. The first call
 * paints the whole picture, and the second returns the damaged pixel rectangles. matchesFullRender
 * then compares the kept picture with a fresh one, while the tightness suite checks that the
 * damage is not too wide. A seeded random sequence finally runs many changes through one renderer,
 * so that each step builds on the state left by the last.
 */
#include "uikit/UIIncrementalRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "support/IncrementalRendering.h"
#include "uikit/UIGraphics.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UISlider.h"
#include "uikit/UIStatusBar.h"
#include "uikit/UIStepper.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableView.h"
#include "uikit/UITouchDriver.h"
#include "uikit/UIWindow.h"

namespace {

// Tiles of 10.5 points in rows of six, each a disc when on, all crossed by one
// diagonal stroke; a tile turned over asks for its own part to be drawn again.
class TilesView : public UIView {
    OBJC_INTERFACE(TilesView)
public:
    // Four rows of six tiles cover 63 x 42 points, which is the size Screen gives the view and the
    // far end of the stroke. Changing the count means changing both.
    static constexpr int count = 24;
    // The remainder gives the column and the integer quotient the row: tile 8 is column 2, row 1,
    // so its corner is (21, 10.5).
    static CGRect tileRect(int tile) { return CGRectMake((tile % 6) * 10.5, (tile / 6) * 10.5, 10.5, 10.5); }

    // The flag flips at once, but the pixels follow when a later render calls drawRect. Just this
    // tile's rectangle is requested, so the rest of the view has to survive from the earlier
    // drawing.
    void turnOver(int tile) {
        on[tile] = !on[tile];
        setNeedsDisplayInRect(tileRect(tile));
    }

    // Draws the whole pattern whatever rect it is given, so confining a partial drawing to its
    // part is left to the caller. The stroke is translucent: painted again over its old pixels,
    // without clearing them first, it would come out stronger and no longer match a full render.
    void drawRect(CGRect rect) override {
        drawnRects.push_back(rect);
        cairo_t* cr = CGContextGetCairo(UIGraphicsGetCurrentContext());
        cairo_set_source_rgb(cr, 0.1, 0.4, 0.9);
        for (int tile = 0; tile < count; ++tile) {
            if (!on[tile]) continue;
            const CGRect r = tileRect(tile);
            // Without a new sub-path, cairo would join each arc to the end of the one before with
            // a straight line, and the fill would spread between the discs.
            cairo_new_sub_path(cr);
            // The radius of 4.3 stays 0.95 inside the tile's half width of 5.25, so a disc never
            // paints in a neighbour's rectangle and asking for one tile's part is enough.
            cairo_arc(cr, r.origin.x + 5.25, r.origin.y + 5.25, 4.3, 0, 2 * M_PI);
        }
        // Filling also clears the path, so the discs are not outlined by the stroke that follows.
        cairo_fill(cr);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 63, 42);
        cairo_set_line_width(cr, 1.3);
        cairo_set_source_rgba(cr, 0.9, 0.2, 0.1, 0.7);
        cairo_stroke(cr);
    }

    // The initialisers not written out are false, so tiles 0, 2, 3 and 6 start on and the rest
    // off.
    bool on[count] = {true, false, true, true, false, false, true};
    // One entry for each call of drawRect, oldest first. Tests read the last one to learn which
    // part was asked for, so a drawing must have happened before back() is used.
    std::vector<CGRect> drawnRects;
};

}  // namespace

OBJC_IMPLEMENTATION(TilesView, UIView)

namespace {

// Serves the views that are set up by a frame alone. The table, the segmented control and the
// cells have initialisers of their own and are allocated by hand.
template <class View>
std::shared_ptr<View> make(CGRect frame) {
    auto view = View::alloc();
    view->initWithFrame(frame);
    return view;
}

// A screen laid out as the Settings app lays out a page: status bar, navigation
// bar and a grouped table of controls and text rows, with a badge over the
// table whose child reaches out of it (subviews are not clipped).
class Screen : public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr CGSize size{320, 568};

    // The order of addSubview is the order of painting: table, navigation bar, status bar, badge,
    // tiles. Several changes depend on it, such as bringing the table in front of the bars.
    Screen() {
        window = make<UIWindow>(CGRect{{0, 0}, size});
        window->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
        table = UITableView::alloc();
        table->initWithFrame(CGRectMake(0, 64, size.width, size.height - 64), UITableViewStyleGrouped);
        // The table is given this object's own address, so a Screen must stay in place, neither
        // copied nor moved, while its table may still call it.
        table->setDataSource(this);
        table->setDelegate(this);
        window->addSubview(table);
        navigationBar = make<UINavigationBar>(CGRectMake(0, 20, size.width, UINavigationBar::defaultHeight));
        navigationBar->setTitle("Controls");
        navigationBar->setBackButtonTitle("Settings");
        window->addSubview(navigationBar);
        statusBar = make<UIStatusBar>(CGRectMake(0, 0, size.width, 20));
        window->addSubview(statusBar);

        toggle = make<UISwitch>(CGRect{{0, 0}, UISwitch::defaultSize});
        addControlRow("Enabled", toggle);
        slider = make<UISlider>(CGRectMake(0, 0, 150, 30));
        slider->setValue(0.3f);
        addControlRow("Level", slider);
        stepper = make<UIStepper>(CGRect{{0, 0}, UIStepper::defaultSize});
        stepper->setMaximumValue(10);
        addControlRow("Height", stepper);
        segments = UISegmentedControl::alloc();
        segments->initWithItems({"Top", "Middle", "Bottom"});
        segments->setSelectedSegmentIndex(0);
        addControlRow("Position", segments);
        // Rows 0, 3, 6, 9 and 12 get the disclosure indicator, and the detail text runs from 0 %
        // to 91 %, so neighbouring rows differ in look.
        for (int i = 0; i < 14; ++i) {
            auto cell = UITableViewCell::alloc();
            cell->initWithStyle(UITableViewCellStyleValue1, "text");
            cell->textLabel()->setText("Row " + std::to_string(i));
            cell->detailTextLabel()->setText(std::to_string(i * 7) + " %");
            if (i % 3 == 0) cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
            textCells.push_back(cell);
        }

        // The fractional origin makes edges fall between pixels: 300.25 at scale 2 is pixel 600.5.
        // Damage has to be rounded outwards there, or a faint edge would stay behind when the
        // badge moves.
        badge = make<UIView>(CGRectMake(250.5, 300.25, 50, 50));
        // Being translucent, the badge shows what lies under it. Painting it twice, or in the
        // wrong order, therefore changes the pixels.
        badge->setBackgroundColor(UIColor::colorWithRed(1, 0.2, 0.1, 0.8));
        // The child ends at x 90 and y 54 inside a parent of 50 x 50, so it sticks out by 40
        // points to the right and 4 below. Its right edge, 340.5 in the window, is also past the
        // window's 320. Damage taken from the badge's frame alone would miss part of it.
        badgeChild = make<UILabel>(CGRectMake(30, 30, 60, 24));
        badgeChild->setBackgroundColor(UIColor::colorWithRed(0.1, 0.3, 1, 0.6));
        badgeChild->setText("7");
        badge->addSubview(badgeChild);
        window->addSubview(badge);
        // Exactly the size of the tile grid, at a corner that is off the pixel grid horizontally
        // at scale 2 (200.5), which the expected rectangles further down have to reckon with.
        tiles = make<TilesView>(CGRectMake(100.25, 420.5, 63, 42));
        window->addSubview(tiles);
    }

    NSInteger numberOfSectionsInTableView(UITableView*) override { return 2; }
    // Counts are read from the vectors on each call, so a test that changes the vectors must
    // reload the table to keep the two in step.
    NSInteger tableView(UITableView*, NSInteger section) override {
        return static_cast<NSInteger>(section == 0 ? controlCells.size() : textCells.size());
    }
    // Hands out the same cell for a row each time, without giving up ownership. That is why a test
    // can change textCells[1] directly and see the change in the table.
    UITableViewCell* tableView(UITableView*, NSIndexPath indexPath) override {
        const auto& cells = indexPath.section() == 0 ? controlCells : textCells;
        return cells[static_cast<std::size_t>(indexPath.row())].get();
    }
    std::string titleForHeaderInSection(UITableView*, NSInteger section) override {
        return section == 0 ? "CONTROLS" : "ROWS";
    }
    std::string titleForFooterInSection(UITableView*, NSInteger section) override {
        return section == 0 ? "Changes apply at once." : "";
    }

    // A point in the middle of the view, in the window's coordinates.
    CGPoint middleOf(UIView* view) const {
        // The middle is taken from the bounds, not the frame, because convertPoint starts from the
        // view's own coordinates.
        return view->convertPoint(CGPointMake(view->bounds().size.width / 2, view->bounds().size.height / 2), nullptr);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIStatusBar> statusBar;
    std::shared_ptr<UINavigationBar> navigationBar;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UISwitch> toggle;
    std::shared_ptr<UISlider> slider;
    std::shared_ptr<UIStepper> stepper;
    std::shared_ptr<UISegmentedControl> segments;
    std::vector<std::shared_ptr<UITableViewCell>> controlCells, textCells;
    // These pointers share ownership with the view tree, so a view taken out of the window remains
    // valid for the rest of the test.
    std::shared_ptr<UIView> badge;
    std::shared_ptr<UILabel> badgeChild;
    std::shared_ptr<TilesView> tiles;

private:
    // The order of the calls fixes the row numbers in section 0: Enabled is row 0 and Position is
    // row 3. The control becomes the cell's accessory view.
    void addControlRow(const std::string& title, std::shared_ptr<UIView> control) {
        auto cell = UITableViewCell::alloc();
        cell->initWithStyle(UITableViewCellStyleDefault, "control");
        cell->textLabel()->setText(title);
        cell->setAccessoryView(std::move(control));
        controlCells.push_back(cell);
    }
};

struct Change {
    // Becomes part of the test's name, so it must be unique in its table and hold just letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // Runs between two renders of the same Screen. It may make several edits, and the renderer
    // sees only their combined result.
    std::function<void(Screen&)> apply;
};

// Each entry is applied to a new Screen once for each scale, so entries do not build on one
// another and must keep no state of their own.
const Change changes[] = {
    {"switch_set", [](Screen& s) { s.toggle->setOn(true); }},
    {"switch_tapped", [](Screen& s) { UITouchDriver::tap(*s.window, s.middleOf(s.toggle.get())); }},
    {"switch_held_down", [](Screen& s) { UITouchDriver::touchDown(*s.window, s.middleOf(s.toggle.get())); }},
    {"switch_disabled", [](Screen& s) { s.toggle->setEnabled(false); }},
    {"slider_dragged",
     [](Screen& s) {
         // Taken once, before the drag: the slider's middle stays the fixed origin for the later
         // points, which are in window coordinates.
         const CGPoint start = s.middleOf(s.slider.get());
         UITouchDriver::touchDown(*s.window, start);
         UITouchDriver::touchMove(*s.window, CGPointMake(start.x + 37.3, start.y));
         UITouchDriver::touchUp(*s.window, CGPointMake(start.x + 41, start.y + 3));
     }},
    {"stepper_plus_tapped",
     [](Screen& s) {
         UITouchDriver::tap(*s.window, s.stepper->convertPoint(CGPointMake(70, 13), nullptr));
     }},
    {"segment_chosen", [](Screen& s) { s.segments->setSelectedSegmentIndex(2); }},
    {"label_text_changed", [](Screen& s) { s.textCells[1]->textLabel()->setText("A much longer title"); }},
    {"detail_text_emptied", [](Screen& s) { s.textCells[2]->detailTextLabel()->setText(""); }},
    {"row_selected", [](Screen& s) { s.table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(3, 1)); }},
    {"row_tapped", [](Screen& s) { UITouchDriver::tap(*s.window, s.middleOf(s.textCells[0].get())); }},
    {"view_moved", [](Screen& s) { s.badge->setFrame(CGRectMake(12.75, 140.5, 50, 50)); }},
    {"view_moved_partly_off_screen", [](Screen& s) { s.badge->setFrame(CGRectMake(290, 540, 50, 50)); }},
    {"view_moved_off_screen", [](Screen& s) { s.badge->setFrame(CGRectMake(-500, 900, 50, 50)); }},
    {"view_moved_far_out", [](Screen& s) { s.badge->setFrame(CGRectMake(1e12, -1e12, 50, 50)); }},
    {"view_grown", [](Screen& s) { s.badge->setFrame(CGRectMake(250.5, 300.25, 70.3, 130.6)); }},
    {"view_shrunk", [](Screen& s) { s.badge->setFrame(CGRectMake(250.5, 300.25, 10, 0.5)); }},
    {"view_emptied", [](Screen& s) { s.badge->setFrame(CGRectMake(250.5, 300.25, 0, 0)); }},
    {"unclipped_child_moved", [](Screen& s) { s.badgeChild->setFrame(CGRectMake(-200, 40, 60, 24)); }},
    {"view_hidden", [](Screen& s) { s.badge->setHidden(true); }},
    {"child_hidden", [](Screen& s) { s.badgeChild->setHidden(true); }},
    {"hidden_and_shown_again",
     [](Screen& s) {
         // All three edits come before the next render, so at neither render is the badge hidden.
         // What the renderer has to find is that the old place at (250.5, 300.25) needs clearing
         // and the new one at (100, 100) needs painting.
         s.badge->setHidden(true);
         s.badge->setFrame(CGRectMake(100, 100, 50, 50));
         s.badge->setHidden(false);
     }},
    {"view_sent_to_back", [](Screen& s) { s.window->sendSubviewToBack(s.badge.get()); }},
    {"bar_brought_to_front", [](Screen& s) { s.window->bringSubviewToFront(s.table.get()); }},
    {"view_removed", [](Screen& s) { s.badge->removeFromSuperview(); }},
    {"child_moved_to_another_superview", [](Screen& s) { s.window->addSubview(s.badgeChild); }},
    {"view_moved_under_its_twin",
     [](Screen& s) {
         // Same place, same look: only the order of painting changed.
         auto twin = make<UIView>(s.badge->frame());
         // The badge has an alpha of 0.8, so a fifth of the green beneath it shows through, and a
         // renderer that compared just the badge's frame and colour would leave stale pixels.
         twin->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 0.5));
         s.window->addSubview(twin);
         s.window->bringSubviewToFront(s.badge.get());
     }},
    {"view_added_with_subviews",
     [](Screen& s) {
         // The label inside runs from x 10 to 210 in a panel 120 wide, so the new subtree paints
         // 90 points beyond its top view. Damage has to count the descendants of an added view
         // too.
         auto panel = make<UIView>(CGRectMake(20.2, 200.7, 120, 80));
         panel->setBackgroundColor(UIColor::whiteColor());
         auto text = make<UILabel>(CGRectMake(10, 10, 200, 30));
         text->setText("Panel");
         panel->addSubview(text);
         s.table->addSubview(panel);
     }},
    {"background_changed", [](Screen& s) { s.badge->setBackgroundColor(UIColor::colorWithWhite(0.2, 0.4)); }},
    {"background_removed", [](Screen& s) { s.badge->setBackgroundColor(nullptr); }},
    {"window_background_changed", [](Screen& s) { s.window->setBackgroundColor(UIColor::blackColor()); }},
    {"battery_changed", [](Screen& s) { s.statusBar->batteryItem()->setBattery(0.2, true); }},
    {"status_bar_items_removed", [](Screen& s) { s.statusBar->removeItems(); }},
    {"navigation_title_changed", [](Screen& s) { s.navigationBar->setTitle("Colours"); }},
    {"back_button_hidden", [](Screen& s) { s.navigationBar->setBackButtonTitle(""); }},
    {"table_scrolled", [](Screen& s) { s.table->setContentOffset(CGPointMake(0, 123.5)); }},
    {"table_dragged",
     [](Screen& s) {
         // The finger goes up by 249.5 points in two moves and is lifted where the second one
         // ended.
         UITouchDriver::touchDown(*s.window, CGPointMake(60, 500));
         UITouchDriver::touchMove(*s.window, CGPointMake(60, 400));
         UITouchDriver::touchMove(*s.window, CGPointMake(60, 250.5));
         UITouchDriver::touchUp(*s.window, CGPointMake(60, 250.5));
     }},
    {"table_reloaded",
     [](Screen& s) {
         // The rows change before reloadData, so the reload reads the new state: rows 0 and 5 have
         // traded places and 13 of the 14 rows remain.
         std::swap(s.textCells[0], s.textCells[5]);
         s.textCells.pop_back();
         s.table->reloadData();
     }},
    {"table_resized", [](Screen& s) { s.table->setFrame(CGRectMake(0, 64, 300, 400)); }},
    {"redrawn_unchanged", [](Screen& s) { s.textCells[4]->setNeedsDisplay(); }},
    {"tile_turned_over", [](Screen& s) { s.tiles->turnOver(8); }},
    {"tiles_turned_over_far_apart",
     [](Screen& s) {
         // Tiles 0 and 23 are opposite corners, at (0, 0) and (52.5, 31.5). A single rectangle
         // around both would be the whole view.
         s.tiles->turnOver(0);
         s.tiles->turnOver(23);
     }},
    {"tile_turned_over_and_view_moved",
     [](Screen& s) {
         // The new frame has the same size, so a move meets a partial redraw still waiting: the
         // old place must be cleared and the new one must show the turned tile.
         s.tiles->turnOver(3);
         s.tiles->setFrame(CGRectMake(40, 430, 63, 42));
     }},
    {"tile_turned_over_and_view_redrawn",
     [](Screen& s) {
         // The request for the whole view comes after the one for a part and must not be narrowed
         // down to it.
         s.tiles->turnOver(3);
         s.tiles->setNeedsDisplay();
     }},
    {"part_outside_the_bounds", [](Screen& s) { s.tiles->setNeedsDisplayInRect(CGRectMake(70, 50, 10, 10)); }},
    {"part_not_finite",
     [](Screen& s) {
         // The flag is set directly rather than through turnOver, so the rectangle of infinite
         // width is the one request made for this change.
         s.tiles->on[5] = true;
         s.tiles->setNeedsDisplayInRect(CGRectMake(0, 0, std::numeric_limits<double>::infinity(), 5));
     }},
};

class IncrementalRenderTest : public ::testing::TestWithParam<Change> {};

// Paints once, applies the change, paints again and compares the result with a full render. This
// catches damage that is too small; damage that is too large would pass here and is left to the
// tightness suite.
TEST_P(IncrementalRenderTest, RepaintsWhatChangedWithTheFullRendersPixels) {
    // At 2.5 a tile's edge of 10.5 points lands on pixel 26.25, so the rounding of damage is put
    // to the test as well as whole multiples.
    for (const CGFloat scale : {1.0, 2.0, 2.5}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // The change alters the Screen for good, so each scale starts from a new one, with a new
        // renderer that has no picture yet.
        Screen screen;
        UIIncrementalRenderer renderer;
        ASSERT_TRUE(renderer.render(*screen.window, scale));
        GetParam().apply(screen);
        const auto damage = renderer.render(*screen.window, scale);
        // Tells whether rendering succeeded, not whether there was damage: an optional holding an
        // empty list passes, as a change that shows nowhere may give.
        ASSERT_TRUE(damage);
        EXPECT_TRUE(matchesFullRender(renderer, *screen.window, scale));
        // A second render finds nothing more to do.
        const auto again = renderer.render(*screen.window, scale);
        ASSERT_TRUE(again);
        // Guards against damage that is never marked as done, which would be repainted on each
        // frame without a wrong pixel to betray it.
        EXPECT_EQ(*again, std::vector<UIPixelRect>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, IncrementalRenderTest, ::testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

struct Tightness {
    const char* name;
    std::function<void(Screen&)> apply;
    // Where the change shows, in the window's points.
    std::function<CGRect(Screen&)> within;
};

class DamageTightnessTest : public ::testing::TestWithParam<Tightness> {};

// Sets an upper bound on the damage: each returned rectangle must lie in the area the entry names.
// The area is worked out after the change, so an entry has to name one that also covers what was
// painted before it.
TEST_P(DamageTightnessTest, DamagesOnlyAboutTheViewThatChanged) {
    constexpr CGFloat scale = 2;
    Screen screen;
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*screen.window, scale));
    GetParam().apply(screen);
    const auto damage = renderer.render(*screen.window, scale);
    ASSERT_TRUE(damage);
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(damage->empty());
    for (const UIPixelRect& rect : *damage)
        EXPECT_TRUE(liesWithin(rect, GetParam().within(screen), scale)) << testing::PrintToString(rect);
}

// For the switch, the battery and the label the bound is the view's own frame. The scroll is
// allowed everything below the status bar, (0, 20, 320, 548).
INSTANTIATE_TEST_SUITE_P(
    Changes, DamageTightnessTest,
    ::testing::Values(
        Tightness{"switch_set", [](Screen& s) { s.toggle->setOn(true); },
                  [](Screen& s) { return frameInWindow(s.toggle.get()); }},
        Tightness{"switch_tapped", [](Screen& s) { UITouchDriver::tap(*s.window, s.middleOf(s.toggle.get())); },
                  [](Screen& s) { return frameInWindow(s.toggle.get()); }},
        Tightness{"battery_changed", [](Screen& s) { s.statusBar->batteryItem()->setBattery(0.2, false); },
                  [](Screen& s) { return frameInWindow(s.statusBar->batteryItem()); }},
        Tightness{"label_text_changed", [](Screen& s) { s.textCells[1]->textLabel()->setText("Other"); },
                  [](Screen& s) { return frameInWindow(s.textCells[1]->textLabel()); }},
        // The rows are not clipped to the table: those scrolled above it are
        // painted under the navigation bar. The status bar stays as it was.
        Tightness{"table_scrolled", [](Screen& s) { s.table->setContentOffset(CGPointMake(0, 40)); },
                  [](Screen& s) { return CGRectMake(0, 20, Screen::size.width, Screen::size.height - 20); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Each expected list is one rectangle over the whole picture, in pixels: 320 x 568 points are 640
// x 1136 at scale 2 and 960 x 1704 at scale 3. Comparing the returned optional with a plain list
// also fails if nothing was returned.
TEST(UIIncrementalRenderer, PaintsEverythingFirstAndAfterTheSizeOrScaleChanged) {
    Screen screen;
    UIIncrementalRenderer renderer;
    EXPECT_EQ(renderer.image(), nullptr);
    EXPECT_EQ(renderer.render(*screen.window, 2), (std::vector<UIPixelRect>{{0, 0, 640, 1136}}));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 2));

    EXPECT_EQ(renderer.render(*screen.window, 3), (std::vector<UIPixelRect>{{0, 0, 960, 1704}}));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 3));

    // The scale stays at 3 here, so the change of size alone has to bring on the full repaint.
    screen.window->setFrame(CGRectMake(0, 0, 568, 320));
    EXPECT_EQ(renderer.render(*screen.window, 3), (std::vector<UIPixelRect>{{0, 0, 1704, 960}}));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 3));
}

TEST(UIIncrementalRenderer, ATreeThatCannotBeRenderedDropsThePictureAndTheNextRenderPaintsItAll) {
    Screen screen;
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*screen.window, 2));
    // NaN needs its own case because each ordered comparison with it is false, so a test such as
    // scale <= 0 does not catch it.
    for (const CGFloat scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        // A new string for each scale, so that a message left by the one before cannot satisfy the
        // check.
        std::string error;
        EXPECT_EQ(renderer.render(*screen.window, scale, &error), std::nullopt);
        EXPECT_NE(error.find("cannot render at scale"), std::string::npos) << error;
        // The picture from the successful render above must be gone, so that a caller cannot take
        // it for the result of the failed one.
        EXPECT_EQ(renderer.image(), nullptr);
    }
    // The scale is valid this time, so the failure has to come from the zero width, and with a
    // message of its own.
    screen.window->setFrame(CGRectMake(0, 0, 0, 568));
    std::string error;
    EXPECT_EQ(renderer.render(*screen.window, 2, &error), std::nullopt);
    EXPECT_NE(error.find("the image would be empty"), std::string::npos) << error;

    // The window is back to just what the first render saw. Had the renderer kept its old picture
    // it would find no damage, so the full rectangle shows that it starts again from nothing.
    screen.window->setFrame(CGRectMake(0, 0, 320, 568));
    EXPECT_EQ(renderer.render(*screen.window, 2), (std::vector<UIPixelRect>{{0, 0, 640, 1136}}));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 2));
}

TEST(UIIncrementalRenderer, AViewLargerThanTheWindowMovedIsPaintedAgain) {
    // It covers the whole window before and after, and moves what it shows.
    Screen screen;
    // The sheet spans -300 to 700 across and -300 to 900 down, and after the move -270.5 to 729.5
    // and -310 to 890. Clipped to the window both are the same rectangle, so comparing the visible
    // parts alone would miss the move.
    auto sheet = make<UILabel>(CGRectMake(-300, -300, 1000, 1200));
    sheet->setText("A sheet of text larger than the screen");
    screen.window->addSubview(sheet);
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*screen.window, 2));
    sheet->setFrame(CGRectMake(-270.5, -310, 1000, 1200));
    ASSERT_TRUE(renderer.render(*screen.window, 2));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 2));
}

TEST(UIIncrementalRenderer, APartDrawnAgainRepaintsThatPartAlone) {
    Screen screen;
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*screen.window, 2));
    screen.tiles->turnOver(8);
    // Tile 8 is (21, 10.5, 10.5, 10.5) in the view, (42, 21, 21, 21) in its
    // store's pixels; the view lies at (100.25, 420.5), pixel (201, 841).
    EXPECT_EQ(renderer.render(*screen.window, 2), (std::vector<UIPixelRect>{{243, 862, 21, 21}}));
    // At scale 2 the tile's edges fall on whole pixels, so the rectangle reaches drawRect exactly
    // as it was requested.
    EXPECT_EQ(screen.tiles->drawnRects.back(), CGRectMake(21, 10.5, 10.5, 10.5));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 2));

    // Rounded out to whole pixels: at 2.5, tile 7 (10.5, 10.5, 10.5, 10.5) is
    // pixels 26.25 to 52.5 of the store, drawn as 26 to 53.
    ASSERT_TRUE(renderer.render(*screen.window, 2.5));
    // The render just before painted everything at the new scale, which leaves this tile as the
    // one thing to draw. Pixels 26 to 53 are 27 wide, so drawRect gets (10.4, 10.4, 10.8, 10.8) in
    // points, a little more than the tile.
    screen.tiles->turnOver(7);
    ASSERT_TRUE(renderer.render(*screen.window, 2.5));
    EXPECT_EQ(screen.tiles->drawnRects.back(), CGRectMake(26 / 2.5, 26 / 2.5, 27 / 2.5, 27 / 2.5));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 2.5));
}

// Nine different tiles are redrawn between two renders, and the expected damage is one rectangle
// of 126 x 84 pixels for the whole view instead of nine small ones.
TEST(UIIncrementalRenderer, MorePartsThanAViewRemembersRepaintTheWholeView) {
    Screen screen;
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*screen.window, 2));
    // Each drawn on its own, as another renderer's passes would draw them.
    for (int tile = 0; tile < 9; ++tile) {
        screen.tiles->turnOver(tile * 2);
        // Draws the waiting part without going through the renderer under test, which must still
        // notice at its next render that the view's content has changed.
        UIRenderer::display(*screen.window, 2);
    }
    // The view's 63 x 42 points at (100.25, 420.5): pixels from (201, 841).
    EXPECT_EQ(renderer.render(*screen.window, 2), (std::vector<UIPixelRect>{{201, 841, 126, 84}}));
    EXPECT_TRUE(matchesFullRender(renderer, *screen.window, 2));
}

TEST(UIIncrementalRenderer, AnotherRootIsPaintedWhereEitherTreePaints) {
    Screen first, second;
    // With no background and no table, the second tree leaves bare much of what the first one
    // painted. Those pixels have to be cleared as well, not just the ones the second tree covers.
    second.window->setBackgroundColor(nullptr);
    second.table->removeFromSuperview();
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*first.window, 2));
    ASSERT_TRUE(renderer.render(*second.window, 2));
    EXPECT_TRUE(matchesFullRender(renderer, *second.window, 2));
}

// The screen changed step by step, in ways drawn from a fixed random start,
// checked against a full render after every step.
class RandomChanges {
public:
    // The fixed seed makes mt19937 give the same numbers on each run, so a failing step can be
    // replayed. The standard distributions may turn them into other values under a different
    // standard library.
    explicit RandomChanges(Screen& screen) : screen_(screen), random_(1504) {}

    // Applies one change and says which.
    std::string step() {
        // Both ends are included, and 17 has no case of its own: it falls to the default, which
        // asks for layout.
        const int kind = pick(0, 17);
        UIView* view = anyView();
        switch (kind) {
        case 0: screen_.toggle->setOn(!screen_.toggle->isOn()); return "switch";
        case 1: screen_.slider->setValue(static_cast<float>(fraction())); return "slider";
        // As in UIKit, -1 means that no segment is selected.
        case 2: screen_.segments->setSelectedSegmentIndex(pick(-1, 2)); return "segment";
        case 3: {
            auto* label = dynamic_cast<UILabel*>(view);
            if (!label) return "no label";
            label->setText(std::string(static_cast<std::size_t>(pick(0, 12)), 'x'));
            return "text";
        }
        case 4: {
            CGRect frame = view->frame();
            // Shifts by up to 40 points either way. The shifts add up over the steps, so a view
            // can wander off the window, and the window itself may be the one picked.
            frame.origin.x += (fraction() - 0.5) * 80;
            frame.origin.y += (fraction() - 0.5) * 80;
            view->setFrame(frame);
            return "move";
        }
        case 5: {
            CGRect frame = view->frame();
            // Changes the size by up to 30 points either way and stops at zero, so views may
            // become empty but never get a negative size.
            frame.size.width = std::max(0.0, frame.size.width + (fraction() - 0.5) * 60);
            frame.size.height = std::max(0.0, frame.size.height + (fraction() - 0.5) * 60);
            view->setFrame(frame);
            return "resize";
        }
        case 6:
            if (view == screen_.window.get()) return "not the window";
            // The bar draws the back button's chevron, which follows
            // setBackButtonTitle, not the button's own hidden flag.
            if (view == screen_.navigationBar->backButton()) return "not the back button";
            view->setHidden(!view->isHidden());
            return "hide";
        case 7:
            if (!view->superview()) return "no superview";
            if (pick(0, 1)) view->superview()->bringSubviewToFront(view);
            else view->superview()->sendSubviewToBack(view);
            return "reorder";
        case 8:
            if (view == screen_.window.get()) return "not the window";
            // Kept: a superview may still point at it, and it may come back.
            removed_.push_back(std::static_pointer_cast<UIView>(view->shared_from_this()));
            view->removeFromSuperview();
            return "remove";
        case 9: {
            if (removed_.empty()) return "nothing to add";
            // A view stays in the list after it is added, so a later step can move it straight
            // from one superview to another.
            const auto& added = removed_[static_cast<std::size_t>(pick(0, int(removed_.size()) - 1))];
            // One that came back may be the view or above it: no view goes into itself.
            for (UIView* above = view; above; above = above->superview())
                if (above == added.get()) return "not into itself";
            view->addSubview(added);
            return "add";
        }
        case 10: screen_.table->setContentOffset(CGPointMake(0, fraction() * 300)); return "scroll";
        case 11:
            // One time in four the background is taken away. Otherwise the alpha is random too, so
            // overlapping views blend and the painting order shows.
            view->setBackgroundColor(pick(0, 3) ? UIColor::colorWithRed(fraction(), fraction(), fraction(), fraction())
                                                : nullptr);
            return "background";
        case 12:
            if (auto* battery = screen_.statusBar->batteryItem()) battery->setBattery(fraction(), pick(0, 1));
            return "battery";
        case 13: {
            // The release point is drawn afresh, so the finger may be lifted somewhere other than
            // where the move ended, though never left of or below the start.
            const CGPoint start = CGPointMake(fraction() * 320, fraction() * 568);
            UITouchDriver::touchDown(*screen_.window, start);
            UITouchDriver::touchMove(*screen_.window, CGPointMake(start.x + fraction() * 40, start.y - fraction() * 90));
            UITouchDriver::touchUp(*screen_.window, CGPointMake(start.x + fraction() * 40, start.y - fraction() * 90));
            return "drag";
        }
        case 14: view->setNeedsDisplay(); return "redraw";
        case 15: screen_.tiles->turnOver(pick(0, TilesView::count - 1)); return "tile";
        case 16:
            // The origin runs from -20 to 80 and the sides up to 80, so a part may hang over the
            // view's edge or miss a small view altogether.
            view->setNeedsDisplayInRect(CGRectMake(fraction() * 100 - 20, fraction() * 100 - 20, fraction() * 80,
                                                   fraction() * 80));
            return "part";
        default: view->setNeedsLayout(); return "layout";
        }
    }

private:
    // Includes both ends, so callers pass size - 1 and must make sure the list is not empty first.
    int pick(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    double fraction() { return std::uniform_real_distribution(0.0, 1.0)(random_); }
    // Walks the tree as it is now, parents before children, hidden views and the controls' inner
    // views included. The window is always in the list, so there is something to pick.
    // std::function is used because the lambda has to call itself.
    UIView* anyView() {
        std::vector<UIView*> views;
        std::function<void(UIView*)> collect = [&](UIView* view) {
            views.push_back(view);
            for (const auto& child : view->subviews()) collect(child.get());
        };
        collect(screen_.window.get());
        return views[static_cast<std::size_t>(pick(0, int(views.size()) - 1))];
    }

    Screen& screen_;
    std::mt19937 random_;
    // Owns the removed views along with their subtrees, so a view that left the tree can be added
    // again later.
    std::vector<std::shared_ptr<UIView>> removed_;
};

TEST(UIIncrementalRenderer, AfterEveryStepOfARandomSequenceMatchesAFullRender) {
    Screen screen;
    RandomChanges changes(screen);
    UIIncrementalRenderer renderer;
    ASSERT_TRUE(renderer.render(*screen.window, 2));
    // Steps 96, 193, 290 and 387 render at 1.5, and the step after each goes back to 2, so the
    // full repaint is met in both directions. The asserts stop at the first mismatch, since later
    // steps build on the same picture.
    for (int step = 0; step < 400; ++step) {
        const std::string change = changes.step();
        // Now and then at another scale, which paints it all again.
        const CGFloat scale = step % 97 == 96 ? 1.5 : 2;
        ASSERT_TRUE(renderer.render(*screen.window, scale)) << "step " << step << ": " << change;
        ASSERT_TRUE(matchesFullRender(renderer, *screen.window, scale)) << "step " << step << ": " << change;
    }
}

}  // namespace
