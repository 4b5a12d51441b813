#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SettingsApp.h"
#include "SettingsStep.h"
#include "coregraphics/CGGeometry.h"
#include "uikit/NSIndexPath.h"

class PSListController;
class PSSpecifier;
class UITableViewCell;
class UIView;

// A user playing the Settings app from a script. Each step goes through the
// paths a finger takes: hit-testing from the visible page's view, touches, the
// table's selection and the controls' target-action. The steps (SettingsStep):
//
//   open NAME            taps the link row that opens NAME: a bundle's label on
//                        the root list, a page's class name or label on a page
//   tap X                taps the row with specifier ID, action name or label X
//   toggle KEY           taps the switch of the host-stored row of that key
//   choose KEY VALUE     taps the segment of that row whose value or title is VALUE
//   step ID +|-          one touch on that half of the stepper in row ID
//   pick 0xAARRGGBB      sets the page's colour wheel to that colour (setColor)
//   wheel X Y            touches the colour wheel at (X, Y), in its coordinates
//   slider brightness|opacity V
//                        touches that slider where it means V (0 to 1)
//   scrollTo X           drags the table until the row X (ID, action name or
//                        label) is in view, and leaves the page scrolled there
//                        (also spelt scroll X)
//   back                 taps the navigation bar's back button
//   shot FILE.png        writes the window (status bar, navigation bar and the
//                        visible page) as PNG at scale 2; the page from its top
//                        unless a scroll step moved it; with full shots on, all
//                        of the page, on a screen as tall as it needs
//
// A row that is off screen is scrolled to first, by dragging the table; that
// scrolling is only the way to the row, and a shot shows the page as the last
// scroll step (or none) left it.
class SettingsScript {
public:
    // A step that cannot be read or played; the message says why.
    using Error = SettingsStep::Error;

    // One row as the page shows it.
    struct Row {
        std::string section;     // the header of its section
        std::string identifier;  // the specifier's ID
        std::string label;
        std::string cell;        // the cell type, or the custom cell class
        std::string value;       // "on"/"off", the chosen title, ">" for a link, a custom cell's label texts
    };
    struct Page {
        std::string title;  // the page's title; "Settings" for the root list
        std::string className;
        std::vector<Row> rows;
        std::optional<std::string> color;  // a colour wheel's colour, "%x" of 0xAARRGGBB
    };

    explicit SettingsScript(SettingsApp& app) : app_(app) {}

    // Plays one step; Error when it names nothing on the visible page or fails.
    void play(const SettingsStep& step);
    // Reads a step written as one line (SettingsStep::parse) and plays it.
    void run(const std::string& line) { play(SettingsStep::parse(line)); }
    // Whether shot steps draw the whole page; off at first.
    void setFullShots(bool full) { fullShots_ = full; }
    // The action of the button row that the last step tapped; empty when it
    // tapped none.
    const std::string& lastAction() const { return lastAction_; }
    // What was doubtful in the steps played so far (a colour that is not 8
    // digits), each once; taking them clears them.
    std::vector<std::string> takeWarnings() { return std::exchange(warnings_, {}); }
    // What the visible page shows now.
    Page visiblePage() const;

    // The colour as "%x" of 0xAARRGGBB, each component scaled by 255 and rounded.
    static std::string argbHex(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

private:
    PSListController& page() const;
    // The app's window, laid out: touches and pictures start here.
    UIView& root() const;
    // The first row of the visible page that matches; Error naming `what` otherwise.
    PSSpecifier& findRow(const std::function<bool(const PSSpecifier&)>& matches, const std::string& what) const;
    // The row with that specifier ID, action name or label.
    PSSpecifier& findNamedRow(const std::string& name) const;
    // The row's cell, scrolled into view.
    UITableViewCell& cellOf(PSSpecifier& specifier);
    // Drags the table until the row is on screen, from a point where no control or
    // custom cell could keep the touch.
    void scrollToRow(NSIndexPath indexPath);
    bool canStartDragAt(CGPoint point) const;
    // Scrolls to the row that holds the view.
    void scrollToView(UIView& view);
    void tapRow(PSSpecifier& specifier);
    void tapIn(UIView& view, CGPoint point);

    // The steps, each given its checked arguments.
    void open(const std::string& name);
    void tap(const std::string& name);
    void toggle(const std::string& key);
    void choose(const std::string& key, const std::string& value);
    void step(const std::string& identifier, const std::string& half);
    void pick(const SettingsStep& step);
    void touchWheel(double x, double y);
    void moveSlider(const std::string& which, double value);
    void scrollTo(const std::string& name);
    void goBack();
    void shot(const std::string& file);

    SettingsApp& app_;
    bool fullShots_ = false;
    std::string lastAction_;
    std::vector<std::string> warnings_;
    // Where a scroll step left each page's table (its content offset).
    std::map<const PSListController*, CGFloat> chosenScroll_;
};
