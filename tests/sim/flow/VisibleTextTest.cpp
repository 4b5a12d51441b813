// The texts a flow finds on screen in a view tree: a view that is hidden,
// under a hidden view, or wholly outside a view above it (a row scrolled out
// of its table) shows nothing; one partly inside shows the part inside.

#include <gtest/gtest.h>

#include "VisibleText.h"

namespace {

using nlohmann::json;

json view(const std::string& text, std::vector<double> frame, json subviews = json::array(), bool hidden = false) {
    json node{{"class", "UIView"}, {"frame", frame}, {"subviews", subviews}};
    if (!text.empty()) node["text"] = text;
    if (hidden) node["hidden"] = true;
    return node;
}

TEST(VisibleTextTest, OnlyWhatIsOnScreenCounts) {
    // A window with a table from y 64 to 568 whose rows have scrolled: one
    // above it, one cut by its top edge, one inside, one below; a hidden back
    // button; a label under a hidden view; and a label off the window.
    const json table = view("", {0, 64, 320, 504},
                            {view("Enabled", {0, 10, 320, 44}), view("Height", {0, 44, 320, 44}),
                             view("Respring", {0, 300, 320, 44}), view("Height", {0, 600, 320, 44})});
    const json tree = view("", {0, 0, 320, 568},
                           {view("Back", {8, 20, 60, 44}, json::array(), true),
                            view("", {0, 0, 320, 568}, json::array({view("Hidden below", {0, 100, 100, 20})}), true), table,
                            view("Far away", {400, 10, 50, 20}), view("Settings", {100, 20, 120, 44})});

    EXPECT_TRUE(VisibleText::find(tree, "Enabled").empty()) << "above the table's top";
    EXPECT_TRUE(VisibleText::find(tree, "Back").empty()) << "hidden";
    EXPECT_TRUE(VisibleText::find(tree, "Hidden below").empty()) << "under a hidden view";
    EXPECT_TRUE(VisibleText::find(tree, "Far away").empty()) << "off the window";
    const auto height = VisibleText::find(tree, "Height");
    ASSERT_EQ(height.size(), 1u) << "the one below the table shows nothing";
    EXPECT_EQ(height[0].y, 64);
    EXPECT_EQ(height[0].height, 24) << "the part inside the table";
    EXPECT_EQ(height[0].centreY(), 76);
    EXPECT_EQ(VisibleText::find(tree, "Respring").size(), 1u);
    EXPECT_EQ(VisibleText::all(tree), (std::vector<std::string>{"Height", "Respring", "Settings"}));
}

TEST(VisibleTextTest, ViewsWithTheSameTextComeInTheTreesOrder) {
    const json tree = view("", {0, 0, 320, 568},
                           {view("OK", {0, 300, 100, 20}),
                            view("", {0, 0, 320, 200}, json::array({view("OK", {0, 10, 100, 20})}))});
    const auto found = VisibleText::find(tree, "OK");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].y, 300);
    EXPECT_EQ(found[1].y, 10);
    EXPECT_TRUE(VisibleText::find(json::object(), "OK").empty()) << "a tree without frames shows nothing";
}

}  // namespace
