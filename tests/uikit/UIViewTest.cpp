// A layout pass walks a view's subviews in place; a subview whose layout changes
// its superview's list must neither be skipped nor be laid out twice, and must
// not pull the list out from under the walk.

#include "uikit/UIView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A view that counts its layouts and may change the tree while it lays out.
class ScriptedView : public UIView {
public:
    explicit ScriptedView(std::string name) : name(std::move(name)) {}
    void layoutSubviews() override {
        ++layouts;
        if (onLayout) onLayout();
    }

    const std::string name;
    int layouts = 0;
    std::function<void()> onLayout;
};

// A parent with the children A, B, C and D, and E ready to be added.
struct Tree {
    Tree() {
        parent->initWithFrame(CGRectMake(0, 0, 100, 20));
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            auto view = std::make_shared<ScriptedView>(name);
            view->initWithFrame(CGRectMake(0, 0, 10, 10));
            views[name] = view;
            if (std::string(name) != "E") parent->addSubview(view);
        }
    }
    std::string order() const {
        std::string names;
        for (const auto& child : parent->subviews()) names += static_cast<const ScriptedView&>(*child).name;
        return names;
    }
    std::string layouts() const {
        std::string counts;
        for (const auto& [name, view] : views) counts += name + std::to_string(view->layouts);
        return counts;
    }
    UIView* view(const char* name) { return views.at(name).get(); }

    std::shared_ptr<UIView> parent = UIView::alloc();
    std::map<std::string, std::shared_ptr<ScriptedView>> views;
};

struct ChangeCase {
    const char* name;
    const char* changer;                   // the child whose layout changes the tree
    std::function<void(Tree&)> change;
    std::string order;                     // the parent's subviews afterwards
    std::string layouts;                   // layouts per view in the first pass
};

class LayoutWalkTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(LayoutWalkTest, LaysOutEveryRemainingSubviewOnce) {
    Tree tree;
    tree.views.at(GetParam().changer)->onLayout = [&tree, change = GetParam().change] { change(tree); };
    tree.parent->layoutIfNeeded();
    EXPECT_EQ(tree.order(), GetParam().order);
    EXPECT_EQ(tree.layouts(), GetParam().layouts);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LayoutWalkTest,
    ::testing::Values(
        ChangeCase{"nothing", "A", [](Tree&) {}, "ABCD", "A1B1C1D1E0"},
        ChangeCase{"a_child_removes_itself", "B", [](Tree& t) { t.view("B")->removeFromSuperview(); }, "ACD",
                   "A1B1C1D1E0"},
        ChangeCase{"a_child_removes_an_earlier_sibling", "C", [](Tree& t) { t.view("A")->removeFromSuperview(); },
                   "BCD", "A1B1C1D1E0"},
        // It left before its turn: it is no longer in the tree to lay out.
        ChangeCase{"a_child_removes_a_later_sibling", "B", [](Tree& t) { t.view("D")->removeFromSuperview(); }, "ABC",
                   "A1B1C1D0E0"},
        // Added during the pass: laid out in the next one.
        ChangeCase{"a_child_adds_a_sibling", "B", [](Tree& t) { t.parent->addSubview(t.views.at("E")); }, "ABCDE",
                   "A1B1C1D1E0"},
        ChangeCase{"a_child_moves_itself_to_the_front", "B", [](Tree& t) { t.parent->bringSubviewToFront(t.view("B")); },
                   "ACDB", "A1B1C1D1E0"},
        ChangeCase{"a_child_sends_a_later_sibling_to_the_back", "A",
                   [](Tree& t) { t.parent->sendSubviewToBack(t.view("D")); }, "DABC", "A1B1C1D1E0"},
        ChangeCase{"a_child_removes_every_sibling", "A",
                   [](Tree& t) {
                       for (const char* name : {"B", "C", "D"}) t.view(name)->removeFromSuperview();
                   },
                   "A", "A1B0C0D0E0"},
        ChangeCase{"a_child_moves_a_sibling_to_another_view", "A",
                   [](Tree& t) { t.view("A")->addSubview(t.views.at("C")); }, "ABD", "A1B1C1D1E0"},
        ChangeCase{"a_child_lays_out_its_superview_again", "B", [](Tree& t) { t.parent->layoutIfNeeded(); }, "ABCD",
                   "A1B1C1D1E0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutWalkTest, ASubviewAddedDuringAPassIsLaidOutInTheNext) {
    Tree tree;
    tree.views.at("B")->onLayout = [&tree] { tree.parent->addSubview(tree.views.at("E")); };
    tree.parent->layoutIfNeeded();
    tree.views.at("B")->onLayout = nullptr;
    tree.parent->layoutIfNeeded();
    EXPECT_EQ(tree.layouts(), "A1B1C1D1E1");
}

}  // namespace
