/*
 * Plays a flow's steps in order on a FlowDevice and gathers the outcome, the timings and the files
 * kept along the way. run() waits for the home screen, then runSteps() and runStep() walk the
 * nested steps, and perform() turns a single step into device calls. Waiting goes through retry(),
 * which repeats a check until it holds or its time is up. A step fails by throwing; runStep()
 * turns that into a failed result, and the false it returns ends every enclosing list of steps.
 * result_ and recording_ carry the state of the run from step to step.
 */
#include "FlowRunner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "Device.h"
#include "DeviceModel.h"
#include "FlowPicture.h"
#include "VisibleText.h"

namespace fs = std::filesystem;
using namespace FlowCommands;

namespace {

using RealTime = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the host's wall clock does not distort a step's
// time.
double secondsSince(RealTime::time_point start) {
    return std::chrono::duration<double>(RealTime::now() - start).count();
}

// A number as the output shows it: as short as it reads back.
std::string number(double value) {
    char text[32];
    // Ten significant digits drop binary rounding noise: 0.1 + 0.2 shows as 0.3, and 20.0 as 20.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string listed(const std::vector<std::string>& texts) {
    std::string list;
    for (const auto& text : texts) list += (list.empty() ? "\"" : ", \"") + text + "\"";
    return list.empty() ? "none" : list;
}

// A setting's value as a flow writes it: true, 3.5, "ff00ff00", absent.
std::string settingText(const nlohmann::json& value) {
    if (value.is_null()) return "absent";
    return value.dump();
}

// Numbers compare by value, so an expected 1 matches a stored 1.0. A boolean is not a number in
// nlohmann::json, so true does not match 1. Two nulls are equal, which is how an absent key is
// matched.
bool sameSetting(const nlohmann::json& expected, const nlohmann::json& seen) {
    if (expected.is_number() && seen.is_number()) return expected.get<double>() == seen.get<double>();
    return expected == seen;
}

// How long the device may take to show what an action led to, past which
// the step fails: an application that starts, a home screen started again.
constexpr double settleSeconds = 10;

}  // namespace

// For a failure that belongs to no step: no place is filled in.
FlowStepResult FlowStepResult::failedBefore(std::string label, std::string reason) {
    FlowStepResult step;
    step.outcome = Outcome::failed;
    step.label = std::move(label);
    step.detail = std::move(reason);
    return step;
}

std::string FlowStepResult::text() const {
    char time[32] = "";
    // A step that is only entered has no time of its own. It gets eight blanks instead, the width
    // of "%6.2f s" below 1000 seconds, so the labels stay in line.
    if (outcome != Outcome::entered) std::snprintf(time, sizeof time, "%6.2f s", seconds);
    const char* word = outcome == Outcome::passed ? "ok  " : outcome == Outcome::failed ? "FAIL" : "    ";
    const std::string indent(std::size_t(depth) * 2, ' ');
    std::string text = std::string(word) + " " + (*time ? time : "        ") + "  " + indent + label;
    if (outcome == Outcome::failed && place) text += "   (" + place->text() + ")";
    // The label starts at column 4 + 1 + 8 + 2 = 15 plus the indent. The detail starts at 17 + 2 =
    // 19 plus the indent, four columns further in.
    if (!detail.empty()) text += "\n" + std::string(17, ' ') + indent + "  " + detail;
    return text;
}

FlowRunner::FlowRunner(FlowDevice& device, Options options, std::function<void(const FlowStepResult&)> onStep)
    : device_(device), options_(std::move(options)), onStep_(std::move(onStep)) {}

// result_ is emptied here and moved out at the end, so a run does not inherit steps or attachments
// from the one before. The two waits at the start have a limit of settleSeconds each, not
// together.
FlowResult FlowRunner::run(const Flow& flow) {
    result_ = {};
    const auto start = RealTime::now();
    try {
        // The home screen is in front and has drawn, with its bar, before the first step.
        settle(settleSeconds);
        retry([&]() -> std::optional<std::string> {
            for (const auto& bar : device_.bars())
                if (bar.process == Device::homeScreen) return std::nullopt;
            return "the home screen has not reported its status bar yet";
        }, settleSeconds);
        result_.passed = runSteps(flow.steps, 0);
    } catch (const StepFailure& failure) {
        // Only the waits above lead here, because runStep() catches what its steps throw. The
        // screen is kept before the report, since report() copies the attachments it finds in the
        // result.
        FlowStepResult starting;
        starting.outcome = FlowStepResult::Outcome::failed;
        starting.label = "the device starts";
        starting.detail = failure.reason;
        keepFailure(starting);
        report(starting);
        result_.passed = false;
    }
    // A recording the flow left running, or that ran when a step failed,
    // ends with the flow and is kept with its pictures.
    if (recording_) {
        // No step is left to carry this file, so it goes straight to the attachments of the whole
        // run. A failure to stop the recording does not change whether the flow passed.
        try {
            result_.attachments.push_back(device_.stopRecording());
        } catch (const std::exception&) {
            // Encoding failed on the way: the file stays as far as it was written.
        }
        recording_.reset();
    }
    // The total includes the wait for the home screen and the end of a recording, so it can exceed
    // the sum of the steps.
    result_.seconds = secondsSince(start);
    return std::move(result_);
}

// Nothing after the first failed step is played. An empty list passes.
bool FlowRunner::runSteps(const std::vector<FlowStep>& steps, int depth) {
    for (const FlowStep& step : steps)
        if (!runStep(step, depth)) return false;
    return true;
}

bool FlowRunner::runStep(const FlowStep& step, int depth) {
    // runFlow and repeat only hold other steps. They report a line without a time, play their
    // steps one level deeper and hand the outcome up, so a failure is reported once, by the
    // innermost step.
    if (const auto* run = std::get_if<RunFlow>(&step.command)) {
        report({step.place, depth, FlowStepResult::Outcome::entered, 0, step.text, {}, {}});
        return runSteps(run->flow->steps, depth + 1);
    }
    if (const auto* repeat = std::get_if<Repeat>(&step.command)) {
        // Each round gets a line of its own, such as "repeat, round 2 of 3". Zero rounds would
        // report nothing and pass.
        for (unsigned round = 1; round <= repeat->times; ++round) {
            report({step.place, depth, FlowStepResult::Outcome::entered, 0,
                    "repeat, round " + std::to_string(round) + " of " + std::to_string(repeat->times), {}, {}});
            if (!runSteps(repeat->steps, depth + 1)) return false;
        }
        return true;
    }
    FlowStepResult result{step.place, depth, FlowStepResult::Outcome::passed, 0, step.text, {}, {}};
    const auto start = RealTime::now();
    try {
        // Asked before each single step, so a long repeat of quick steps ends too, even if none of
        // them ever waits in retry().
        if (cancelled()) throw StepFailure{"the run was ended"};
        // perform() returns the detail of a step that passed. Attachments go through the reference
        // instead, so those added before a throw are still in the result.
        result.detail = perform(step, result);
        // Reached only when the step passed: a throw from perform() skips it.
        device_.stepEnded();
    } catch (const StepFailure& failure) {
        result.outcome = FlowStepResult::Outcome::failed;
        result.detail = failure.reason;
    } catch (const std::exception& e) {
        // The device's own failures (a touch off the screen, a host that does
        // not answer) and what it does not offer yet, in its words.
        result.outcome = FlowStepResult::Outcome::failed;
        result.detail = e.what();
    }
    // The time is taken before keepFailure(), so saving the screen does not count towards the
    // step.
    result.seconds = secondsSince(start);
    const bool passed = result.outcome == FlowStepResult::Outcome::passed;
    if (!passed) keepFailure(result);
    report(std::move(result));
    return passed;
}

// The one place where results enter result_. The failure is copied and the callback called before
// the result is moved into the list, since the move leaves it empty.
void FlowRunner::report(FlowStepResult result) {
    for (const auto& file : result.attachments) result_.attachments.push_back(file);
    if (result.outcome == FlowStepResult::Outcome::failed) result_.failure = result;
    if (onStep_) onStep_(result);
    result_.steps.push_back(std::move(result));
}

// Plays one step and returns its detail, empty for most commands. Steps that act on the screen end
// with settle(), so that the next step finds a window drawn by the process in front. Checks use
// the step's own timeout, while settling has the fixed limit. runFlow and repeat do not get here:
// runStep() handles them.
std::string FlowRunner::perform(const FlowStep& step, FlowStepResult& result) {
    const double timeout = step.timeout;
    if (const auto* tap = std::get_if<TapOnText>(&step.command)) {
        tapText(step, *tap);
    } else if (const auto* tap = std::get_if<TapOnPoint>(&step.command)) {
        tapAt(tap->x, tap->y);
        settle(settleSeconds);
    } else if (const auto* move = std::get_if<Drag>(&step.command)) {
        drag(*move);
        settle(settleSeconds);
    } else if (std::holds_alternative<Home>(step.command)) {
        device_.home();
        settle(settleSeconds);
    } else if (const auto* turn = std::get_if<Rotate>(&step.command)) {
        device_.rotate(turn->to);
        settle(settleSeconds);
    } else if (const auto* settings = std::get_if<Settings>(&step.command)) {
        return playSettingsStep(step, settings->step);
    } else if (std::holds_alternative<Respring>(step.command)) {
        respring(step);
    } else if (const auto* battery = std::get_if<Battery>(&step.command)) {
        device_.changeBattery(battery->change);
        settle(settleSeconds);
    } else if (const auto* clock = std::get_if<FlowCommands::Clock>(&step.command)) {
        // A clock step must hold either advance or rate: without advance, rate is read without a
        // test.
        if (clock->advance) device_.advanceClock(*clock->advance);
        else device_.setClockRate(*clock->rate);
        settle(settleSeconds);
    } else if (const auto* defaults = std::get_if<Defaults>(&step.command)) {
        // remove takes precedence: when it is set, the values in write are not used.
        if (defaults->remove) device_.deleteSetting(*defaults->remove);
        else device_.writeSettings(defaults->write);
    } else if (const auto* lock = std::get_if<Lock>(&step.command)) {
        device_.lock(lock->seconds);
        settle(settleSeconds);
    } else if (const auto* check = std::get_if<AssertVisible>(&step.command)) {
        retry([&]() -> std::optional<std::string> {
            const std::string front = device_.foreground();
            const nlohmann::json tree = device_.views(front);
            // One check serves both directions: with visible false it passes in the first round in
            // which no view shows the text. The tree is read again in each round, for whichever
            // process is then in front.
            const bool shown = !VisibleText::find(tree, check->text).empty();
            if (shown == check->visible) return std::nullopt;
            return (shown ? "\"" + check->text + "\" is on the screen of " + front
                          : "no view of " + front + " shows \"" + check->text + "\" on screen") +
                   " (it shows " + listed(VisibleText::all(tree)) + ")";
        }, timeout);
    } else if (const auto* check = std::get_if<AssertForeground>(&step.command)) {
        retry([&]() -> std::optional<std::string> {
            const std::string front = device_.foreground();
            if (front == check->process) return std::nullopt;
            return "expected " + check->process + " in front, seen " + front;
        }, timeout);
    } else if (const auto* check = std::get_if<AssertSetting>(&step.command)) {
        retry([&] { return checkSettings(*check); }, timeout);
    } else if (const auto* check = std::get_if<AssertBar>(&step.command)) {
        retry([&] { return checkBar(*check); }, timeout);
    } else if (const auto* check = std::get_if<AssertScreenshot>(&step.command)) {
        return compareScreenshot(step, *check, result);
    } else if (const auto* shot = std::get_if<TakeScreenshot>(&step.command)) {
        return takeScreenshot(shot->name, result);
    } else if (const auto* start = std::get_if<StartRecording>(&step.command)) {
        if (recording_) throw StepFailure{"a recording runs already: stop it first (stopRecording)"};
        // recording_ is set only after the device has started, so a start that throws leaves
        // nothing for run() to stop.
        device_.startRecording(start->name, options_.artifacts);
        recording_ = start->name;
    } else if (std::holds_alternative<StopRecording>(step.command)) {
        if (!recording_) throw StepFailure{"no recording runs: start one first (startRecording: NAME)"};
        result.attachments.push_back(device_.stopRecording());
        recording_.reset();
    }
    return {};
}

// Returns once the check gives no reason, and otherwise throws the last reason it gave. The check
// runs before the deadline is looked at, so it gets one try even with zero seconds. An exception
// thrown by the check itself is not retried but passes straight to the caller.
void FlowRunner::retry(const Check& check, double seconds) {
    const auto deadline = RealTime::now() + std::chrono::duration<double>(seconds);
    // Read before the first check, so that an event arriving while the check runs is newer than
    // the number the wait starts from.
    std::uint64_t seen = device_.lastEvent();
    while (true) {
        auto wrong = check();
        if (!wrong) return;
        if (cancelled()) throw StepFailure{"the run was ended; " + *wrong};
        const auto left = deadline - RealTime::now();
        if (left <= RealTime::duration::zero()) throw StepFailure{*wrong};
        // Checked again when the device tells of anything, and now and then
        // besides, for what it does not tell of (a view's text).
        const auto wait = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                                   std::chrono::milliseconds(50));
        // The wait is the time left, at most 50 ms and at least 1 ms: with 200 ms left it is 50,
        // and with 0.4 ms left, which the cast cuts to 0, it is 1. Without the lower bound the
        // last moments would be spent in waits of zero length.
        seen = device_.waitForEvent(seen, std::max(wait, std::chrono::milliseconds(1)));
    }
}

// Waits until the latest picture comes from the process in front, and returns the very picture
// that met this, so its image is not null. It does not wait for the picture to stop changing: a
// window that was already drawn passes at once. What needs a later state must retry its own check,
// as compareScreenshot() does.
FlowDevice::Picture FlowRunner::settle(double seconds) {
    FlowDevice::Picture picture;
    retry([&]() -> std::optional<std::string> {
        const std::string front = device_.foreground();
        picture = device_.picture();
        if (picture.image && picture.process == front) return std::nullopt;
        return front + " is in front but has not drawn its window";
    }, seconds);
    return picture;
}

// Finds the text, taps the centre of its view and waits for what follows. target and front are
// filled in by the round that succeeds and used after the wait. Only the search is repeated, so
// the tap is sent once.
void FlowRunner::tapText(const FlowStep& step, const TapOnText& tap) {
    VisibleText::Rect target;
    std::string front;
    retry([&]() -> std::optional<std::string> {
        front = device_.foreground();
        const nlohmann::json tree = device_.views(front);
        const auto found = VisibleText::find(tree, tap.text);
        // The index counts from 0: with one view found, index 0 taps it, and index 1 waits and
        // then fails with "none with index 1".
        if (found.size() > tap.index) {
            target = found[tap.index];
            return std::nullopt;
        }
        std::string wrong = "no view of " + front + " shows \"" + tap.text + "\" on screen";
        if (!found.empty()) wrong = found.size() == 1 ? "one view of " + front + " shows \"" + tap.text + "\"" :
                                    std::to_string(found.size()) + " views of " + front + " show \"" + tap.text + "\"";
        if (!found.empty()) wrong += ", none with index " + std::to_string(tap.index);
        return wrong + " (it shows " + listed(VisibleText::all(tree)) + ")";
    }, step.timeout);
    // The answer to the first touch names the view that was hit. For an icon, the process in front
    // must then differ from the one before the tap. settle() alone would not do, since the old
    // window is still in front and drawn.
    const nlohmann::json answer = device_.touch(TouchPhase::began, target.centreX(), target.centreY());
    device_.touch(TouchPhase::ended, target.centreX(), target.centreY());
    // An icon opens its application: that takes a moment after the tap.
    if (answer.value("view", "") == "AppIconView")
        retry([&]() -> std::optional<std::string> {
            if (device_.foreground() != front) return std::nullopt;
            return "the icon \"" + tap.text + "\" opened no application";
        }, settleSeconds);
    settle(settleSeconds);
}

// Does not settle by itself; perform() does that after the call.
void FlowRunner::tapAt(double x, double y) {
    device_.touch(TouchPhase::began, x, y);
    device_.touch(TouchPhase::ended, x, y);
}

void FlowRunner::drag(const Drag& drag) {
    device_.touch(TouchPhase::began, drag.from[0], drag.from[1]);
    // The points lie evenly on a straight line and leave out the start, where the touch began.
    // From x = 0 to 100 in 4 steps they are 25, 50, 75 and 100. The last move reaches the end
    // point, so lifting the finger adds no movement. Zero steps would send no move at all.
    for (int i = 1; i <= drag.steps; ++i) {
        const double part = double(i) / drag.steps;
        device_.touch(TouchPhase::moved, drag.from[0] + (drag.to[0] - drag.from[0]) * part,
                      drag.from[1] + (drag.to[1] - drag.from[1]) * part);
    }
    device_.touch(TouchPhase::ended, drag.to[0], drag.to[1]);
}

std::string FlowRunner::playSettingsStep(const FlowStep& step, const SettingsStep& settingsStep) {
    retry([&]() -> std::optional<std::string> {
        if (device_.foreground() == Device::settingsApp) return std::nullopt;
        return std::string("the Settings app is not in front (") + device_.foreground() + " is)";
    }, step.timeout);
    // Played once, outside the retry, because it acts on the device. An "error" in the answer
    // fails the step, while "warnings" let it pass and become its detail, joined as "warning: A;
    // warning: B".
    const nlohmann::json played = device_.playSettingsStep(settingsStep);
    if (played.contains("error")) throw StepFailure{played["error"].get<std::string>()};
    settle(settleSeconds);
    std::string warnings;
    for (const auto& warning : played.value("warnings", nlohmann::json::array()))
        warnings += (warnings.empty() ? "warning: " : "; warning: ") + warning.get<std::string>();
    return warnings;
}

void FlowRunner::respring(const FlowStep& step) {
    // Must be read before the home screen is ended. The old process may still be in front, with
    // its picture and bar, and only a higher count of starts tells the new one apart. The wait
    // lasts at least settleSeconds: a timeout of 3 becomes 10, and one of 30 stays.
    const unsigned before = device_.starts(Device::homeScreen);
    device_.endHomeScreen();
    // Started again, in front, drawn, and its bar reported by the new process.
    retry([&]() -> std::optional<std::string> {
        if (device_.starts(Device::homeScreen) > before && device_.foreground() == Device::homeScreen &&
            device_.picture().process == Device::homeScreen)
            for (const auto& bar : device_.bars())
                if (bar.process == Device::homeScreen) return std::nullopt;
        return "the home screen did not start again";
    }, std::max(step.timeout, settleSeconds));
}

std::optional<std::string> FlowRunner::checkSettings(const AssertSetting& check) const {
    const nlohmann::json settings = device_.settings();
    std::string wrong;
    // All keys are checked against one reading of the settings, and every mismatch is listed, not
    // just the first. A missing key counts as null, so an expected null asserts that the key is
    // absent.
    for (const auto& [key, expected] : check.expected) {
        const nlohmann::json seen =
            settings.is_object() && settings.contains(key) ? settings[key] : nlohmann::json(nullptr);
        if (!sameSetting(expected, seen))
            wrong += (wrong.empty() ? "" : "; ") + key + ": expected " + settingText(expected) + ", seen " +
                     settingText(seen);
    }
    if (wrong.empty()) return std::nullopt;
    // Added only to a mismatch: without a settings file, a check that expects nothing but absent
    // keys still passes.
    if (settings.is_null()) wrong += " (there is no settings file)";
    return wrong;
}

// Compares only the fields the step gives, and joins all mismatches into one reason.
std::optional<std::string> FlowRunner::checkBar(const AssertBar& check) const {
    const std::vector<BarReport> bars = device_.bars();
    const BarReport* report = nullptr;
    // There is no break, so if a process has several reports, the last one counts. The pointer
    // stays valid because bars is a local that outlives it.
    for (const auto& bar : bars)
        if (bar.process == check.process) report = &bar;
    if (!report) return check.process + " does not run, or has not reported its status bar";
    const bool shown = report->shown;
    std::string wrong;
    auto add = [&](const std::string& what) { wrong += (wrong.empty() ? "" : "; ") + what; };
    if (check.shown && *check.shown != shown)
        add(std::string("expected ") + (*check.shown ? "a bar" : "no bar") + " in " + check.process +
            "'s status bar, seen " + (shown ? "one" : "none"));
    // These three describe a bar, so without one they cannot be compared. A step that also expects
    // a bar then gets both reasons.
    if ((check.reading || check.drawn || check.frame) && !shown) {
        add("there is no bar in " + check.process + "'s status bar");
        return wrong;
    }
    if (check.reading) {
        const double reading = report->reading;
        // Written as "not within" rather than "greater than", so that a reading of NaN fails. With
        // 0.5 expected and a tolerance of 0.01, 0.505 passes and 0.52 does not.
        if (!(std::abs(reading - *check.reading) <= check.tolerance))
            add("reading: expected " + number(*check.reading) + " ± " + number(check.tolerance) + ", seen " +
                number(reading));
    }
    if (check.drawn) {
        const auto drawn = static_cast<unsigned long long>(report->drawCount);
        if (drawn != *check.drawn)
            add("drawn: expected " + std::to_string(*check.drawn) + " times, seen " + std::to_string(drawn));
    }
    if (check.frame) {
        const double frame[] = {report->x, report->y, report->width, report->height};
        bool same = true;
        // Each of x, y, width and height may be off by 0.001 on its own, which absorbs rounding
        // without hiding a real shift.
        for (int i = 0; i < 4; ++i) same = same && std::abs(frame[i] - (*check.frame)[i]) <= 0.001;
        if (!same)
            add("frame: expected [" + number((*check.frame)[0]) + ", " + number((*check.frame)[1]) + ", " +
                number((*check.frame)[2]) + ", " + number((*check.frame)[3]) + "], seen [" +
                number(frame[0]) + ", " + number(frame[1]) + ", " + number(frame[2]) + ", " + number(frame[3]) + "]");
    }
    if (wrong.empty()) return std::nullopt;
    return wrong;
}

// Creates the folder on first use, so a run that keeps no files through here does not make one. A
// folder that exists already is no error.
fs::path FlowRunner::artifact(const std::string& file) {
    fs::create_directories(options_.artifacts);
    return options_.artifacts / file;
}

std::string FlowRunner::takeScreenshot(const std::string& name, FlowStepResult& result) {
    // settle() returns only with an image, so the picture needs no test for null.
    const auto picture = settle(settleSeconds).image;
    const fs::path file = artifact(name + ".png");
    std::string error;
    if (!FlowPicture::write(picture, file, &error)) throw StepFailure{error};
    result.attachments.push_back(file);
    return {};
}

// Writes the golden when there is none or when goldens are to be updated, and otherwise compares
// the region with it until it matches or the time is up.
std::string FlowRunner::compareScreenshot(const FlowStep& step, const AssertScreenshot& check,
                                          FlowStepResult& result) {
    const FlowDevice::Screen screen = device_.screen();
    std::array<double, 4> points{0, 0, screen.width, screen.height};
    if (check.region == AssertScreenshot::Region::statusBar) points = {0, 0, screen.width, DeviceModel::statusBarHeight};
    if (check.region == AssertScreenshot::Region::rect) points = check.rect;
    // Regions are given in points and cut in pixels. At a scale of 2, a width of 320 points is 640
    // pixels. Position and size are each rounded to the nearest pixel separately.
    auto pixels = [&](double value) { return int(std::lround(value * screen.scale)); };
    auto region = [&]() -> FlowPicture::Surface {
        const auto picture = settle(settleSeconds).image;
        return FlowPicture::crop(picture, pixels(points[0]), pixels(points[1]), pixels(points[2]), pixels(points[3]));
    };
    // Taken from the file that holds the step, so a flow run by another one keeps its goldens
    // beside itself: flows/bar.yaml with the name "on" uses flows/goldens/on.png.
    const fs::path golden = step.place.file.parent_path() / "goldens" / (check.name + ".png");
    std::error_code error;
    // A first run passes without comparing anything, and its detail says that the golden was
    // written. The error code keeps exists() from throwing; if the file cannot be examined, it
    // counts as missing.
    if (options_.updateGoldens || !fs::exists(golden, error)) {
        const auto seen = region();
        if (!seen) throw StepFailure{"the region lies off the screen"};
        fs::create_directories(golden.parent_path());
        std::string why;
        if (!FlowPicture::write(seen, golden, &why)) throw StepFailure{why};
        result.attachments.push_back(golden);
        return "golden written: " + golden.string();
    }
    const auto expected = FlowPicture::read(golden);
    if (!expected) throw StepFailure{golden.string() + " is not a PNG picture"};
    FlowPicture::Surface seen;
    std::uint64_t different = 0;
    try {
        // Each round takes a new picture, so a screen still moving towards the golden may pass
        // later. region() settles with its own limit, so a round can outlast the step's timeout.
        // If that settling fails, its StepFailure ends this wait too, and seen keeps the picture
        // of the round before.
        retry([&]() -> std::optional<std::string> {
            seen = region();
            if (!seen) return "the region lies off the screen";
            const auto count = FlowPicture::differentPixels(expected, seen);
            if (!count)
                return "the golden is " + std::to_string(cairo_image_surface_get_width(expected.get())) + " x " +
                       std::to_string(cairo_image_surface_get_height(expected.get())) + " pixels, the region " +
                       std::to_string(cairo_image_surface_get_width(seen.get())) + " x " +
                       std::to_string(cairo_image_surface_get_height(seen.get()));
            different = *count;
            if (different <= check.maxDifferentPixels) return std::nullopt;
            return std::to_string(different) + " pixels differ from " + golden.string() + ", at most " +
                   std::to_string(check.maxDifferentPixels) + " may";
        }, step.timeout);
    } catch (StepFailure& failure) {
        // Null when the last round found the region off the screen, or when no round got a
        // picture; there is nothing to keep then.
        if (seen) {
            fs::create_directories(options_.mismatches);
            const fs::path seenFile = options_.mismatches / (check.name + ".seen.png");
            std::string why;
            if (FlowPicture::write(seen, seenFile, &why)) result.attachments.push_back(seenFile);
            // This asks whether the sizes match, not whether pixels differ: a count of 0 is still
            // a value. difference() walks both pictures by the size of one, so it needs this test.
            if (FlowPicture::differentPixels(expected, seen)) {
                const fs::path differenceFile = options_.mismatches / (check.name + ".difference.png");
                if (FlowPicture::write(FlowPicture::difference(expected, seen), differenceFile, &why))
                    result.attachments.push_back(differenceFile);
            }
        }
        // Passes on the original failure. The files are already in result, and a picture that
        // could not be written does not replace the reason.
        throw;
    }
    return {};
}

// Adds the screen and its view tree to a failed result. Since a flow stops at its first failure,
// the fixed file names are written at most once in a run.
void FlowRunner::keepFailure(FlowStepResult& result) {
    try {
        // Taken as it is, without settle(): a window that does not get drawn may be the very
        // failure, and waiting again would only delay the report.
        if (const auto picture = device_.picture().image) {
            const fs::path file = artifact("failure.png");
            std::string error;
            if (FlowPicture::write(picture, file, &error)) result.attachments.push_back(file);
        }
        const std::string front = device_.foreground();
        const fs::path views = artifact("failure-views.json");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is attached. If reading the views throws, the picture attached above stays.
        std::ofstream(views) << nlohmann::json{{"process", front}, {"views", device_.views(front)}}.dump(2) << '\n';
        result.attachments.push_back(views);
    } catch (const std::exception& e) {
        // A device that cannot show its screen any more: the failure says enough.
        result.detail += " (the screen could not be kept: " + std::string(e.what()) + ")";
    }
}
