#pragma once
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SettingsHost.h"
#include "coregraphics/CGGeometry.h"
#include "uikit/NSIndexPath.h"

class PSListController;
class PSSpecifier;
class UITableViewCell;
class UIView;

// A user playing the Settings app from a script. Each step goes through the
// paths a finger takes: hit-testing from the visible page's view, touches, the
// table's selection and the controls' target-action. Steps, one per string:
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
//   back                 goes back one page
//   shot FILE.png        writes the visible page as PNG at scale 2
//
// A row that is off screen is scrolled to first, by dragging the table.
class SettingsScript {
public:
    // A step that cannot be played; the message says why.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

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

    explicit SettingsScript(SettingsHost& host) : host_(host) {}

    // Plays one step; Error when it names nothing on the visible page or fails.
    void run(const std::string& line);
    // What the visible page shows now.
    Page visiblePage() const;

    // The colour as "%x" of 0xAARRGGBB, each component scaled by 255 and rounded.
    static std::string argbHex(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

private:
    PSListController& page() const { return host_.visiblePage(); }
    UIView& root() const;
    // The first row of the visible page that matches; Error naming `what` otherwise.
    PSSpecifier& findRow(const std::function<bool(const PSSpecifier&)>& matches, const std::string& what) const;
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

    void open(const std::string& name);
    void toggle(const std::string& key);
    void choose(const std::string& key, const std::string& value);
    void step(const std::string& identifier, const std::string& half);
    void pick(const std::string& hex);
    void touchWheel(const std::string& x, const std::string& y);
    void moveSlider(const std::string& which, const std::string& value);
    void shot(const std::string& file);

    SettingsHost& host_;
};
