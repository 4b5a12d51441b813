/*
 * Plays textual steps such as "toggle KEY" on the Settings window as a user's finger would. run
 * splits off the first word, finds its entry in the stepForms table and calls that entry's method
 * with the rest of the line. Most methods find a row by its specifier, drag the table until the
 * row is in view, and then touch it at a point converted to window coordinates; pick instead sets
 * the wheel's colour directly. Between steps the object keeps the last tapped row's action, the
 * warnings, and the scroll offsets chosen on purpose, which shot uses. visiblePage reads the page
 * back as text.
 */
#include "SettingsScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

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
    // The view itself counts, and hidden views are not skipped here, unlike in collectLabels.
    if (auto* found = dynamic_cast<T*>(&view)) return found;
    for (const auto& child : view.subviews())
        if (T* found = findView<T>(*child)) return found;
    return nullptr;
}

void collectLabels(UIView& view, std::vector<UILabel*>& labels) {
    // A hidden view hides its whole subtree, so its children are not visited either.
    if (view.isHidden()) return;
    if (auto* label = dynamic_cast<UILabel*>(&view)) labels.push_back(label);
    for (const auto& child : view.subviews()) collectLabels(*child, labels);
}

CGPoint center(CGRect rect) { return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2}; }

double parseNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" fails on the leftover "x",
    // "1e999" fails on errno, and "inf" and "nan", which it does accept, fail on isfinite.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
        throw SettingsScript::Error(what + " is not a number: \"" + text + "\"");
    return value;
}

// "verb rest of the step"; the rest keeps its inner spaces.
std::pair<std::string, std::string> splitFirst(const std::string& text) {
    // Leading spaces are dropped and trailing ones stay in the rest: "open My Page" gives "open"
    // and "My Page". A text of one word gives an empty rest, and a blank text gives two empty
    // strings.
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    const auto end = text.find(' ', begin);
    if (end == std::string::npos) return {text.substr(begin), {}};
    const auto rest = text.find_first_not_of(' ', end);
    return {text.substr(begin, end - begin), rest == std::string::npos ? std::string() : text.substr(rest)};
}

// "rest of the step last"
std::pair<std::string, std::string> splitLast(const std::string& text) {
    // Splits from the right, so the first part may hold spaces: "My Row  +" gives "My Row" and
    // "+". A single word comes back as the last part with an empty first part, which step then
    // refuses.
    const auto end = text.find_last_not_of(' ');
    if (end == std::string::npos) return {};
    const auto space = text.rfind(' ', end);
    if (space == std::string::npos) return {{}, text.substr(0, end + 1)};
    const auto restEnd = text.find_last_not_of(' ', space);
    return {restEnd == std::string::npos ? std::string() : text.substr(0, restEnd + 1),
            text.substr(space + 1, end - space)};
}

std::string valueText(const NSNumber& number) {
    // %g drops needless zeros, so a stored 2.0 is matched by "2" and 0.5 by "0.5".
    if (number.kind() == NSNumber::Kind::real) return NSString::stringWithFormat("%g", number.doubleValue());
    return std::to_string(number.longLongValue());
}

}  // namespace

std::string SettingsScript::argbHex(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    auto byte = [](CGFloat component) {
        // Limited before the conversion, because a negative or huge value has no defined unsigned
        // result; a component that is not finite counts as 0. A half gives 127.5, which lround
        // takes to 128, or 80 in hex.
        const CGFloat limited = std::clamp(std::isfinite(component) ? component : 0.0, 0.0, 1.0);
        return static_cast<unsigned>(std::lround(limited * 255));
    };
    const unsigned argb = byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
    // No leading zeros are written: opaque red is "ffff0000", but the same red with alpha 0 is
    // "ff0000".
    return NSString::stringWithFormat("%x", argb);
}

// Call this again after each scroll or resize instead of reusing converted points: every call
// brings the layout up to date first.
UIView& SettingsScript::root() const {
    // Laid out, so that points are converted with the frames the user sees.
    UIView& window = host_.window();
    window.layoutIfNeeded();
    return window;
}

const std::vector<SettingsScript::StepForm>& SettingsScript::stepForms() {
    // One entry per step, and the one place to add a step: the word, how many separate words
    // follow it on a command line, the usage text for the error, and the method. formOf hands out
    // pointers into this table, which stay valid because it is static and const.
    static const std::vector<StepForm> forms = {
        {"open", 1, "open NAME", &SettingsScript::open},
        {"tap", 1, "tap ID|ACTION|LABEL", &SettingsScript::tap},
        {"toggle", 1, "toggle KEY", &SettingsScript::toggle},
        {"choose", 2, "choose KEY VALUE", &SettingsScript::choose},
        {"step", 2, "step ID +|-", &SettingsScript::step},
        {"pick", 1, "pick 0xAARRGGBB", &SettingsScript::pick},
        {"wheel", 2, "wheel X Y", &SettingsScript::touchWheel},
        {"slider", 2, "slider brightness|opacity V", &SettingsScript::moveSlider},
        {"scroll", 1, "scroll ID|ACTION|LABEL", &SettingsScript::scrollTo},
        {"back", 0, "back", &SettingsScript::goBack},
        {"shot", 1, "shot FILE.png", &SettingsScript::shot},
    };
    return forms;
}

const SettingsScript::StepForm* SettingsScript::formOf(std::string_view word) {
    for (const StepForm& form : stepForms())
        if (form.word == word) return &form;
    return nullptr;
}

std::string SettingsScript::stepWords() {
    const auto& forms = stepForms();
    std::string words;
    // Commas between the words and "and" before the last: "open, tap, ... back and shot".
    for (std::size_t i = 0; i < forms.size(); ++i)
        words += (i == 0 ? "" : i + 1 < forms.size() ? ", " : " and ") + std::string(forms[i].word);
    return words;
}

// Joins command-line words into step lines. A word with a space in it is taken as a whole step,
// and any other word must be a step's name and takes its arguments from the words after it:
// "step", "row", "+", "back" become "step row +" and "back".
std::vector<std::string> SettingsScript::stepsFromWords(const std::vector<std::string>& words) {
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < words.size();) {
        const std::string& word = words[i];
        // Not checked here: an unknown verb in such a step is reported when run plays it.
        if (word.find(' ') != std::string::npos) {
            steps.push_back(word);
            ++i;
            continue;
        }
        const StepForm* form = formOf(word);
        if (!form) throw Error("\"" + word + "\" is no step; steps are " + stepWords());
        // The last argument sits at i + arguments, so that index must exist. A final "back", with
        // no arguments, passes.
        if (i + form->arguments >= words.size())
            throw Error("the step \"" + word + "\" needs " + std::to_string(form->arguments) + " argument(s)");
        std::string step = word;
        for (std::size_t k = 1; k <= form->arguments; ++k) step += " " + words[i + k];
        steps.push_back(step);
        i += form->arguments + 1;
    }
    return steps;
}

void SettingsScript::run(const std::string& line) {
    // Cleared first, so that a step that taps no row does not report the action of an earlier one.
    lastAction_.clear();
    const auto [word, rest] = splitFirst(line);
    const StepForm* form = formOf(word);
    if (!form) throw Error("unknown step \"" + line + "\"; steps are " + stepWords());
    // The methods return false for arguments of the wrong form, which becomes the usage message
    // here; a well-formed step that cannot be carried out throws its own Error.
    if (!(this->*form->play)(rest)) throw Error("usage: " + std::string(form->usage));
}

PSSpecifier& SettingsScript::findRow(const std::function<bool(const PSSpecifier&)>& matches,
                                     const std::string& what) const {
    auto list = page().specifiers();
    // The first match in page order wins. Specifiers without an index path are passed over,
    // because the callers go on to ask the table for the row's cell.
    for (const auto& specifier : list ? *list : PSListController::SpecifierList{})
        if (page().indexPathForSpecifier(specifier.get()) && matches(*specifier)) return *specifier;
    std::string shown;
    // The failure message lists the labels on the page, so a mistyped name can be corrected from
    // it.
    for (const Row& row : visiblePage().rows) shown += (shown.empty() ? "" : ", ") + ("\"" + row.label + "\"");
    throw Error(what + " on the page \"" + visiblePage().title + "\" (its rows: " +
                (shown.empty() ? "none" : shown) + ")");
}

PSSpecifier& SettingsScript::findNamedRow(const std::string& name) const {
    return findRow(
        [&](const PSSpecifier& s) {
            // Group headings are left out, as they cannot be tapped. Identifier, action and label
            // rank equally: an earlier row whose label fits is taken before a later one whose
            // identifier does.
            return s.cellType() != PSGroupCell && (s.identifier() == name || s.actionName() == name || s.name() == name);
        },
        "no row \"" + name + "\"");
}

bool SettingsScript::canStartDragAt(CGPoint point) const {
    UITableView* table = page().table();
    // Climbs from the touched view to the table, so a label inside a plain cell is fine while a
    // switch in the same cell is not. isMemberOfClass excludes subclasses, which is how custom
    // cells are told from the two plain classes.
    for (UIView* view = root().hitTest(point, nullptr); view && view != table; view = view->superview()) {
        if (view->isKindOfClass(UIControl::classObject())) return false;
        // A custom cell may keep a touch to itself.
        if (view->isKindOfClass(UITableViewCell::classObject()) && !view->isMemberOfClass(PSTableCell::classObject()) &&
            !view->isMemberOfClass(UITableViewCell::classObject()))
            return false;
    }
    return true;
}

// Brings a row into view with real drags, measuring again before each one. It returns once the row
// is in place and throws when no drag can bring it closer.
void SettingsScript::scrollToRow(NSIndexPath indexPath) {
    UITableView& table = *page().table();
    const CGFloat height = table.bounds().size.height;
    // The finger stays this far inside the table's ends.
    const CGFloat margin = UITableView::dragThreshold + 2;
    // A drag is no longer than the table is high, so a distant row takes several; the bound ends a
    // search that never settles.
    for (int drag = 0; drag < 100; ++drag) {
        root();  // laid out
        const CGRect rect = table.rectForRowAtIndexPath(indexPath);
        const CGFloat top = rect.origin.y - table.contentOffset().y, bottom = top + rect.size.height;
        CGFloat shift = 0;  // how far the content must move up; the finger moves as far
        // In a table 400 high, a row from 450 to 494 needs min(94, 450) = 94. A row taller than
        // the table, say from 30 to 530, needs min(130, 30) = 30, which lines up its top instead
        // of pushing it out of sight.
        if (bottom > height) shift = std::min(bottom - height, top);
        else if (top < 0) shift = top;
        // Less than half a point counts as in place, which absorbs rounding.
        if (std::abs(shift) < 0.5) return;

        // Start as near the far end as a plain part of the table allows.
        const CGFloat x = 5, direction = shift > 0 ? 1 : -1;
        auto at = [&](CGFloat y) { return table.convertPoint(CGPointMake(x, y), &root()); };
        std::optional<CGFloat> start;
        // Searches in steps of 4 points from the end the finger leaves: from the bottom upwards
        // when the content must move up, from the top downwards otherwise. The condition checks
        // both ends because y may run either way.
        for (CGFloat y = shift > 0 ? height - margin : margin; y >= margin && y <= height - margin; y -= direction * 4)
            if (canStartDragAt(at(y))) {
                start = y;
                break;
            }
        // How far the finger can travel from the start to the opposite margin; 0 without a start.
        // With a margin of 12 in a table 400 high, a start at 388 leaves 376, so a shift of 600
        // takes one drag of 376 and another of 224.
        const CGFloat room = !start ? 0 : shift > 0 ? *start - margin : height - margin - *start;
        const CGFloat move = direction * std::min(std::abs(shift), room);
        // No room to move, for instance because controls cover the whole edge: leave the loop and
        // report it.
        if (std::abs(move) < 1) break;

        const CGFloat before = table.contentOffset().y;
        UITouchDriver::touchDown(root(), at(*start));
        // A move within the threshold is no drag yet: go past it first.
        if (std::abs(move) <= UITableView::dragThreshold)
            UITouchDriver::touchMove(root(), at(*start - direction * (UITableView::dragThreshold + 1)));
        // The last position decides the distance, so the overshoot of a short drag is taken back
        // here.
        UITouchDriver::touchMove(root(), at(*start - move));
        UITouchDriver::touchUp(root(), at(*start - move));
        // The drag changed nothing, as at the end of the content, and repeating it would not help.
        if (table.contentOffset().y == before) break;
    }
    throw Error("the row cannot be scrolled into view on the page \"" + visiblePage().title + "\"");
}

void SettingsScript::scrollToView(UIView& view) {
    for (UIView* v = &view; v; v = v->superview())
        if (auto* cell = dynamic_cast<UITableViewCell*>(v)) {
            if (auto indexPath = page().table()->indexPathForCell(cell)) scrollToRow(*indexPath);
            return;
        }
}

UITableViewCell& SettingsScript::cellOf(PSSpecifier& specifier) {
    const auto indexPath = page().indexPathForSpecifier(&specifier);
    UITableViewCell* cell = indexPath ? page().table()->cellForRowAtIndexPath(*indexPath) : nullptr;
    if (!cell) throw Error("the row \"" + specifier.name() + "\" has no cell");
    // Scrolled before the cell is handed out, so callers can convert points and touch at once; a
    // point converted earlier would be off by the scrolled distance.
    scrollToRow(*indexPath);
    return *cell;
}

// The point is in the view's own coordinates, and the view should already be in sight: nothing is
// scrolled here.
void SettingsScript::tapIn(UIView& view, CGPoint point) {
    UITouchDriver::tap(root(), view.convertPoint(point, &root()));
}

void SettingsScript::tapRow(PSSpecifier& specifier) {
    UITableViewCell& cell = cellOf(specifier);
    // Recorded before the touch, so that the action is known even if the tap replaces the page.
    lastAction_ = specifier.actionName();
    // A finger on the row itself, not on a control in it.
    const CGFloat y = cell.bounds().size.height / 2;
    // Tries the left edge, then just inside the margin, then the middle, and takes the first point
    // where the hit view is not itself a control. A point that hits nothing is passed over too.
    for (CGFloat x : {CGFloat{5}, UITableViewCell::margin + 1, cell.bounds().size.width / 2}) {
        UIView* hit = root().hitTest(cell.convertPoint(CGPointMake(x, y), &root()), nullptr);
        if (hit && !hit->isKindOfClass(UIControl::classObject())) {
            tapIn(cell, CGPointMake(x, y));
            return;
        }
    }
    throw Error("the row \"" + specifier.name() + "\" is covered by its controls");
}

bool SettingsScript::open(const std::string& name) {
    if (name.empty()) return false;
    PSSpecifier& link = findRow(
        [&](const PSSpecifier& s) {
            return s.cellType() == PSLinkCell && (s.name() == name || s.detailControllerClassName() == name);
        },
        "no row opens \"" + name + "\"");
    // A page that opens makes the stack deeper. The same depth after the tap means that no page
    // was pushed, as when the root list's controllerForSpecifier returns null.
    const std::size_t depth = host_.navigation().controllers().size();
    tapRow(link);
    if (host_.navigation().controllers().size() == depth)
        throw Error("\"" + name + "\" did not open; the log above says why");
    return true;
}

bool SettingsScript::tap(const std::string& name) {
    if (name.empty()) return false;
    tapRow(findNamedRow(name));
    return true;
}

bool SettingsScript::toggle(const std::string& key) {
    if (key.empty()) return false;
    PSSpecifier& row = findRow([&](const PSSpecifier& s) { return s.cellType() == PSSwitchCell && s.key() == key; },
                               "no switch stores \"" + key + "\"");
    auto* cell = dynamic_cast<PSTableCell*>(&cellOf(row));
    auto* toggle = dynamic_cast<UISwitch*>(cell ? cell->control() : nullptr);
    if (!toggle) throw Error("the row \"" + row.name() + "\" shows no switch");
    // A tap flips the switch from whatever state it is in, so playing the step twice puts it back.
    tapIn(*toggle, center(toggle->bounds()));
    return true;
}

bool SettingsScript::choose(const std::string& keyAndValue) {
    // Split at the first space, so a value such as a title of several words stays whole, while the
    // key cannot hold a space.
    const auto parts = splitFirst(keyAndValue);
    const std::string &key = parts.first, &value = parts.second;
    if (key.empty() || value.empty()) return false;
    PSSpecifier& row = findRow([&](const PSSpecifier& s) { return s.cellType() == PSSegmentCell && s.key() == key; },
                               "no segmented choice stores \"" + key + "\"");
    auto* cell = dynamic_cast<PSTableCell*>(&cellOf(row));
    auto* segments = dynamic_cast<UISegmentedControl*>(cell ? cell->control() : nullptr);
    if (!segments) throw Error("the row \"" + row.name() + "\" shows no segmented control");
    const auto values = row.validValues();
    const auto titles = row.validTitles();
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Either the stored value or the title may be named, and the first segment that fits is
        // taken. There may be fewer titles than values, hence the check of i.
        if (valueText(values[i]) != value && (i >= titles.size() || titles[i] != value)) continue;
        const CGRect bounds = segments->bounds();
        const CGFloat width = bounds.size.width / static_cast<CGFloat>(segments->numberOfSegments());
        // The middle of segment i, taking the segments as equally wide: with three in 300 points,
        // segment 1 is touched at 100 × 1.5 = 150.
        tapIn(*segments, CGPointMake(width * (static_cast<CGFloat>(i) + 0.5), bounds.size.height / 2));
        return true;
    }
    throw Error("the row \"" + row.name() + "\" has no choice \"" + value + "\"");
}

bool SettingsScript::step(const std::string& identifierAndHalf) {
    const auto parts = splitLast(identifierAndHalf);
    const std::string &identifier = parts.first, &half = parts.second;
    if (identifier.empty() || (half != "+" && half != "-")) return false;
    PSSpecifier& row = findRow([&](const PSSpecifier& s) { return s.identifier() == identifier; },
                               "no row \"" + identifier + "\"");
    auto* stepper = findView<UIStepper>(cellOf(row));
    if (!stepper) throw Error("the row \"" + identifier + "\" has no stepper");
    const CGRect outline = stepper->outlineRect();
    // The middle of the wanted half: in an outline from 0 to 100, "-" is touched at 25 and "+" at
    // 75.
    const CGPoint middleOfHalf = CGPointMake(outline.origin.x + outline.size.width * (half == "+" ? 0.75 : 0.25),
                                             outline.origin.y + outline.size.height / 2);
    const CGPoint point = stepper->convertPoint(middleOfHalf, &root());
    UITouchDriver::touchDown(root(), point);
    UITouchDriver::touchUp(root(), point);
    return true;
}

bool SettingsScript::pick(const std::string& hex) {
    if (hex.empty()) return false;
    auto* wheel = findView<ColorWheelView>(root());
    if (!wheel) throw Error("there is no colour wheel on the page \"" + visiblePage().title + "\"");
    std::string digits = hex;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.erase(0, 2);
    // Eight hex digits at most keep the value within 32 bits, and the character check also stops
    // signs and spaces that strtoul would accept.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Error("not an ARGB colour 0xAARRGGBB: \"" + hex + "\"");
    const unsigned long argb = std::strtoul(digits.c_str(), nullptr, 16);
    // A short number is still used, with its missing leading digits read as zeros: "ff0000"
    // becomes 00ff0000, whose alpha is 0, so the warning adds that the colour is fully
    // transparent.
    if (digits.size() != 8)
        warnings_.push_back("\"" + hex + "\" has " + std::to_string(digits.size()) +
                            " digits, not 8 (AARRGGBB); it reads as " + NSString::stringWithFormat("%08lx", argb) +
                            ((argb >> 24) == 0 ? ", a fully transparent colour" : ""));
    // Shift 24 is alpha, then 16 red, 8 green and 0 blue: 0x80ff0000 gives alpha 128 / 255, about
    // 0.5, and red 1.
    auto component = [argb](int shift) { return static_cast<CGFloat>((argb >> shift) & 0xff) / 255.0; };
    wheel->setColor(UIColor::colorWithRed(component(16), component(8), component(0), component(24)));
    return true;
}

bool SettingsScript::touchWheel(const std::string& point) {
    const auto [x, y] = splitFirst(point);
    // A space left in y means a third word or trailing text, which is refused as bad usage.
    if (x.empty() || y.empty() || y.find(' ') != std::string::npos) return false;
    auto* wheel = findView<ColorWheelView>(root());
    if (!wheel) throw Error("there is no colour wheel on the page \"" + visiblePage().title + "\"");
    scrollToView(*wheel);
    // X and Y count from the wheel's own origin, not from the window's.
    tapIn(*wheel, CGPointMake(parseNumber(x, "wheel X"), parseNumber(y, "wheel Y")));
    return true;
}

bool SettingsScript::moveSlider(const std::string& whichAndValue) {
    const auto [which, value] = splitFirst(whichAndValue);
    if ((which != "brightness" && which != "opacity") || value.empty()) return false;
    const double v = parseNumber(value, "the slider value");
    if (v < 0 || v > 1) throw Error("a slider value lies between 0 and 1, not " + value);
    // The casts give both branches one type, the common base; a slider that was not found stays
    // null through them.
    ColorWheelSlider* slider = which == "brightness"
                                   ? static_cast<ColorWheelSlider*>(findView<ColorWheelBrightnessSlider>(root()))
                                   : static_cast<ColorWheelSlider*>(findView<ColorWheelOpacitySlider>(root()));
    if (!slider) throw Error("there is no " + which + " slider on the page \"" + visiblePage().title + "\"");
    scrollToView(*slider);
    // The value is a share of the track: on a track from 20 to 220, 0.25 is touched at 20 + 0.25 ×
    // 200 = 70.
    const CGFloat x = slider->trackStartX() + v * (slider->trackEndX() - slider->trackStartX());
    tapIn(*slider, CGPointMake(x, slider->bounds().size.height / 2));
    return true;
}

bool SettingsScript::scrollTo(const std::string& name) {
    if (name.empty()) return false;
    cellOf(findNamedRow(name));
    // Kept even when the row was already in view and nothing moved. It is stored by the page's
    // address, for shot to return to.
    chosenScroll_[&page()] = page().table()->contentOffset().y;
    return true;
}

bool SettingsScript::goBack(const std::string& nothing) {
    if (!nothing.empty()) return false;
    UIButton& button = *host_.navigation().navigationBar()->backButton();
    if (button.isHidden()) throw Error("there is no page to go back to from the root list");
    // After the tap this page may be gone, so the pointer is compared and used as a key but not
    // followed.
    PSListController* leaving = &page();
    tapIn(button, center(button.bounds()));
    if (&page() == leaving) throw Error("the back button did not go back");
    // Without this, a later page made at the same address would inherit the old offset.
    chosenScroll_.erase(leaving);
    return true;
}

bool SettingsScript::shot(const std::string& file) {
    if (file.empty()) return false;
    const bool full = fullShots_;
    // The page as the user left it: from its top, unless a step scrolled it on
    // purpose; the scrolling that reached a row was only the way there.
    UITableView& table = *page().table();
    const auto chosen = chosenScroll_.find(&page());
    table.setContentOffset(CGPointMake(0, full || chosen == chosenScroll_.end() ? 0 : chosen->second));

    const CGSize screen = host_.screenSize();
    // The part of the page that does not fit. With a table 504 high and content of 900, 396 is
    // hidden, and a screen that much taller shows it all; a page that fits gives 0 or less and the
    // screen keeps its size.
    const CGFloat hidden = full ? table.contentSize().height - table.bounds().size.height : 0;
    // The whole page: a screen as tall as it, for this one picture.
    if (hidden > 0) host_.setScreenSize(CGSizeMake(screen.width, screen.height + hidden));
    std::string error;
    const bool written = UIRenderer::writePNG(root(), 2, file, &error);
    // Restored before a failed write is reported, so the error does not leave the window enlarged.
    if (hidden > 0) host_.setScreenSize(screen);
    if (!written) throw Error(error);
    return true;
}

SettingsScript::Page SettingsScript::visiblePage() const {
    PSListController& shown = page();
    Page result;
    result.title = shown.title().empty() ? "Settings" : shown.title();
    result.className = class_getName(shown.isa());
    std::string section;
    auto list = shown.specifiers();
    for (const auto& specifier : list ? *list : PSListController::SpecifierList{}) {
        // A group makes no row of its own: its name becomes the section of the rows after it, and
        // rows before the first group have an empty section.
        if (specifier->cellType() == PSGroupCell) {
            section = specifier->name();
            continue;
        }
        Row row{section, specifier->identifier(), specifier->name(),
                specifier->cellClassName().empty() ? specifier->stringForKey("cell") : specifier->cellClassName(), {}};
        // May be null, and then the value stays empty unless the row is a link. The order of the
        // cases matters: a switch or segmented control in the cell is read before the row's type
        // is looked at.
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
            // A row labelled "Size" whose cell shows "Size", "12" and "pt" gets the value "12 pt".
            for (UILabel* label : labels)
                if (!label->text().empty() && label->text() != row.label)
                    row.value += (row.value.empty() ? "" : " ") + label->text();
        }
        result.rows.push_back(std::move(row));
    }
    if (auto* wheel = findView<ColorWheelView>(root())) {
        CGFloat r = 0, g = 0, b = 0, a = 0;
        // The colour stays unset when the wheel has none or its components cannot be read.
        if (auto color = wheel->color(); color && color->getRed(&r, &g, &b, &a)) result.color = argbHex(r, g, b, a);
    }
    return result;
}
