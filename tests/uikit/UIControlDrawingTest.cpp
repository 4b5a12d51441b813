/*
 * Renders controls, labels and a table to images and compares single pixels, or counts of coloured
 * pixels, with what is expected. Most tests lay a control out with onWhite, render it through a
 * Renderings object at a given scale and sample it with pointAt, so positions are written in
 * points whatever the scale. Solid areas are compared through near with a small tolerance, or
 * exactly where nothing but white should be. Text is checked by how much ink it leaves and where,
 * which does not tie the tests to exact glyph shapes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderedImage.h"
#include "support/InkBounds.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UIStepper.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableView.h"

namespace {

constexpr Pixel tintPixel{0, 122, 255, 255};
constexpr Pixel onGreenPixel{52, 199, 89, 255};
constexpr Pixel groupedGreyPixel{239, 239, 244, 255};

// The pixel in the middle of the point (x, y) at the scale.
Pixel pointAt(const PngImage& image, double x, double y, double scale) {
    // The cast cuts the fraction off: x 15.5 is pixel 15 at scale 1 and, from 46.5, pixel 46 at
    // scale 3. A point on the far edge of the image would land one pixel past it.
    return image.at(int(x * scale), int(y * scale));
}

// The control alone on a white square of its size.
template <class View>
std::shared_ptr<UIView> onWhite(std::shared_ptr<View> view) {
    auto root = makeView(CGRectMake(0, 0, view->frame().size.width, view->frame().size.height),
                         UIColor::whiteColor());
    // Moves the control to the origin, so sample points count from its own corner whatever frame
    // it came with.
    view->setFrame(root->bounds());
    root->addSubview(view);
    return root;
}

// Pixels darker than light grey in the image.
InkBounds darkInk(const PngImage& image) {
    // The sum of the three channels stays below 384, a mean below 128. Pixels that are at least
    // half transparent do not count, since their colour says little about what is seen.
    return inkIn(image, [](const Pixel& p) { return p.a > 128 && p.r + p.g + p.b < 3 * 128; });
}

}  // namespace

TEST(UISwitch, DrawsItsStateInItsColours) {
    struct Case {
        const char* name;
        bool on;
        CGPoint point;  // in the 51 × 31 switch
        Pixel expected;
    };
    // The knob's centre is half the height from an end: x 15.5 when off and 51 - 15.5 = 35.5 when
    // on. The pill points, x 8 and x 43, lie towards the end away from the knob.
    const Case cases[] = {
        {"on: the pill left of the knob", true, {8, 15.5}, onGreenPixel},
        {"on: the knob on the right", true, {35.5, 15.5}, whitePixel},
        {"off: the knob on the left", false, {15.5, 15.5}, whitePixel},
        {"off: the pill right of the knob", false, {43, 15.5}, whitePixel},
        {"off: the grey rim", false, {25.5, 0.5}, {229, 229, 234, 255}},
    };
    Renderings renderings;
    for (double scale : {1.0, 2.0, 3.0})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
            auto toggle = makeView<UISwitch>(CGRectMake(0, 0, 51, 31));
            toggle->setOn(c.on);
            auto image = renderings.render(*onWhite(toggle), scale);
            EXPECT_TRUE(near(pointAt(*image, c.point.x, c.point.y, scale), c.expected, 3));
        }

    // Another on-colour, and a size of other proportions keeps the pill's.
    auto toggle = makeView<UISwitch>(CGRectMake(0, 0, 102, 100));
    toggle->setOn(true);
    toggle->setOnTintColor(UIColor::redColor());
    // The pill keeps the proportions 51 to 31: 102 points wide gives a height of 62, centred in
    // 100 points at y = (100 - 62) / 2 = 19.
    EXPECT_EQ(toggle->pillRect(), CGRectMake(0, 19, 102, 62));
    auto image = renderings.render(*onWhite(toggle), 1);
    EXPECT_TRUE(near(pointAt(*image, 10, 50, 1), redPixel, 3));
    // y 10 is inside the frame but above the pill's top at 19, so the background shows.
    EXPECT_EQ(pointAt(*image, 50, 10, 1), whitePixel);
}

TEST(UIStepper, DrawsItsHalvesAndGreysTheOneAtItsLimit) {
    struct Case {
        const char* name;
        double value;
        Pixel minus, plus;  // the middle of each glyph
    };
    const Pixel grey{204, 204, 204, 255};
    const Case cases[] = {
        {"in between", 5, tintPixel, tintPixel},
        {"at the minimum", 0, grey, tintPixel},
        {"at the maximum", 10, tintPixel, grey},
    };
    Renderings renderings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A frame wider than the stepper: its outline keeps its own width, at the left.
        auto stepper = makeView<UIStepper>(CGRectMake(0, 0, 100, 27));
        stepper->setMaximumValue(10);
        stepper->setValue(c.value);
        auto image = renderings.render(*onWhite(stepper), 2);
        // The sample points below rest on this width: each half is 45 points wide, so the glyphs'
        // middles are at x 22.5 and 67.5 and the divider is at 45.
        ASSERT_EQ(stepper->outlineRect(), CGRectMake(0, 0, 90, 27));
        EXPECT_TRUE(near(pointAt(*image, 22.5, 13.5, 2), c.minus, 3));
        EXPECT_TRUE(near(pointAt(*image, 67.5, 13.5, 2), c.plus, 3));
        // Sampled at y 20, below the middle of the height where the glyphs are.
        EXPECT_TRUE(near(pointAt(*image, 45, 20, 2), tintPixel, 3)) << "the divider";
        // At scale 2, x 0.25 is pixel column 0 and x 89.75 is column 179, the first and last
        // columns of the 90-point outline.
        EXPECT_TRUE(near(pointAt(*image, 0.25, 13.5, 2), tintPixel, 3)) << "the outline's left";
        EXPECT_TRUE(near(pointAt(*image, 89.75, 13.5, 2), tintPixel, 3)) << "the outline's right";
        EXPECT_EQ(pointAt(*image, 12, 5, 2), whitePixel);
        EXPECT_EQ(pointAt(*image, 95, 13.5, 2), whitePixel) << "past the outline";
    }
}

TEST(UISegmentedControl, FillsTheSelectedSegment) {
    auto control = UISegmentedControl::alloc();
    control->initWithItems({"Top", "Middle", "Bottom"});
    control->setSelectedSegmentIndex(1);
    auto root = onWhite(control);
    Renderings renderings;
    auto image = renderings.render(*root, 2);
    // The control keeps the size it gave itself, 210 points wide, so each segment has 70: x 105 is
    // the middle of the second and x 35 of the first. y 4 is above the titles.
    EXPECT_TRUE(near(pointAt(*image, 105, 4, 2), tintPixel, 3)) << "the selected segment";
    EXPECT_EQ(pointAt(*image, 35, 4, 2), whitePixel) << "another segment";
    EXPECT_TRUE(near(pointAt(*image, 70.25, 16, 2), tintPixel, 3)) << "a divider";
    // The selected title is white on the tint, the others tint on white.
    int whiteInk = 0, tintInk = 0;
    // Counts in pixels and halves them for pointAt, which doubles them again, so each pixel is
    // read once. Columns 150 to 269 are points 75 to 134.5, inside the middle segment.
    for (int x = 150; x < 270; ++x)
        for (int y = 20; y < 44; ++y) whiteInk += pointAt(*image, x / 2.0, y / 2.0, 2) == whitePixel;
    // Columns 10 to 129 are points 5 to 64.5, inside the first segment. The wide tolerance of 40
    // also takes in some of the blended pixels at glyph edges.
    for (int x = 10; x < 130; ++x)
        for (int y = 20; y < 44; ++y) tintInk += near(pointAt(*image, x / 2.0, y / 2.0, 2), tintPixel, 40) ? 1 : 0;
    EXPECT_GT(whiteInk, 40);
    EXPECT_GT(tintInk, 40);
}

TEST(UILabel, DrawsItsTextAlignedInItsBounds) {
    struct Case {
        NSTextAlignment alignment;
        double inkLeft, inkRight;  // where the ink starts and ends, in points of a 200-point label; -1: anywhere
        double inkMiddle;
    };
    const Case cases[] = {
        {NSTextAlignmentLeft, 0, -1, -1},
        {NSTextAlignmentCenter, -1, -1, 100},
        {NSTextAlignmentRight, -1, 200, -1},
    };
    Renderings renderings;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
        auto label = makeView<UILabel>(CGRectMake(0, 0, 200, 30));
        label->setText("Bar height");
        label->setTextAlignment(c.alignment);
        auto image = renderings.render(*onWhite(label), 2);
        const InkBounds ink = darkInk(*image);
        EXPECT_GT(ink.pixels, 100);
        // The ink is measured in pixels, and at scale 2 half of the 200-point label is 200 pixels.
        // Without this limit, text stretched across the label could pass for any alignment.
        EXPECT_LT(ink.right - ink.left, 200) << "the text takes less than half the label";
        // Points are doubled to pixels. The slack of 6 pixels, 3 points, leaves room for the blank
        // space that glyphs carry at their sides.
        if (c.inkLeft >= 0) EXPECT_NEAR(ink.left, c.inkLeft * 2, 6);
        if (c.inkRight >= 0) EXPECT_NEAR(ink.right, c.inkRight * 2, 6);
        if (c.inkMiddle >= 0) EXPECT_NEAR((ink.left + ink.right) / 2.0, c.inkMiddle * 2, 6);
    }

    // Colour, a text too long for one line with bytes that are not UTF-8, and
    // sizes that cannot be drawn as given (drawn at 17, 1 and 1000 points).
    auto label = makeView<UILabel>(CGRectMake(0, 0, 60, 30));
    label->setTextColor(UIColor::redColor());
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8.
    label->setText(std::string(500, 'W') + "\xff\xfe");
    for (double size : {17.0, double(NAN), -4.0, 1e300, double(INFINITY)}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        label->setFontSize(size);
        // Rendered without the white root, so whatever the text does not touch stays transparent
        // and is skipped below.
        auto image = renderings.render(*label, 2);
        ASSERT_TRUE(image->valid());
        int red = 0, other = 0;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                const Pixel p = image->at(x, y);
                if (p.a == 0) continue;
                // An edge pixel that is partly covered still counts as red, because PNG stores
                // colour apart from alpha. A blend with another colour would land in other.
                ++(p.r > 200 && p.g < 30 && p.b < 30 ? red : other);
            }
        EXPECT_EQ(other, 0) << "only the text's colour";
        // Only the sizes drawn at 17 points promise a fair amount of ink. NaN needs its own test
        // because it equals nothing, not even itself.
        if (size == 17 || std::isnan(size)) EXPECT_GT(red, 100);
    }
}

namespace {

// A grouped page: a switch row, a selected row, and a row with a segmented control.
class SettingsPage : public UITableViewDataSource {
public:
    // Owns the cells, since the data source hands them to the table as raw pointers. The page must
    // therefore outlive the table's use of them.
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    std::shared_ptr<UISwitch> toggle = makeView<UISwitch>(CGRectMake(0, 0, 51, 31));
    std::shared_ptr<UISegmentedControl> segments = UISegmentedControl::alloc();

    SettingsPage() {
        for (const char* title : {"Enabled", "Bar colours", ""}) {
            auto cell = UITableViewCell::alloc();
            cell->initWithStyle(UITableViewCellStyleValue1, "");
            cell->textLabel()->setText(title);
            cells.push_back(cell);
        }
        toggle->setOn(true);
        cells[0]->setAccessoryView(toggle);
        cells[1]->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        segments->initWithItems({"Top", "Middle", "Bottom"});
        segments->setFrame(CGRectMake(15, 6, 290, 32));
        segments->setSelectedSegmentIndex(0);
        cells[2]->addSubview(segments);
    }

    NSInteger numberOfSectionsInTableView(UITableView*) override { return 2; }
    NSInteger tableView(UITableView*, NSInteger section) override { return section == 0 ? 2 : 1; }
    UITableViewCell* tableView(UITableView*, NSIndexPath path) override {
        // Section 0 has two rows, so its cells are 0 and 1, and row 0 of section 1 is 1 * 2 + 0 =
        // 2. Changing the row counts above means changing this too.
        return cells[path.section() * 2 + path.row()].get();
    }
    std::string titleForHeaderInSection(UITableView*, NSInteger section) override { return "Section"; }
};

}  // namespace

TEST(UITableView, RendersASettingsPage) {
    // Declared before the table, which gets its bare address, so that it is destroyed after the
    // table.
    SettingsPage page;
    auto table = UITableView::alloc();
    table->initWithFrame(CGRectMake(0, 0, 320, 200), UITableViewStyleGrouped);
    table->setDataSource(&page);
    // Row 1 of section 0, the one expected in grey at y 90 below.
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    Renderings renderings;
    auto image = renderings.render(*table, 2);
    // Rows: 35…79 and 79…123 in section 0, then 158…202 in section 1.
    const struct {
        const char* what;
        CGPoint point;
        Pixel expected;
    } expectations[] = {
        {"grey above the first section", {300, 5}, groupedGreyPixel},
        {"the switch row's white", {200, 40}, whitePixel},
        {"the switch, on", {264, 57}, onGreenPixel},
        {"the separator", {200, 78.75}, {200, 199, 204, 255}},
        {"the separator starts 15 points in", {5, 78.75}, whitePixel},
        {"the last row's separator spans the width", {0.25, 122.75}, {200, 199, 204, 255}},
        {"the last row's separator, right", {319.75, 122.75}, {200, 199, 204, 255}},
        {"the selected row's grey", {200, 90}, {217, 217, 217, 255}},
        {"grey between the sections", {300, 130}, groupedGreyPixel},
        {"the selected segment", {50, 166}, tintPixel},
        {"an unselected segment", {150, 166}, whitePixel},
    };
    for (const auto& e : expectations) {
        SCOPED_TRACE(e.what);
        EXPECT_TRUE(near(pointAt(*image, e.point.x, e.point.y, 2), e.expected, 3));
    }
    // Text in the first row's label and the section title.
    auto region = [&](double x0, double y0, double x1, double y1) {
        int dark = 0;
        // Half a point is one pixel at scale 2, so the steps visit each pixel of the region once.
        for (double y = y0; y < y1; y += 0.5)
            for (double x = x0; x < x1; x += 0.5) {
                const Pixel p = pointAt(*image, x, y, 2);
                dark += p.r + p.g + p.b < 3 * 140 ? 1 : 0;
            }
        return dark;
    };
    EXPECT_GT(region(15, 35, 100, 79), 50) << "Enabled";
    EXPECT_GT(region(15, 10, 100, 35), 20) << "Section";
    // The stretch between the label and the switch holds no text. The separator crosses it, but
    // its channels add up to 603, well above the limit of 420.
    EXPECT_EQ(region(120, 35, 240, 79), 0);
}
