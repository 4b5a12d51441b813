/*
 * Drives controls with synthetic touches and checks the actions they send, their order and the
 * state they end in. Mounted puts a control in a window and connects an ActionLog to its events;
 * UITouchDriver then touches the window at points converted from the control's coordinates, and
 * the log records each action with its sender. The general UIControl tests cover targets, the
 * responder chain and disabling, and the later ones cover stepper, switch, segmented control and
 * slider. Tests that reuse one control clear the log between steps, and the repeat test also runs
 * timers on the main run loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ActionLog.h"
#include "RenderedImage.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UISlider.h"
#include "uikit/UIStepper.h"
#include "uikit/UISwitch.h"
#include "uikit/UITouchDriver.h"

namespace {

using Actions = std::vector<std::string>;

// A view with an action of its own, for targets found along the responder chain.
class ChainTarget : public UIView {
    OBJC_INTERFACE(ChainTarget)
public:
    // In the order of the calls, and not owned.
    std::vector<NSObject*> senders;
    void chained(NSObject* sender) { senders.push_back(sender); }
};

}  // namespace

// Registers the method under its selector, the name by which a control without a target looks for
// a responder that answers.
OBJC_IMPLEMENTATION(ChainTarget, UIView, {"chained:", objc::method<&ChainTarget::chained>()})

namespace {

// A control in a window, with a log listening to every event.
template <class Control>
struct Mounted {
    std::shared_ptr<UIView> window = makeView(CGRectMake(0, 0, 400, 200));
    std::shared_ptr<Control> control;
    // Kept as a member because a control does not keep its targets alive; a log that only the
    // constructor held would be gone before the first touch.
    std::shared_ptr<ActionLog> log = ActionLog::alloc();

    // A control that needs its own initialiser comes in ready-made; otherwise one is created. The
    // frame is set in both cases, so it replaces the size a ready-made control chose for itself.
    explicit Mounted(CGRect frame, std::shared_ptr<Control> made = nullptr) {
        control = made ? made : makeView<Control>(frame);
        control->setFrame(frame);
        window->addSubview(control);
        log->listenTo(*control);
    }
    // A point given in the control's coordinates, in the window's.
    CGPoint at(double x, double y) const { return control->convertPoint(CGPointMake(x, y), nullptr); }
    UIView* tap(double x, double y) { return UITouchDriver::tap(*window, at(x, y)); }
};

}  // namespace

TEST(UIControl, SendsTheEventsOfATouchSequenceInOrder) {
    Mounted<UIControl> m(CGRectMake(50, 50, 100, 40));
    const struct {
        const char* name;
        std::function<void()> touches;
        Actions actions;
    } cases[] = {
        {"tap", [&] { m.tap(10, 10); }, {"touchDown:", "touchUpInside:"}},
        {"drag out and back, lift inside",
         [&] {
             UITouchDriver::touchDown(*m.window, m.at(10, 10));
             UITouchDriver::touchMove(*m.window, m.at(20, 10));
             // x 200 is past the control's width of 100. A move that crosses the edge sends two
             // events, the plain drag first and then the crossing: dragOutside: and dragExit:
             // here, dragInside: and dragEnter: on the way back.
             UITouchDriver::touchMove(*m.window, m.at(200, 10));
             UITouchDriver::touchMove(*m.window, m.at(20, 10));
             UITouchDriver::touchUp(*m.window, m.at(20, 10));
         },
         {"touchDown:", "dragInside:", "dragOutside:", "dragExit:", "dragInside:", "dragEnter:", "touchUpInside:"}},
        {"lift outside",
         [&] {
             UITouchDriver::touchDown(*m.window, m.at(10, 10));
             // Five points left of the control, (45, 60) in the window.
             UITouchDriver::touchUp(*m.window, m.at(-5, 10));
         },
         {"touchDown:", "touchUpOutside:"}},
        {"cancel",
         [&] {
             UITouchDriver::touchDown(*m.window, m.at(10, 10));
             UITouchDriver::touchCancel(*m.window);
         },
         {"touchDown:", "touchCancel:"}},
    };
    // The cases share one control, so each must leave it untracked and unhighlighted for the next
    // to start fresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.log->clear();
        c.touches();
        EXPECT_EQ(m.log->actions(), c.actions);
        for (const auto& entry : m.log->entries) EXPECT_EQ(entry.sender, m.control.get());
        EXPECT_FALSE(m.control->isTracking());
        EXPECT_FALSE(m.control->isHighlighted());
    }
}

TEST(UIControl, ManagesItsTargetsWithoutOwningThem) {
    auto control = makeView<UIControl>(CGRectMake(0, 0, 10, 10));
    auto log = ActionLog::alloc();
    auto gone = ActionLog::alloc();
    control->addTarget(log.get(), "valueChanged:", UIControlEventValueChanged);
    control->addTarget(log.get(), "valueChanged:", UIControlEventTouchDown);  // widens the same pair
    control->addTarget(log.get(), "tapped", UIControlEventTouchUpInside);
    control->addTarget(gone.get(), "valueChanged:", UIControlEventValueChanged);
    control->addTarget(log.get(), nullptr, UIControlEventValueChanged);  // ignored
    // Each target is listed once, in the order it was first added, although the log was added with
    // two actions.
    EXPECT_EQ(control->allTargets(), (std::vector<NSObject*>{log.get(), gone.get()}));
    EXPECT_EQ(control->allControlEvents(),
              UIControlEventValueChanged | UIControlEventTouchDown | UIControlEventTouchUpInside);
    EXPECT_EQ(control->actionsForTarget(log.get(), UIControlEventAllEvents), (Actions{"valueChanged:", "tapped"}));

    // The test holds the sole reference to this log, so the watch expires on reset unless the
    // control has kept one of its own.
    std::weak_ptr<ActionLog> watch = gone;
    gone.reset();
    EXPECT_TRUE(watch.expired());
    // The target that is gone still had an action for ValueChanged. It must be skipped without
    // being touched, which leaves one valueChanged: from the surviving log.
    control->sendActionsForControlEvents(UIControlEventValueChanged | UIControlEventTouchUpInside);
    EXPECT_EQ(log->actions(), (Actions{"valueChanged:", "tapped"}));
    EXPECT_EQ(log->entries[0].sender, control.get());
    EXPECT_EQ(log->entries[1].sender, nullptr);  // sent without arguments
    EXPECT_EQ(control->allTargets(), (std::vector<NSObject*>{log.get()}));

    log->clear();
    // Takes one event away from the pair, not the pair itself: it was widened to ValueChanged and
    // TouchDown, so TouchDown still sends valueChanged:.
    control->removeTarget(log.get(), "valueChanged:", UIControlEventValueChanged);
    control->sendActionsForControlEvents(UIControlEventAllEvents);
    EXPECT_EQ(log->actions(), (Actions{"valueChanged:", "tapped"}));  // touch-down and touch-up remain
    log->clear();
    // Null for the target and the action matches all of them.
    control->removeTarget(nullptr, nullptr, UIControlEventAllEvents);
    control->sendActionsForControlEvents(UIControlEventAllEvents);
    EXPECT_TRUE(log->actions().empty());
    EXPECT_TRUE(control->allTargets().empty());
}

TEST(UIControl, ANullTargetIsTheFirstResponderThatAnswers) {
    auto window = makeView<ChainTarget>(CGRectMake(0, 0, 100, 100));
    auto middle = makeView(CGRectMake(0, 0, 50, 50));
    auto control = makeView<UIControl>(CGRectMake(0, 0, 10, 10));
    middle->addSubview(control);
    window->addSubview(middle);
    // With no target, the search goes up from the control through the plain middle view, which
    // does not answer, to the window, which does. The sender is still the control.
    control->addTarget(nullptr, "chained:", UIControlEventTouchUpInside);
    control->addTarget(nullptr, "noSuchAction:", UIControlEventTouchUpInside);  // nobody answers: dropped
    UITouchDriver::tap(*window, CGPointMake(5, 5));
    EXPECT_EQ(window->senders, (std::vector<NSObject*>{control.get()}));
}

TEST(UIControl, ADisabledControlPassesTouchesOn) {
    Mounted<UISwitch> m(CGRectMake(10, 10, 51, 31));
    m.control->setEnabled(false);
    // The tap falls inside the switch's frame. The log listens to every event, so an empty log
    // shows that not even touchDown: was sent.
    m.tap(20, 15);
    EXPECT_FALSE(m.control->isOn());
    EXPECT_TRUE(m.log->actions().empty());
}

TEST(UIStepper, StepsOnTouchDownThenReportsTheRelease) {
    struct Case {
        const char* name;
        double minimum, maximum, step, value;
        double tapX;  // in a 100-point-wide stepper: − left, + right
        double expected;
        Actions actions;
    };
    // Taps at x 25 and 75 hit the two 45-point halves. Clamping still changes the value and
    // reports it: 9 + 3 = 12 becomes 10, and 1 - 2.5 = -1.5 becomes 0. A value already at its
    // limit does not change, so only the release is reported.
    const Case cases[] = {
        {"plus", 0, 100, 1, 0, 75, 1, {"valueChanged:", "touchUpInside:"}},
        {"minus", 0, 100, 1, 5, 25, 4, {"valueChanged:", "touchUpInside:"}},
        {"plus at the maximum", 0, 10, 1, 10, 75, 10, {"touchUpInside:"}},
        {"minus at the minimum", 1, 10, 1, 1, 25, 1, {"touchUpInside:"}},
        {"plus clamped to the maximum", 0, 10, 3, 9, 75, 10, {"valueChanged:", "touchUpInside:"}},
        {"minus clamped to the minimum", 0, 10, 2.5, 1, 25, 0, {"valueChanged:", "touchUpInside:"}},
        {"fractional step", 0, 1, 0.25, 0.5, 75, 0.75, {"valueChanged:", "touchUpInside:"}},
        {"past the outline, which is 90 points wide", 0, 10, 1, 5, 95, 5, {"touchUpInside:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mounted<UIStepper> m(CGRectMake(200, 50, 100, 27));
        // The limits come before the value, because setValue clamps to the limits in force at the
        // time.
        m.control->setMaximumValue(c.maximum);
        m.control->setMinimumValue(c.minimum);
        m.control->setStepValue(c.step);
        m.control->setValue(c.value);
        // Only the two events the pages listen to.
        m.control->removeTarget(nullptr, nullptr, UIControlEventAllEvents);
        m.control->addTarget(m.log.get(), "valueChanged:", UIControlEventValueChanged);
        m.control->addTarget(m.log.get(), "touchUpInside:", UIControlEventTouchUpInside);
        m.tap(c.tapX, 13);
        EXPECT_EQ(m.control->value(), c.expected);
        EXPECT_EQ(m.log->actions(), c.actions);
    }
}

TEST(UIStepper, KeepsItsValueWithinLimitsThatChange) {
    auto stepper = makeView<UIStepper>(CGRectMake(0, 0, 100, 27));
    auto log = ActionLog::alloc();
    log->listenTo(*stepper);
    EXPECT_EQ(stepper->minimumValue(), 0);
    EXPECT_EQ(stepper->maximumValue(), 100);
    EXPECT_EQ(stepper->value(), 0);
    EXPECT_EQ(stepper->stepValue(), 1);
    EXPECT_TRUE(stepper->autorepeat());

    // The steps build on each other, so their order matters. The maximum goes back up to 200
    // before the minimum becomes 150, since a minimum above the maximum of 20 stops the program.
    // NaN leaves the value at 150, while infinity is clamped to 200.
    const struct {
        const char* change;
        std::function<void()> apply;
        double value;
    } steps[] = {
        {"value 50", [&] { stepper->setValue(50); }, 50},
        {"value above the maximum", [&] { stepper->setValue(1000); }, 100},
        {"maximum lowered below the value", [&] { stepper->setMaximumValue(20); }, 20},
        {"minimum raised above the value", [&] { stepper->setMaximumValue(200); stepper->setMinimumValue(150); }, 150},
        {"value below the minimum", [&] { stepper->setValue(-5); }, 150},
        {"value not a number", [&] { stepper->setValue(NAN); }, 150},
        {"minimum lowered", [&] { stepper->setMinimumValue(1); }, 150},
        {"value infinite", [&] { stepper->setValue(INFINITY); }, 200},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        EXPECT_EQ(stepper->value(), step.value);
        EXPECT_GE(stepper->value(), stepper->minimumValue());
        EXPECT_LE(stepper->value(), stepper->maximumValue());
    }
    EXPECT_TRUE(log->actions().empty()) << "setters send no events";
}

TEST(UIStepperDeathTest, StopsOnLimitsThatCross) {
    auto stepper = makeView<UIStepper>(CGRectMake(0, 0, 100, 27));
    // The minimum must be strictly below the maximum, so 100 is already refused. Each death test
    // runs its statement in a child process, so the stepper here keeps its limits of 0 and 100 for
    // the next line.
    EXPECT_DEATH(stepper->setMinimumValue(100), "minimum value 100 must be below the maximum value 100");
    EXPECT_DEATH(stepper->setMaximumValue(-1), "maximum value -1 must be above the minimum value 0");
    // Comparisons with NaN are false, so a check written as "stop if not below" catches it where
    // "stop if at or above" would not.
    EXPECT_DEATH(stepper->setMinimumValue(NAN), "minimum value nan");
    EXPECT_DEATH(stepper->setStepValue(0), "step value must be a finite number above 0");
}

TEST(UIStepper, RepeatsWhileHeldOnTheRunLoop) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // The main run loop is shared by the whole process, so timers left by earlier tests must go
    // before timers are counted here.
    loop.reset();
    loop.useVirtualClock();
    for (bool autorepeat : {true, false}) {
        SCOPED_TRACE(autorepeat ? "autorepeat" : "no autorepeat");
        Mounted<UIStepper> m(CGRectMake(0, 0, 100, 27));
        m.control->setAutorepeat(autorepeat);
        UITouchDriver::touchDown(*m.window, m.at(75, 13));
        EXPECT_EQ(m.control->value(), 1);
        loop.runForSeconds(0.45);
        // The first step came with the touch-down; the first repeat is not due before 0.5 seconds.
        EXPECT_EQ(m.control->value(), 1);
        loop.runForSeconds(0.3);  // repeats at 0.5, 0.6 and 0.7 seconds
        // 0.75 seconds have passed: one step on touch-down and three repeats make 4.
        EXPECT_EQ(m.control->value(), autorepeat ? 4 : 1);
        UITouchDriver::touchUp(*m.window, m.at(75, 13));
        // A further second without a finger shows that the release ended the repeats.
        loop.runForSeconds(1);
        EXPECT_EQ(m.control->value(), autorepeat ? 4 : 1);
        EXPECT_EQ(loop.timerCount(), 0u);
    }

    // Leaving the half stops the repeats.
    Mounted<UIStepper> m(CGRectMake(0, 0, 100, 27));
    UITouchDriver::touchDown(*m.window, m.at(75, 13));
    UITouchDriver::touchMove(*m.window, m.at(25, 13));
    loop.runForSeconds(1);
    // The finger is now on the minus half, but it neither goes on adding nor starts to subtract.
    EXPECT_EQ(m.control->value(), 1);
    UITouchDriver::touchUp(*m.window, m.at(25, 13));
    loop.reset();
}

TEST(UISwitch, ToggleOnTapThenReportsTheRelease) {
    Mounted<UISwitch> m(CGRectMake(10, 10, 51, 31));
    EXPECT_FALSE(m.control->isOn());
    m.tap(25, 15);
    EXPECT_TRUE(m.control->isOn());
    // The value changes on release, and is reported before the touch-up.
    EXPECT_EQ(m.log->actions(), (Actions{"touchDown:", "valueChanged:", "touchUpInside:"}));
    m.log->clear();
    m.tap(25, 15);
    EXPECT_FALSE(m.control->isOn());

    // Lifting outside changes nothing; setOn sends nothing.
    m.log->clear();
    UITouchDriver::touchDown(*m.window, m.at(25, 15));
    // x 100 is past the switch's width of 51.
    UITouchDriver::touchUp(*m.window, m.at(100, 15));
    m.control->setOn(true);
    EXPECT_EQ(m.log->actions(), (Actions{"touchDown:", "touchUpOutside:"}));
    EXPECT_TRUE(m.control->isOn());
}

TEST(UISegmentedControl, SelectsTheTappedSegment) {
    auto made = UISegmentedControl::alloc();
    ASSERT_TRUE(made->initWithItems({"Top", "Middle", "Bottom"}));
    // Three segments of 70 points each.
    EXPECT_EQ(made->frame(), CGRectMake(0, 0, 210, 32));
    EXPECT_EQ(made->numberOfSegments(), 3);
    EXPECT_EQ(made->titleForSegmentAtIndex(1), "Middle");
    EXPECT_EQ(made->titleForSegmentAtIndex(3), "");
    EXPECT_EQ(made->selectedSegmentIndex(), UISegmentedControl::noSegment);
    Mounted<UISegmentedControl> m(CGRectMake(20, 20, 300, 30), made);

    // At 300 points wide, each segment has 100: x 150 is in segment 1, x 299 in segment 2, and x 0
    // still belongs to segment 0. Tapping the segment that is already selected, as at x 160,
    // reports no change.
    const struct {
        double x;
        NSInteger selected;
        bool changed;
    } taps[] = {{10, 0, true}, {150, 1, true}, {160, 1, false}, {299, 2, true}, {0, 0, true}};
    for (const auto& tap : taps) {
        SCOPED_TRACE(testing::Message() << "tap at x = " << tap.x);
        m.log->clear();
        m.tap(tap.x, 15);
        EXPECT_EQ(m.control->selectedSegmentIndex(), tap.selected);
        const Actions expected = tap.changed ? Actions{"touchDown:", "valueChanged:", "touchUpInside:"}
                                             : Actions{"touchDown:", "touchUpInside:"};
        EXPECT_EQ(m.log->actions(), expected);
    }

    m.log->clear();
    // 2 is a valid segment; 3, one past the end, and -7 both clear the selection.
    for (NSInteger index : {2L, 3L, -7L}) m.control->setSelectedSegmentIndex(index);
    EXPECT_EQ(m.control->selectedSegmentIndex(), UISegmentedControl::noSegment);
    EXPECT_TRUE(m.log->actions().empty());
}

TEST(UISlider, FollowsTheFingerAlongItsTrack) {
    Mounted<UISlider> m(CGRectMake(0, 50, 228, 30));  // thumb radius 14: the track runs from x 14 to 214
    m.control->setMaximumValue(10);
    EXPECT_EQ(m.control->trackStartX(), 14);
    EXPECT_EQ(m.control->trackEndX(), 214);

    UITouchDriver::touchDown(*m.window, m.at(114, 15));
    // (114 - 14) / 200 of the way along a range of 0 to 10 is 5. Touching the track moves the
    // thumb at once, without a drag.
    EXPECT_FLOAT_EQ(m.control->value(), 5);
    // x 64 gives 50 / 200 * 10 = 2.5 and x 34 gives 1. Positions beyond the track's ends hold the
    // nearest limit, so -50 after 0 and 400 after 214 change nothing and send nothing.
    const struct {
        double x;
        float value;
    } moves[] = {{64, 2.5}, {0, 0}, {-50, 0}, {214, 10}, {400, 10}, {34, 1}};
    for (const auto& move : moves) {
        UITouchDriver::touchMove(*m.window, m.at(move.x, 15));
        EXPECT_FLOAT_EQ(m.control->value(), move.value) << "at x = " << move.x;
    }
    UITouchDriver::touchUp(*m.window, m.at(34, 15));
    // One ValueChanged per change: touch-down, 2.5, 0, 10, 1.
    const Actions actions = m.log->actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "valueChanged:"), 5);

    // Limits keep the value within them, also when they cross.
    m.control->setValue(8);
    m.control->setMaximumValue(5);
    EXPECT_FLOAT_EQ(m.control->value(), 5);
    // A minimum above the maximum of 5 pushes the maximum up to 7 and takes the value with it,
    // where a stepper would stop the program.
    m.control->setMinimumValue(7);
    EXPECT_FLOAT_EQ(m.control->maximumValue(), 7);
    EXPECT_FLOAT_EQ(m.control->value(), 7);
}
