/*
 * Checks a table view's layout, loading, selection and scrolling, and the layout of its cells,
 * against rows described by lists of heights and titles. One object serves as data source and
 * delegate, owns the cells and logs what the table asks and reports. The touch tests send points
 * in the table's coordinates through UITouchDriver and compare the scroll offset, the selection
 * and the phases that special cells noted. Expected positions come from adding up headers, rows
 * and footers, less the scroll offset where the table has scrolled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "RenderedImage.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableView.h"
#include "uikit/UITouch.h"
#include "uikit/UITouchDriver.h"

namespace {

struct SectionSpec {
    std::string header;
    std::vector<CGFloat> heights;  // one row each
    std::string footer;
};

// Rows described by a list of sections; one cell per row, kept for the life of
// the rows, as a settings page keeps them.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Makes the cells up front, so that a test can fetch or replace one before the table loads.
    // The loops read the member, since the parameter has been moved from. Labels count section
    // first: "Row 2.0" is the first row of the third section.
    explicit Rows(std::vector<SectionSpec> sections) : sections_(std::move(sections)) {
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            cells_.emplace_back();
            for (std::size_t r = 0; r < sections_[s].heights.size(); ++r) {
                auto cell = UITableViewCell::alloc();
                cell->initWithStyle(UITableViewCellStyleValue1, "row");
                cell->textLabel()->setText("Row " + std::to_string(s) + "." + std::to_string(r));
                cells_.back().push_back(cell);
            }
        }
    }

    std::vector<NSIndexPath> selections;
    // Lets a test tell a reload, which asks for the cells again, from a mere new layout.
    int cellRequests = 0;

    // Takes the section first, the reverse of path() below, and does not check the range.
    UITableViewCell* cell(NSInteger section, NSInteger row) const { return cells_[section][row].get(); }
    // Drops this object's hold on the former cell. The table goes on with that one until it
    // reloads. A null cell is allowed and stands for a row without one.
    void setCell(NSInteger section, NSInteger row, std::shared_ptr<UITableViewCell> cell) {
        cells_[section][row] = std::move(cell);
    }

    NSInteger numberOfSectionsInTableView(UITableView*) override { return sections_.size(); }
    // The parameter is the index of the section, whatever its name suggests; the row count is the
    // result.
    NSInteger tableView(UITableView*, NSInteger numberOfRowsInSection) override {
        return sections_[numberOfRowsInSection].heights.size();
    }
    UITableViewCell* tableView(UITableView*, NSIndexPath path) override {
        ++cellRequests;
        // Hands out a plain pointer while the cell stays owned here, so it may be null after
        // setCell.
        return cells_[path.section()][path.row()].get();
    }
    std::string titleForHeaderInSection(UITableView*, NSInteger section) override { return sections_[section].header; }
    std::string titleForFooterInSection(UITableView*, NSInteger section) override { return sections_[section].footer; }
    CGFloat heightForRowAtIndexPath(UITableView*, NSIndexPath path) override {
        return sections_[path.section()].heights[path.row()];
    }
    void didSelectRowAtIndexPath(UITableView*, NSIndexPath path) override { selections.push_back(path); }

private:
    std::vector<SectionSpec> sections_;
    std::vector<std::vector<std::shared_ptr<UITableViewCell>>> cells_;
};

// Four rows: 0.0, 0.1, 1.0 and 2.0. The second section has no title, which tells the two styles
// apart, and only the last has a footer. Grouped, row 0.1 spans 79 to 139, row 1.0 spans 174 to
// 218 and row 2.0 spans 253 to 353; the touch tests count on these numbers.
const std::vector<SectionSpec> threeSections = {
    {"General", {44, 60}, ""},
    {"", {44}, ""},
    {"Colours", {100}, "Applies after a restart"},
};

// The table is given plain pointers to the rows, so they must outlive it; the tests declare the
// rows first, which destroys them last. Nothing is loaded here.
std::shared_ptr<UITableView> makeTable(CGRect frame, UITableViewStyle style, Rows& rows) {
    auto table = UITableView::alloc();
    table->initWithFrame(frame, style);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    return table;
}

// Row first, then section: path(1, 0) is the row labelled "Row 0.1".
NSIndexPath path(NSInteger row, NSInteger section) { return NSIndexPath::indexPathForRow(row, section); }

}  // namespace

TEST(UITableView, LaysCellsOutTopToBottomBySection) {
    struct Case {
        const char* name;
        UITableViewStyle style;
        std::vector<CGRect> frames;  // rows 0.0, 0.1, 1.0, 2.0
        // Grouped: 35 + 44 + 60, 35 + 44, then 35 + 100 + 30, which makes 383. Plain: 28 + 44 +
        // 60, 44, then 28 + 100 + 30, which makes 334, as the untitled section gets no header.
        CGFloat contentHeight;
    };
    const Case cases[] = {
        // Grouped: every section has a 35-point header; the footer title takes 30.
        {"grouped", UITableViewStyleGrouped,
         {{{0, 35}, {320, 44}}, {{0, 79}, {320, 60}}, {{0, 174}, {320, 44}}, {{0, 253}, {320, 100}}}, 383},
        // Plain: only titled headers, 28 points.
        {"plain", UITableViewStylePlain,
         {{{0, 28}, {320, 44}}, {{0, 72}, {320, 60}}, {{0, 132}, {320, 44}}, {{0, 204}, {320, 100}}}, 334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows(threeSections);
        auto table = makeTable(CGRectMake(0, 0, 320, 480), c.style, rows);
        table->reloadData();
        const NSIndexPath paths[] = {path(0, 0), path(1, 0), path(0, 1), path(0, 2)};
        for (std::size_t i = 0; i < std::size(paths); ++i) {
            UITableViewCell* cell = rows.cell(paths[i].section(), paths[i].row());
            // The cell's frame and the row's rectangle agree because the table is not scrolled;
            // with an offset the frame moves and the rectangle stays.
            EXPECT_EQ(cell->frame(), c.frames[i]) << "row " << i;
            EXPECT_EQ(table->rectForRowAtIndexPath(paths[i]), c.frames[i]);
            EXPECT_EQ(table->cellForRowAtIndexPath(paths[i]), cell);
            EXPECT_EQ(table->indexPathForCell(cell), paths[i]);
            EXPECT_EQ(cell->superview(), table.get());
        }
        EXPECT_EQ(table->contentSize(), CGSizeMake(320, c.contentHeight));
        EXPECT_EQ(table->numberOfSections(), 3);
        EXPECT_EQ(table->numberOfRowsInSection(0), 2);
        // One past the last row, one past the last section and a negative row must give an empty
        // answer instead of reading outside the lists.
        EXPECT_EQ(table->cellForRowAtIndexPath(path(2, 0)), nullptr);
        EXPECT_EQ(table->cellForRowAtIndexPath(path(0, 3)), nullptr);
        EXPECT_EQ(table->rectForRowAtIndexPath(path(-1, 0)), CGRectZero);
        // One point below the top edge of row 0.1, so clearly inside it.
        EXPECT_EQ(table->indexPathForRowAtPoint(CGPointMake(10, c.frames[1].origin.y + 1)), path(1, 0));
        EXPECT_EQ(table->indexPathForRowAtPoint(CGPointMake(10, 1)), std::nullopt);  // a header
    }
}

TEST(UITableView, LoadsWhenFirstLaidOutOrAskedAndFollowsItsWidth) {
    Rows rows(threeSections);
    auto table = makeTable(CGRectMake(0, 0, 320, 480), UITableViewStyleGrouped, rows);
    EXPECT_TRUE(table->isMemberOfClass(UITableView::classObject()));
    EXPECT_EQ(rows.cellRequests, 0);
    // Asking for a single cell loads the whole table, hence four requests.
    EXPECT_EQ(table->cellForRowAtIndexPath(path(0, 1)), rows.cell(1, 0));
    EXPECT_EQ(rows.cellRequests, 4);

    table->setFrame(CGRectMake(0, 0, 768, 480));
    table->layoutIfNeeded();
    EXPECT_EQ(rows.cell(0, 0)->frame(), CGRectMake(0, 35, 768, 44));
    // The label keeps 15 points free on both sides: 768 - 30 = 738.
    EXPECT_EQ(rows.cell(0, 0)->textLabel()->frame(), CGRectMake(15, 0, 738, 44));
    EXPECT_EQ(rows.cellRequests, 4) << "a new width is no reload";

    // A reload takes the former cells out and clears the selection.
    auto replacement = UITableViewCell::alloc();
    replacement->initWithStyle(UITableViewCellStyleDefault, "");
    // Taken before the cell is replaced. After setCell the table's hold is what keeps the former
    // cell alive, so the pointer expires once the reload lets go of it.
    std::weak_ptr<NSObject> former = rows.cell(0, 0)->weak_from_this();
    rows.setCell(0, 0, replacement);
    // Selects a row whose cell stays the same across the reload, so that the last check can show
    // its selected state being cleared too.
    table->selectRowAtIndexPath(path(0, 1));
    table->reloadData();
    EXPECT_TRUE(former.expired()) << "the table let the former cell go with the data source";
    EXPECT_EQ(table->cellForRowAtIndexPath(path(0, 0)), replacement.get());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(rows.cell(1, 0)->isSelected());
}

TEST(UITableView, SurvivesHostileRowsFromItsDataSource) {
    // NAN, a negative and an infinite height each count as 0, which leaves the first four rows
    // starting at y 0. The largest finite height is kept as it is.
    Rows rows({{"", {NAN, -5, INFINITY, std::numeric_limits<CGFloat>::max(), 44}, ""}});
    // The row still has a rectangle; only the lookup of its cell gives null.
    rows.setCell(0, 1, nullptr);  // no cell for that row
    auto table = makeTable(CGRectMake(0, 0, 320, 480), UITableViewStylePlain, rows);
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath(path(0, 0)), CGRectMake(0, 0, 320, 0));
    EXPECT_EQ(table->rectForRowAtIndexPath(path(1, 0)), CGRectMake(0, 0, 320, 0));
    EXPECT_EQ(table->rectForRowAtIndexPath(path(2, 0)), CGRectMake(0, 0, 320, 0));
    EXPECT_EQ(table->rectForRowAtIndexPath(path(3, 0)), CGRectMake(0, 0, 320, std::numeric_limits<CGFloat>::max()));
    EXPECT_EQ(table->cellForRowAtIndexPath(path(1, 0)), nullptr);
    Renderings renderings;
    // Drawing has to cope with the huge row and the missing cell as well.
    auto image = renderings.render(*table, 2);
    EXPECT_TRUE(image->valid());
}

TEST(UITableView, ScrollsWithAVerticalDragWhenEnabled) {
    Rows rows(threeSections);  // grouped content: 383 points
    auto table = makeTable(CGRectMake(0, 0, 320, 200), UITableViewStyleGrouped, rows);
    struct Drag {
        const char* name;
        bool scrollEnabled;
        CGFloat from, to;  // y of the finger, in the table
        // The table shows 200 of 383 points, so the offset stops at 183: a drag up by 190 ends
        // there. The full distance counts once a drag scrolls, with no threshold taken off: 150 to
        // 50 gives 100.
        CGFloat offset;    // afterwards
    };
    const Drag drags[] = {
        {"up by 100", true, 150, 50, 100},
        {"up past the end", true, 190, 0, 183},
        {"down past the top", true, 10, 190, 0},
        {"within the threshold", true, 100, 108, 0},
        {"up by 100, scrolling off", false, 150, 50, 0},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        table->setScrollEnabled(d.scrollEnabled);
        // One table serves all the drags, so each begins at the top again.
        table->setContentOffset(CGPointMake(0, 0));
        UITouchDriver::touchDown(*table, CGPointMake(160, d.from));
        // Moves in two steps, so that scrolling has to carry on from one move to the next.
        UITouchDriver::touchMove(*table, CGPointMake(160, (d.from + d.to) / 2));
        UITouchDriver::touchMove(*table, CGPointMake(160, d.to));
        UITouchDriver::touchUp(*table, CGPointMake(160, d.to));
        EXPECT_EQ(table->contentOffset(), CGPointMake(0, d.offset));
        // Cells move up by the offset while the row's rectangle keeps its place in the content: at
        // an offset of 100 the frame of row 0.1 starts at -21.
        EXPECT_EQ(rows.cell(0, 1)->frame().origin.y, 79 - d.offset);
        EXPECT_EQ(table->rectForRowAtIndexPath(path(1, 0)).origin.y, 79) << "content coordinates stay";
    }
    // A drag within the threshold is a tap; the others are not.
    EXPECT_EQ(rows.selections, (std::vector<NSIndexPath>{path(1, 0)}));
}

// A cell that keeps every touch to itself.
class GreedyCell : public UITableViewCell {
    OBJC_INTERFACE(GreedyCell)
public:
    // Counts phases, not taps: one tap adds 2. The overrides do not call the base class, so the
    // touch goes no further up to the table.
    int touches = 0;
    void touchesBegan(const std::vector<UITouch*>&, UIEvent*) override { ++touches; }
    void touchesEnded(const std::vector<UITouch*>&, UIEvent*) override { ++touches; }
};

OBJC_IMPLEMENTATION(GreedyCell, UITableViewCell)

TEST(UITableView, ATapSelectsTheRowUnlessTheCellTakesIt) {
    Rows rows(threeSections);
    auto greedy = GreedyCell::alloc();
    greedy->initWithStyle(UITableViewCellStyleDefault, "");
    rows.setCell(0, 1, greedy);
    auto toggle = makeView<UISwitch>(CGRectMake(0, 0, 51, 31));
    rows.cell(2, 0)->setAccessoryView(toggle);
    auto table = makeTable(CGRectMake(0, 0, 320, 200), UITableViewStyleGrouped, rows);
    // Row 0.1 now lies at -21 to 39, the header of section 1 at 39 to 74 and row 1.0 at 74 to 118.
    table->setContentOffset(CGPointMake(0, 100));  // row 2.0 lies at 153…253 on screen

    struct Tap {
        const char* name;
        CGPoint point;  // in the table
        // The selection after this tap, which is the former one when the tap selects nothing; the
        // taps build on each other and must keep their order.
        std::optional<NSIndexPath> selected;
    };
    const Tap taps[] = {
        {"on a label of row 1.0", {40, 96}, path(0, 1)},
        {"on a cell that handles it", {160, 30}, path(0, 1)},
        {"on the switch of row 2.0", {260, 195}, path(0, 1)},
        {"beside the switch of row 2.0", {100, 160}, path(0, 2)},
        {"on a header", {160, 60}, path(0, 2)},
    };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.name);
        // The switch is 51 × 31, centred in the 100 points of row 2.0 and 15 from the right edge,
        // so it covers x 254 to 305 and y 187.5 to 218.5 on screen; (260, 195) hits it and (100,
        // 160) does not.
        UITouchDriver::tap(*table, tap.point);
        EXPECT_EQ(table->indexPathForSelectedRow(), tap.selected);
    }
    // Two entries for five taps: the greedy cell, the switch and the header report nothing to the
    // delegate.
    EXPECT_EQ(rows.selections, (std::vector<NSIndexPath>{path(0, 1), path(0, 2)}));
    EXPECT_EQ(greedy->touches, 2);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(rows.cell(2, 0)->isSelected());
    // Selecting row 2.0 has cleared the selected state of the row before it.
    EXPECT_FALSE(rows.cell(1, 0)->isSelected());

    // Lifting on another row selects nothing.
    UITouchDriver::touchDown(*table, CGPointMake(40, 96));
    UITouchDriver::touchUp(*table, CGPointMake(40, 160));
    EXPECT_EQ(rows.selections.size(), 2u);
}

// A row that keeps its touches, and keeps the table from scrolling while one
// it heard of is down (as a colour picker's row does).
class KeepingCell : public UITableViewCell {
    OBJC_INTERFACE(KeepingCell)
public:
    // The y is cut to a whole number; it is negative when the finger is above the cell.
    std::vector<std::string> heard;  // each phase with the finger's y in the cell
    // Turning scrolling off here works only if the touch arrives before the drag has become a
    // scroll. Both ways a touch can finish turn it on again; without that the table would stay
    // fixed.
    void touchesBegan(const std::vector<UITouch*>& touches, UIEvent*) override {
        hear("began", touches);
        table()->setScrollEnabled(false);
    }
    void touchesMoved(const std::vector<UITouch*>& touches, UIEvent*) override { hear("moved", touches); }
    void touchesEnded(const std::vector<UITouch*>& touches, UIEvent*) override {
        hear("ended", touches);
        table()->setScrollEnabled(true);
    }
    void touchesCancelled(const std::vector<UITouch*>& touches, UIEvent*) override {
        hear("cancelled", touches);
        table()->setScrollEnabled(true);
    }

private:
    // The cast is unchecked and holds only while the cell is a direct subview of a table, as it is
    // once the table has loaded.
    UITableView* table() const { return static_cast<UITableView*>(superview()); }
    void hear(const char* phase, const std::vector<UITouch*>& touches) {
        heard.push_back(std::string(phase) + " " + std::to_string(int(touches.front()->locationInView(this).y)));
    }
};

OBJC_IMPLEMENTATION(KeepingCell, UITableViewCell)

// The scroll gesture sees a touch before the row under it does: a drag that
// starts on a row scrolls unless it starts on a control, and a row whose view
// keeps its touches hears of one only when it did not scroll.
TEST(UITableView, ADragThatStartsOnARowScrollsUnlessItStartsOnAControl) {
    struct Drag {
        const char* name;
        // True holds the touch back from the row until it is clear whether the drag scrolls; false
        // delivers it at once.
        bool delays;
        CGFloat x, from, to;  // y of the finger in the table, at 0 offset
        CGFloat offset;       // afterwards
        // The cell starts at 79, so a finger at 120 reads 41. Held back, a tap arrives at the lift
        // without its moves: "began 41", "ended 49". Delivered at once, the cell stops the
        // scrolling and hears 120, 70 and 20 as 41, -9 and -59.
        std::vector<std::string> heard;
    };
    const Drag drags[] = {
        {"from a row that keeps its touches", true, 40, 120, 20, 100, {}},
        {"a tap on it, moving within the threshold", true, 40, 120, 128, 0, {"began 41", "ended 49"}},
        {"from it, the content's touches not held back", false, 40, 120, 20, 0, {"began 41", "moved -9", "moved -59", "ended -59"}},
        {"from a plain row, not held back", false, 40, 190, 90, 100, {}},
        {"from a switch in a row", true, 290, 195, 95, 0, {}},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        // Fresh rows and table for each drag, so that no offset, selection or log carries over.
        Rows rows(threeSections);
        auto keeping = KeepingCell::alloc();
        keeping->initWithStyle(UITableViewCellStyleDefault, "");
        rows.setCell(0, 1, keeping);  // 79 … 139
        auto toggle = makeView<UISwitch>(CGRectMake(0, 0, 51, 31));
        rows.cell(1, 0)->setAccessoryView(toggle);  // 174 … 218
        auto table = makeTable(CGRectMake(0, 0, 320, 200), UITableViewStyleGrouped, rows);
        table->setDelaysContentTouches(d.delays);
        // Puts the switch in its place; the hit test in the next line depends on it.
        table->layoutIfNeeded();
        // The drag at x 290 must really start on the switch, or its offset of 0 would prove
        // nothing. The others start left of 200 and skip the check.
        ASSERT_TRUE(d.x < 200 || table->hitTest(CGPointMake(d.x, d.from), nullptr) == toggle.get());
        UITouchDriver::touchDown(*table, CGPointMake(d.x, d.from));
        UITouchDriver::touchMove(*table, CGPointMake(d.x, (d.from + d.to) / 2));
        UITouchDriver::touchMove(*table, CGPointMake(d.x, d.to));
        UITouchDriver::touchUp(*table, CGPointMake(d.x, d.to));
        EXPECT_EQ(table->contentOffset().y, d.offset);
        EXPECT_EQ(keeping->heard, d.heard);
        // The cell that turned scrolling off must have turned it on again by the time the finger
        // is up.
        EXPECT_TRUE(table->isScrollEnabled());
        EXPECT_TRUE(rows.selections.empty()) << "a drag selects nothing";
    }
}

TEST(UITableView, ATouchHeldBackAndCancelledNeverReachesItsRow) {
    Rows rows(threeSections);
    auto keeping = KeepingCell::alloc();
    keeping->initWithStyle(UITableViewCellStyleDefault, "");
    rows.setCell(0, 1, keeping);
    auto table = makeTable(CGRectMake(0, 0, 320, 200), UITableViewStyleGrouped, rows);
    // Held back when it is cancelled, so the cell hears neither "began" nor "cancelled".
    UITouchDriver::touchDown(*table, CGPointMake(40, 120));
    UITouchDriver::touchCancel(*table);
    // A touch that comes down while one is held back cancels that one first.
    UITouchDriver::touchDown(*table, CGPointMake(40, 120));
    UITouchDriver::touchDown(*table, CGPointMake(40, 100));
    UITouchDriver::touchUp(*table, CGPointMake(40, 100));
    // Only the last touch is heard, at 100 - 79 = 21. The two given up while held back leave no
    // trace.
    EXPECT_EQ(keeping->heard, (std::vector<std::string>{"began 21", "ended 21"}));
}

TEST(UITableViewCell, PlacesItsViewsOnEveryLayout) {
    auto cell = UITableViewCell::alloc();
    ASSERT_TRUE(cell->initWithStyle(UITableViewCellStyleValue1, "id"));
    EXPECT_EQ(cell->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(cell->reuseIdentifier(), "id");
    auto background = makeView(CGRectZero);
    auto accessory = makeView(CGRectMake(0, 0, 51, 31));
    cell->setBackgroundView(background);
    cell->setAccessoryView(accessory);
    // It was added after the cell had made its own views, yet it must come first among the
    // subviews, which puts it at the back.
    EXPECT_EQ(cell->subviews().front().get(), background.get()) << "the background view is behind the rest";

    struct Case {
        CGSize size;
        // The accessory keeps its size, sits 15 points from the right edge and is centred in
        // height: x is 320 - 15 - 51 = 254 and y is (44 - 31) / 2 = 6.5. The content view ends
        // where the accessory begins, and the label keeps 15 points free on both sides of it: 254
        // - 30 = 224.
        CGRect accessory, content, label;
    };
    const Case cases[] = {
        {{320, 44}, {{254, 6.5}, {51, 31}}, {{0, 0}, {254, 44}}, {{15, 0}, {224, 44}}},
        {{375, 60}, {{309, 14.5}, {51, 31}}, {{0, 0}, {309, 60}}, {{15, 0}, {279, 60}}},
    };
    for (const Case& c : cases) {
        // The same cell is resized for each case, so the second shows that the views are placed
        // again and not just once.
        cell->setFrame(CGRectMake(0, 0, c.size.width, c.size.height));
        cell->layoutIfNeeded();
        EXPECT_EQ(background->frame(), CGRectMake(0, 0, c.size.width, c.size.height));
        EXPECT_EQ(accessory->frame(), c.accessory);
        EXPECT_EQ(cell->contentView()->frame(), c.content);
        EXPECT_EQ(cell->textLabel()->frame(), c.label);
        // Both labels share one frame in this style.
        EXPECT_EQ(cell->detailTextLabel()->frame(), c.label);
        EXPECT_EQ(cell->textLabel()->superview(), cell->contentView());
    }
    cell->setAccessoryView(nullptr);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // Without an accessory the content view takes the full width again, at the size left by the
    // last case.
    EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, 0, 375, 60));
    EXPECT_EQ(accessory->superview(), nullptr);
}
