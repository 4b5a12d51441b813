/*
 * Plays one step at a time against the running app: play() sends a checked step to its handler,
 * which finds its target on the top page, scrolls it into view and touches it in window
 * coordinates. Rows are looked up through findRow() and brought on screen by cellOf(), while the
 * colour wheel and sliders are found by class in the view tree. root() lays the window out before
 * points are converted, so a target must be scrolled to before its touch point is worked out.
 * chosenScroll_ is shared by scrollTo(), goBack() and shot(): it separates scrolling the script
 * asked for from scrolling that merely reached a row. Failures leave as Error, usually naming the
 * page.
 */
#include "SettingsScript.h"

#include <algorithm>
#include <cmath>

#include "colorpicker/ColorWheelBrightnessSlider.h"
#include "colorpicker/ColorWheelOpacitySlider.h"
#include "colorpicker/ColorWheelView.h"
#include "foundation/NSString.h"
#include "preferences/PSListController.h"
#include "uikit/UIButton.h"
#include "uikit/UIRenderer.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UIStepper.h"
#include "uikit/UISwitch.h"
#include "uikit/UITouchDriver.h"

namespace {

// The first view of that class in the tree, depth first.
template <class T>
T* findView(UIView& view) {
    // The view itself is tested before its children, and hidden views count too. Null means that
    // no view in the tree has the class.
    if (auto* found = dynamic_cast<T*>(&view)) return found;
    for (const auto& child : view.subviews())
        if (T* found = findView<T>(*child)) return found;
    return nullptr;
}

void collectLabels(UIView& view, std::vector<UILabel*>& labels) {
    // A hidden view hides its whole subtree, so its labels are left out as well, even those not
    // hidden themselves.
    if (view.isHidden()) return;
    if (auto* label = dynamic_cast<UILabel*>(&view)) labels.push_back(label);
    for (const auto& child : view.subviews()) collectLabels(*child, labels);
}

CGPoint center(CGRect rect) { return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2}; }

// The text a script's VALUE is compared with. "%g" drops trailing zeros, so a real 0.50 is written
// "0.5" and a real 2.0 is written "2", the same as the integer 2.
std::string valueText(const NSNumber& number) {
    if (number.kind() == NSNumber::Kind::real) return NSString::stringWithFormat("%g", number.doubleValue());
    return std::to_string(number.longLongValue());
}

}  // namespace

std::string SettingsScript::argbHex(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    auto byte = [](CGFloat component) {
        // NaN and infinities become 0 before the clamp, since converting them to an integer would
        // give no usable byte.
        const CGFloat limited = std::clamp(std::isfinite(component) ? component : 0.0, 0.0, 1.0);
        return static_cast<unsigned>(std::lround(limited * 255));
    };
    // Each byte is at most 255, so the four never overlap. A half-transparent red (1, 0, 0, 0.5)
    // has alpha 127.5, rounded to 128, and gives "80ff0000". "%x" pads nothing: with alpha 0 the
    // leading zeros vanish, and blue is just "ff".
    const unsigned argb = byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
    return NSString::stringWithFormat("%x", argb);
}

// Asked anew at each call, so after a tap that pushes or pops a page this is a different
// controller. Code that needs the earlier page has to keep its own pointer, as goBack() does.
PSListController& SettingsScript::page() const { return *app_.navigation().topController(); }

UIView& SettingsScript::root() const {
    // Laid out, so that points are converted with the frames the user sees.
    UIView& window = app_.window();
    window.layoutIfNeeded();
    return window;
}

void SettingsScript::play(const SettingsStep& step) {
    // Cleared before every step, so that a step which taps no row, or fails before it reaches one,
    // doesn't report the action of an earlier step.
    lastAction_.clear();
    // The handlers index these without a bounds check: SettingsStep::make() has already matched
    // their number to the step's form.
    const auto& arguments = step.arguments();
    switch (step.kind()) {
    case SettingsStep::Kind::open: open(arguments[0]); break;
    case SettingsStep::Kind::tap: tap(arguments[0]); break;
    case SettingsStep::Kind::toggle: toggle(arguments[0]); break;
    case SettingsStep::Kind::choose: choose(arguments[0], arguments[1]); break;
    // The parameter hides the member function of the same name, hence this->.
    case SettingsStep::Kind::step: this->step(arguments[0], arguments[1]); break;
    case SettingsStep::Kind::pick: pick(step); break;
    case SettingsStep::Kind::wheel: touchWheel(step.number(0), step.number(1)); break;
    case SettingsStep::Kind::slider: moveSlider(arguments[0], step.number(1)); break;
    case SettingsStep::Kind::scrollTo: scrollTo(arguments[0]); break;
    case SettingsStep::Kind::back: goBack(); break;
    case SettingsStep::Kind::shot: shot(arguments[0]); break;
    }
}

PSSpecifier& SettingsScript::findRow(const std::function<bool(const PSSpecifier&)>& matches,
                                     const std::string& what) const {
    auto list = page().specifiers();
    // A page may have no list at all, which is treated as an empty one. Specifiers without an
    // index path have no row in the table to touch, so they are passed over even if they match.
    for (const auto& specifier : list ? *list : PSListController::SpecifierList{})
        if (page().indexPathForSpecifier(specifier.get()) && matches(*specifier)) return *specifier;
    // The rows the page does have go into the message, to show a misspelt name at once: no row
    // "Hight" on the page "Settings" (its rows: "Height", "Width").
    std::string shown;
    for (const Row& row : visiblePage().rows) shown += (shown.empty() ? "" : ", ") + ("\"" + row.label + "\"");
    throw Error(what + " on the page \"" + visiblePage().title + "\" (its rows: " +
                (shown.empty() ? "none" : shown) + ")");
}

PSSpecifier& SettingsScript::findNamedRow(const std::string& name) const {
    return findRow(
        [&](const PSSpecifier& s) {
            // The three names have equal rank: the first row in list order that matches by any of
            // them wins, even if a later row has the name as its identifier. Group headers are
            // excluded, since they may share a row's name but can't be tapped.
            return s.cellType() != PSGroupCell && (s.identifier() == name || s.actionName() == name || s.name() == name);
        },
        "no row \"" + name + "\"");
}

bool SettingsScript::canStartDragAt(CGPoint point) const {
    UITableView* table = page().table();
    // Climbs from the deepest view under the point, because a control or custom cell anywhere
    // between it and the table could take the touch before the table sees a drag.
    for (UIView* view = root().hitTest(point, nullptr); view && view != table; view = view->superview()) {
        if (view->isKindOfClass(UIControl::classObject())) return false;
        // A custom cell may keep a touch to itself.
        if (view->isKindOfClass(UITableViewCell::classObject()) && !view->isMemberOfClass(PSTableCell::classObject()) &&
            !view->isMemberOfClass(UITableViewCell::classObject()))
            return false;
    }
    return true;
}

void SettingsScript::scrollToRow(NSIndexPath indexPath) {
    UITableView& table = *page().table();
    const CGFloat height = table.bounds().size.height;
    // The finger stays this far inside the table's ends.
    const CGFloat margin = UITableView::dragThreshold + 2;
    // One drag moves the content no further than the finger has room for, so a distant row takes
    // several: with 350 points of room, a shift of 900 goes as 350, 350 and 200. Position and
    // offset are read again on each pass, and the limit of 100 ends a scroll that never arrives.
    for (int drag = 0; drag < 100; ++drag) {
        root();  // laid out
        const CGRect rect = table.rectForRowAtIndexPath(indexPath);
        const CGFloat top = rect.origin.y - table.contentOffset().y, bottom = top + rect.size.height;
        CGFloat shift = 0;  // how far the content must move up; the finger moves as far
        // The smaller value keeps the top of a tall row in view. In a table 400 high, a row with
        // top 500 and bottom 544 needs a shift of 144; one with top 100 and bottom 700 moves by
        // 100, not 300, and then counts as reached because its top is at 0.
        if (bottom > height) shift = std::min(bottom - height, top);
        else if (top < 0) shift = top;
        // Less than half a point off counts as in view, which absorbs rounding in the offsets.
        if (std::abs(shift) < 0.5) return;

        // Start as near the far end as a plain part of the table allows.
        const CGFloat x = 5, direction = shift > 0 ? 1 : -1;
        auto at = [&](CGFloat y) { return table.convertPoint(CGPointMake(x, y), &root()); };
        std::optional<CGFloat> start;
        // Tries a point every 4 points, from the bottom upwards when the content must move up and
        // from the top downwards otherwise, so that the first usable start leaves the longest way
        // for the finger.
        for (CGFloat y = shift > 0 ? height - margin : margin; y >= margin && y <= height - margin; y -= direction * 4)
            if (canStartDragAt(at(y))) {
                start = y;
                break;
            }
        // Without a usable start there is no room, the move becomes 0 and the loop ends in the
        // error below.
        const CGFloat room = !start ? 0 : shift > 0 ? *start - margin : height - margin - *start;
        const CGFloat move = direction * std::min(std::abs(shift), room);
        if (std::abs(move) < 1) break;

        const CGFloat before = table.contentOffset().y;
        UITouchDriver::touchDown(root(), at(*start));
        // A move within the threshold is no drag yet: go past it first.
        if (std::abs(move) <= UITableView::dragThreshold)
            UITouchDriver::touchMove(root(), at(*start - direction * (UITableView::dragThreshold + 1)));
        // The last position decides how far the content has moved, so a short move that first went
        // beyond the threshold comes back here to its exact length. The margin is one point more
        // than that detour, which keeps the finger inside the table.
        UITouchDriver::touchMove(root(), at(*start - move));
        UITouchDriver::touchUp(root(), at(*start - move));
        // An unchanged offset means the drag had no effect, and the same drag again would fare no
        // better.
        if (table.contentOffset().y == before) break;
    }
    throw Error("the row cannot be scrolled into view on the page \"" + visiblePage().title + "\"");
}

void SettingsScript::scrollToView(UIView& view) {
    // Only the nearest enclosing cell counts. A view outside any cell, such as one placed directly
    // on the page, is left where it is without an error.
    for (UIView* v = &view; v; v = v->superview())
        if (auto* cell = dynamic_cast<UITableViewCell*>(v)) {
            if (auto indexPath = page().table()->indexPathForCell(cell)) scrollToRow(*indexPath);
            return;
        }
}

UITableViewCell& SettingsScript::cellOf(PSSpecifier& specifier) {
    const auto indexPath = page().indexPathForSpecifier(&specifier);
    UITableViewCell* cell = indexPath ? page().table()->cellForRowAtIndexPath(*indexPath) : nullptr;
    // Checked before scrolling, because scrollToRow() needs the index path and the callers
    // dereference the cell.
    if (!cell) throw Error("the row \"" + specifier.name() + "\" has no cell");
    scrollToRow(*indexPath);
    return *cell;
}

void SettingsScript::tapIn(UIView& view, CGPoint point) {
    // The point is in the view's own coordinates and is converted at the moment of the tap, so any
    // scrolling has to be finished before this call.
    UITouchDriver::tap(root(), view.convertPoint(point, &root()));
}

void SettingsScript::tapRow(PSSpecifier& specifier) {
    UITableViewCell& cell = cellOf(specifier);
    // Read before the tap, since the tap may change the page.
    lastAction_ = specifier.actionName();
    // A finger on the row itself, not on a control in it.
    const CGFloat y = cell.bounds().size.height / 2;
    // Tries the left edge, just inside the cell's margin, then the middle, and taps the first
    // point where the hit view is not a control. A switch or button there would take the touch
    // instead of letting the table select the row.
    for (CGFloat x : {CGFloat{5}, UITableViewCell::margin + 1, cell.bounds().size.width / 2}) {
        UIView* hit = root().hitTest(cell.convertPoint(CGPointMake(x, y), &root()), nullptr);
        if (hit && !hit->isKindOfClass(UIControl::classObject())) {
            tapIn(cell, CGPointMake(x, y));
            return;
        }
    }
    throw Error("the row \"" + specifier.name() + "\" is covered by its controls");
}

void SettingsScript::open(const std::string& name) {
    PSSpecifier& link = findRow(
        [&](const PSSpecifier& s) {
            return s.cellType() == PSLinkCell && (s.name() == name || s.detailControllerClassName() == name);
        },
        "no row opens \"" + name + "\"");
    // A tap reports no result, so the depth of the navigation stack before and after it shows
    // whether a page was pushed.
    const std::size_t depth = app_.navigation().controllers().size();
    tapRow(link);
    if (app_.navigation().controllers().size() == depth)
        throw Error("\"" + name + "\" did not open; the log above says why");
}

void SettingsScript::tap(const std::string& name) { tapRow(findNamedRow(name)); }

void SettingsScript::toggle(const std::string& key) {
    PSSpecifier& row = findRow([&](const PSSpecifier& s) { return s.cellType() == PSSwitchCell && s.key() == key; },
                               "no switch stores \"" + key + "\"");
    auto* cell = dynamic_cast<PSTableCell*>(&cellOf(row));
    auto* toggle = dynamic_cast<UISwitch*>(cell ? cell->control() : nullptr);
    if (!toggle) throw Error("the row \"" + row.name() + "\" shows no switch");
    // The tap flips the switch from whatever state it is in; playing the same step twice brings it
    // back.
    tapIn(*toggle, center(toggle->bounds()));
}

void SettingsScript::choose(const std::string& key, const std::string& value) {
    PSSpecifier& row = findRow([&](const PSSpecifier& s) { return s.cellType() == PSSegmentCell && s.key() == key; },
                               "no segmented choice stores \"" + key + "\"");
    auto* cell = dynamic_cast<PSTableCell*>(&cellOf(row));
    auto* segments = dynamic_cast<UISegmentedControl*>(cell ? cell->control() : nullptr);
    if (!segments) throw Error("the row \"" + row.name() + "\" shows no segmented control");
    const auto values = row.validValues();
    const auto titles = row.validTitles();
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Values and titles are parallel lists, and the index of the match is also the segment's
        // index. Either text will do, and titles may be shorter than values, in which case the
        // value alone decides.
        if (valueText(values[i]) != value && (i >= titles.size() || titles[i] != value)) continue;
        const CGRect bounds = segments->bounds();
        const CGFloat width = bounds.size.width / static_cast<CGFloat>(segments->numberOfSegments());
        // Aims at the middle of the segment, taking all segments as equally wide: with 3 segments
        // across 300 points, index 1 is touched at 100 * 1.5 = 150.
        tapIn(*segments, CGPointMake(width * (static_cast<CGFloat>(i) + 0.5), bounds.size.height / 2));
        return;
    }
    throw Error("the row \"" + row.name() + "\" has no choice \"" + value + "\"");
}

void SettingsScript::step(const std::string& identifier, const std::string& half) {
    PSSpecifier& row = findRow([&](const PSSpecifier& s) { return s.identifier() == identifier; },
                               "no row \"" + identifier + "\"");
    auto* stepper = findView<UIStepper>(cellOf(row));
    if (!stepper) throw Error("the row \"" + identifier + "\" has no stepper");
    const CGRect outline = stepper->outlineRect();
    // The middle of a half lies at a quarter or three quarters of the outline: for one that starts
    // at 20 and is 100 wide, "-" is touched at 45 and "+" at 95.
    const CGPoint middleOfHalf = CGPointMake(outline.origin.x + outline.size.width * (half == "+" ? 0.75 : 0.25),
                                             outline.origin.y + outline.size.height / 2);
    const CGPoint point = stepper->convertPoint(middleOfHalf, &root());
    UITouchDriver::touchDown(root(), point);
    UITouchDriver::touchUp(root(), point);
}

void SettingsScript::pick(const SettingsStep& step) {
    auto* wheel = findView<ColorWheelView>(root());
    if (!wheel) throw Error("there is no colour wheel on the page \"" + visiblePage().title + "\"");
    std::size_t digits = 0;
    const unsigned long argb = step.color(0, &digits);
    // Fewer digits are accepted but fill the value from the right, so the alpha may be lost:
    // 0xff0000 has 6 digits and reads as 00ff0000, red with alpha 0. The step still goes on; only
    // a warning is kept for takeWarnings().
    if (digits != 8)
        warnings_.push_back("\"" + step.arguments()[0] + "\" has " + std::to_string(digits) +
                            " digits, not 8 (AARRGGBB); it reads as " + NSString::stringWithFormat("%08lx", argb) +
                            ((argb >> 24) == 0 ? ", a fully transparent colour" : ""));
    // Takes one byte out and scales it to 0..1: in 0x80ff0000, a shift of 24 gives 128 / 255,
    // about 0.502, for alpha.
    auto component = [argb](int shift) { return static_cast<CGFloat>((argb >> shift) & 0xff) / 255.0; };
    wheel->setColor(UIColor::colorWithRed(component(16), component(8), component(0), component(24)));
}

void SettingsScript::touchWheel(double x, double y) {
    auto* wheel = findView<ColorWheelView>(root());
    if (!wheel) throw Error("there is no colour wheel on the page \"" + visiblePage().title + "\"");
    scrollToView(*wheel);
    tapIn(*wheel, CGPointMake(x, y));
}

void SettingsScript::moveSlider(const std::string& which, double value) {
    // The casts give both branches of the conditional one type; a slider that was not found stays
    // null through them. Any word but "brightness" means opacity here, which is enough because the
    // step's form admits only those two.
    ColorWheelSlider* slider = which == "brightness"
                                   ? static_cast<ColorWheelSlider*>(findView<ColorWheelBrightnessSlider>(root()))
                                   : static_cast<ColorWheelSlider*>(findView<ColorWheelOpacitySlider>(root()));
    if (!slider) throw Error("there is no " + which + " slider on the page \"" + visiblePage().title + "\"");
    scrollToView(*slider);
    // The value is a share of the track, not of the view's width: with a track from 20 to 220,
    // 0.25 is touched at 70.
    const CGFloat x = slider->trackStartX() + value * (slider->trackEndX() - slider->trackStartX());
    tapIn(*slider, CGPointMake(x, slider->bounds().size.height / 2));
}

void SettingsScript::scrollTo(const std::string& name) {
    // Called for its scrolling alone. If the row is already in view nothing moves, and the present
    // offset is recorded as the chosen one.
    cellOf(findNamedRow(name));
    chosenScroll_[&page()] = page().table()->contentOffset().y;
}

void SettingsScript::goBack() {
    UIButton& button = *app_.navigation().navigationBar()->backButton();
    if (button.isHidden()) throw Error("there is no page to go back to from the root list");
    // Kept only as an address to compare and to erase by; it is never dereferenced after the tap,
    // when the page may be gone.
    PSListController* leaving = &page();
    tapIn(button, center(button.bounds()));
    if (&page() == leaving) throw Error("the back button did not go back");
    // The map is keyed by address, and a later page could be created at the same one. Without this
    // it would start with the scroll position of the page that was left.
    chosenScroll_.erase(leaving);
}

void SettingsScript::shot(const std::string& file) {
    const bool full = fullShots_;
    // The page as the user left it: from its top, unless a step scrolled it on
    // purpose; the scrolling that reached a row was only the way there.
    UITableView& table = *page().table();
    const auto chosen = chosenScroll_.find(&page());
    // The table stays at this offset after the picture. Later steps don't depend on it, as they
    // scroll to their row themselves.
    table.setContentOffset(CGPointMake(0, full || chosen == chosenScroll_.end() ? 0 : chosen->second));

    const CGSize screen = app_.screenSize();
    // How much of the page doesn't fit: content of 1200 in a table of 600 hides 600, so a screen
    // of 700 becomes 1300 for the picture. A short page gives 0 or less and leaves the screen
    // alone.
    const CGFloat hidden = full ? table.contentSize().height - table.bounds().size.height : 0;
    // The whole page: a screen as tall as it, for this one picture.
    if (hidden > 0) app_.setScreenSize(CGSizeMake(screen.width, screen.height + hidden));
    std::string error;
    const bool written = UIRenderer::writePNG(root(), 2, file, &error);
    // Restored before the result is looked at, so that a failed write doesn't leave the app on the
    // tall screen.
    if (hidden > 0) app_.setScreenSize(screen);
    if (!written) throw Error(error);
}

SettingsScript::Page SettingsScript::visiblePage() const {
    PSListController& shown = page();
    Page result;
    result.title = shown.title().empty() ? "Settings" : shown.title();
    result.className = class_getName(shown.isa());
    std::string section;
    auto list = shown.specifiers();
    for (const auto& specifier : list ? *list : PSListController::SpecifierList{}) {
        if (specifier->cellType() == PSGroupCell) {
            // Group specifiers yield no row of their own; their name is carried to the rows that
            // follow. Rows before the first group have an empty section.
            section = specifier->name();
            continue;
        }
        Row row{section, specifier->identifier(), specifier->name(),
                specifier->cellClassName().empty() ? specifier->stringForKey("cell") : specifier->cellClassName(), {}};
        // Uses the cell the page already holds. A row without one gets an empty value, except a
        // link, whose ">" comes from the cell type alone.
        UITableViewCell* cell = shown.cachedCellForSpecifier(specifier.get());
        auto* psCell = dynamic_cast<PSTableCell*>(cell);
        if (auto* toggle = dynamic_cast<UISwitch*>(psCell ? psCell->control() : nullptr)) {
            row.value = toggle->isOn() ? "on" : "off";
        } else if (auto* segments = dynamic_cast<UISegmentedControl*>(psCell ? psCell->control() : nullptr)) {
            row.value = segments->titleForSegmentAtIndex(segments->selectedSegmentIndex());
        } else if (specifier->cellType() == PSLinkCell) {
            row.value = ">";
        } else if (cell) {
            // What a custom cell shows: its labels' texts other than the row's label.
            std::vector<UILabel*> labels;
            collectLabels(*cell, labels);
            for (UILabel* label : labels)
                if (!label->text().empty() && label->text() != row.label)
                    row.value += (row.value.empty() ? "" : " ") + label->text();
        }
        result.rows.push_back(std::move(row));
    }
    if (auto* wheel = findView<ColorWheelView>(root())) {
        CGFloat r = 0, g = 0, b = 0, a = 0;
        // The colour is left unset when the wheel has none or it can't be given as red, green,
        // blue and alpha, which differs from a transparent black.
        if (auto color = wheel->color(); color && color->getRed(&r, &g, &b, &a)) result.color = argbHex(r, g, b, a);
    }
    return result;
}
