/*
 * Checks touch handling in small view trees: which view a point hits, how points convert between
 * views, and which views hear the phases of a touch. The hit tests and conversions share a fixed
 * tree of named views. The delivery tests drive UITouchDriver with points in the root view's
 * coordinates and read back what recording views noted. The driver is called through static
 * functions and holds the touch in progress between calls, so these tests end or cancel each touch
 * before they finish.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "RenderedImage.h"
#include "substrate/substrate.h"
#include "uikit/UILabel.h"
#include "uikit/UITouch.h"
#include "uikit/UITouchDriver.h"

namespace {

// Records the touch phases it receives and where, then passes them on or not.
class TouchRecorder : public UIView {
    OBJC_INTERFACE(TouchRecorder)
public:
    // False ends the responder chain here; true calls UIView's own version, which hands the event
    // to the next responder.
    bool passOn = false;
    std::vector<std::string> phases;
    std::vector<CGPoint> locations;  // in this view's coordinates
    // The view the latest touch belongs to. It is a descendant of this one when the event came up
    // the chain.
    UIView* touchView = nullptr;

    // The phase is noted before it is passed on. The qualified call runs the base version
    // directly; an unqualified one would come back to this override and recurse without end.
    void touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override {
        note("began", touches);
        if (passOn) UIView::touchesBegan(touches, event);
    }
    void touchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) override {
        note("moved", touches);
        if (passOn) UIView::touchesMoved(touches, event);
    }
    void touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override {
        note("ended", touches);
        if (passOn) UIView::touchesEnded(touches, event);
    }
    void touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) override {
        note("cancelled", touches);
        if (passOn) UIView::touchesCancelled(touches, event);
    }

private:
    // Reads the first touch alone, so the list must not be empty. The location is converted to
    // this view's coordinates because the touch may belong to a view further down the tree.
    void note(const char* phase, const std::vector<UITouch*>& touches) {
        phases.push_back(phase);
        locations.push_back(touches.front()->locationInView(this));
        touchView = touches.front()->view();
    }
};

}  // namespace

OBJC_IMPLEMENTATION(TouchRecorder, UIView)

namespace {

// root          (0, 0, 200, 200), the window
//   a           (10, 10, 100, 100)
//     a1        (10, 10, 30, 30)
//     a2        (20, 20, 30, 30)   over a1 where they overlap
//     a3        (90, 90, 40, 40)   reaches out of a
//   hidden      (0, 150, 50, 50)
//   disabled    (60, 150, 50, 50)  interaction off, with a child over all of it
//   label       (120, 150, 50, 50)
struct Tree {
    std::shared_ptr<UIView> root = makeView(CGRectMake(0, 0, 200, 200));
    // Declared after root because members are initialised in that order and this entry needs
    // root's pointer. The pointers do not own their views; root keeps the tree alive.
    std::map<std::string, UIView*> views{{"root", root.get()}};

    // Later additions to the same parent lie over earlier ones, so the order of calls decides who
    // wins an overlap. Names have to be unique, since a repeated one would replace the earlier
    // pointer in the map.
    UIView* add(UIView* parent, const std::string& name, CGRect frame, std::shared_ptr<UIView> view = nullptr) {
        if (!view) view = makeView(frame);
        // Needed for a view that was passed in, such as the label, which is initialised without a
        // frame.
        view->setFrame(frame);
        parent->addSubview(view);
        return views[name] = view.get();
    }

    Tree() {
        UIView* a = add(root.get(), "a", CGRectMake(10, 10, 100, 100));
        add(a, "a1", CGRectMake(10, 10, 30, 30));
        add(a, "a2", CGRectMake(20, 20, 30, 30));
        add(a, "a3", CGRectMake(90, 90, 40, 40));
        add(root.get(), "hidden", CGRectMake(0, 150, 50, 50))->setHidden(true);
        UIView* disabled = add(root.get(), "disabled", CGRectMake(60, 150, 50, 50));
        disabled->setUserInteractionEnabled(false);
        // Shows that switching a view off also shuts out what lies inside it.
        add(disabled, "inside disabled", CGRectMake(0, 0, 50, 50));
        // Keeps the interaction setting a label starts with; the hit test expects touches to go
        // through it to root.
        auto label = UILabel::alloc();
        label->init();
        add(root.get(), "label", CGRectMake(120, 150, 50, 50), label);
    }

    // Turns a view back into its name so that a failure prints words, not addresses. Null matches
    // no entry and gives "none"; a view outside the tree gives "unknown".
    std::string nameOf(UIView* view) const {
        for (const auto& [name, v] : views)
            if (v == view) return name;
        return view ? "unknown" : "none";
    }
};

}  // namespace

TEST(UIView, HitTestFindsTheDeepestTouchableView) {
    Tree tree;
    const struct {
        // In root's coordinates. (35, 35) is (25, 25) in a, which lies both in a1, spanning 10 to
        // 40, and in a2, spanning 20 to 50; the later a2 wins. Right and bottom edges are outside:
        // x = 199.9 hits, x = 200 does not.
        CGPoint point;
        const char* view;
    } cases[] = {
        {{5, 5}, "root"},           {{25, 25}, "a1"},   {{35, 35}, "a2"},  {{65, 65}, "a"},
        {{105, 105}, "a3"},         {{120, 120}, "root"},  // a3 outside a: not reachable through a
        {{10, 160}, "root"},        {{70, 160}, "root"},   {{130, 160}, "root"},
        {{199.9, 199.9}, "root"},   {{200, 100}, "none"},  {{-0.1, 5}, "none"},
        {{NAN, 5}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.point.x << ", " << c.point.y << ")");
        // The NAN case expects no view: ordered comparisons with NAN are false, so the bounds have
        // to be tested in a way that then rejects the point.
        EXPECT_EQ(tree.nameOf(tree.root->hitTest(c.point, nullptr)), c.view);
    }
}

TEST(UIView, ConvertsPointsBetweenViewsOfATree) {
    Tree tree;
    tree.root->setFrame(CGRectMake(1000, 1000, 200, 200));  // the window's own origin does not count
    UIView* a2 = tree.views["a2"];
    UIView* hidden = tree.views["hidden"];
    // a2's corner in the window is 10 + 20 = 30 on both axes, so (1, 2) becomes (31, 32). A null
    // view stands for the window.
    EXPECT_EQ(a2->convertPoint(CGPointMake(1, 2), nullptr), CGPointMake(31, 32));
    // The same window point (31, 32), less the corner (0, 150) of the other view, gives (31,
    // -118).
    EXPECT_EQ(a2->convertPoint(CGPointMake(1, 2), hidden), CGPointMake(31, -118));
    // The reverse call: this one undoes the first conversion, and the next repeats the second with
    // receiver and argument swapped.
    EXPECT_EQ(a2->convertPointFromView(CGPointMake(31, 32), nullptr), CGPointMake(1, 2));
    EXPECT_EQ(hidden->convertPointFromView(CGPointMake(1, 2), a2), CGPointMake(31, -118));
    EXPECT_EQ(a2->window(), tree.root.get());
}

TEST(UITouchDriver, DeliversToTheHitViewAndUpItsResponderChain) {
    // outer (passes nothing on)
    //   middle (passes everything on)
    //     leaf: a plain view, which passes everything on
    //   silent (handles everything)
    auto outer = makeView<TouchRecorder>(CGRectMake(0, 0, 100, 100));
    auto middle = makeView<TouchRecorder>(CGRectMake(10, 10, 50, 50));
    middle->passOn = true;
    auto leaf = makeView(CGRectMake(5, 5, 10, 10));
    auto silent = makeView<TouchRecorder>(CGRectMake(70, 70, 20, 20));
    middle->addSubview(leaf);
    outer->addSubview(middle);
    outer->addSubview(silent);

    const struct {
        CGPoint point;
        UIView* hit;
        // The leaf is never listed, as a plain view records nothing.
        std::vector<TouchRecorder*> reached;
        std::vector<TouchRecorder*> notReached;
    } cases[] = {
        {{20, 20}, leaf.get(), {middle.get(), outer.get()}, {silent.get()}},
        {{40, 40}, middle.get(), {middle.get(), outer.get()}, {silent.get()}},
        {{75, 75}, silent.get(), {silent.get()}, {middle.get(), outer.get()}},
        {{5, 95}, outer.get(), {outer.get()}, {middle.get(), silent.get()}},
        {{150, 5}, nullptr, {}, {outer.get(), middle.get(), silent.get()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tap at (" << c.point.x << ", " << c.point.y << ")");
        // locations is not cleared and keeps entries from earlier taps, which is why the check
        // below reads the last one.
        for (TouchRecorder* view : {outer.get(), middle.get(), silent.get()}) view->phases.clear();
        EXPECT_EQ(UITouchDriver::tap(*outer, c.point), c.hit);
        for (TouchRecorder* view : c.reached) {
            EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "ended"}));
            // The touch goes on naming the view that was hit while the event climbs: after a tap
            // at (20, 20) outer sees the leaf, not itself.
            EXPECT_EQ(view->touchView, c.hit);
            EXPECT_EQ(view->locations.back(), view->convertPointFromView(c.point, outer.get()));
        }
        for (TouchRecorder* view : c.notReached) EXPECT_TRUE(view->phases.empty());
        EXPECT_FALSE(UITouchDriver::isTouching());
    }
}

TEST(UITouchDriver, KeepsTheTouchOnItsFirstViewWhileItMoves) {
    auto root = makeView<TouchRecorder>(CGRectMake(0, 0, 100, 100));
    auto view = makeView<TouchRecorder>(CGRectMake(10, 10, 20, 20));
    root->addSubview(view);

    UITouchDriver::touchDown(*root, CGPointMake(15, 15));
    // Outside the view, whose frame ends at 30, yet the move still goes to it, with a location
    // beyond its bounds: (80 - 10, 90 - 10) = (70, 80).
    UITouchDriver::touchMove(*root, CGPointMake(80, 90));
    UITouchDriver::touchUp(*root, CGPointMake(90, 90));
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_EQ(view->locations, (std::vector<CGPoint>{{5, 5}, {70, 80}, {80, 80}}));
    EXPECT_TRUE(root->phases.empty());

    // A new touch-down cancels the one in progress; moves without a touch do nothing.
    view->phases.clear();
    UITouchDriver::touchDown(*root, CGPointMake(15, 15));
    // Lands on root, which begins a touch of its own while the view hears "cancelled". touchCancel
    // then ends root's touch, so the move and the lift after it have nothing to report.
    UITouchDriver::touchDown(*root, CGPointMake(50, 50));
    UITouchDriver::touchCancel(*root);
    UITouchDriver::touchMove(*root, CGPointMake(15, 15));
    UITouchDriver::touchUp(*root, CGPointMake(15, 15));
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(root->phases, (std::vector<std::string>{"began", "cancelled"}));
}

TEST(UITouchDriver, DropsTheTouchWhenItsViewHasGone) {
    auto root = makeView<TouchRecorder>(CGRectMake(0, 0, 100, 100));
    auto view = makeView<TouchRecorder>(CGRectMake(10, 10, 20, 20));
    root->addSubview(view);
    std::weak_ptr<TouchRecorder> watch = view;
    // Leaves root as the only owner, so that taking the view out of the tree destroys it.
    view.reset();

    UITouchDriver::touchDown(*root, CGPointMake(15, 15));
    // Destroys the view in the middle of its touch. Root must not inherit the rest: its phases
    // stay empty although both later points lie inside it.
    root->subviews().front()->removeFromSuperview();
    EXPECT_TRUE(watch.expired());
    UITouchDriver::touchMove(*root, CGPointMake(20, 20));
    UITouchDriver::touchUp(*root, CGPointMake(20, 20));
    EXPECT_TRUE(root->phases.empty());
    EXPECT_FALSE(UITouchDriver::isTouching());
}

TEST(UITouchDriver, SendsTouchesThroughTheMethodTable) {
    // Static because the lambda must not capture: only a captureless lambda converts to a plain
    // function pointer, and statics can be used without a capture.
    static IMP original = nullptr;
    static int hooked = 0;
    // Takes receiver and selector first, as a method implementation does, and forwards to the
    // saved one so that the recorder still notes "began".
    auto counting = [](id self, SEL sel, const std::vector<UITouch*>& touches, UIEvent* event) {
        ++hooked;
        reinterpret_cast<void (*)(id, SEL, const std::vector<UITouch*>&, UIEvent*)>(original)(self, sel, touches,
                                                                                              event);
    };
    // The static_cast turns the lambda into a function pointer, since reinterpret_cast cannot
    // convert a closure object. The former implementation is stored in the last argument, which
    // has to happen before a touch is sent, as the lambda calls it.
    MSHookMessageEx(TouchRecorder::classObject(), "touchesBegan:withEvent:",
                    reinterpret_cast<IMP>(
                        static_cast<void (*)(id, SEL, const std::vector<UITouch*>&, UIEvent*)>(counting)),
                    &original);
    auto view = makeView<TouchRecorder>(CGRectMake(0, 0, 10, 10));
    UITouchDriver::tap(*view, CGPointMake(5, 5));
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began", "ended"}));
    // The hook sits on the class, which outlives this test, so the former implementation has to go
    // back or later recorders would still be counted.
    MSHookMessageEx(TouchRecorder::classObject(), "touchesBegan:withEvent:", original, nullptr);
}
