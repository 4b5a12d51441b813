#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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
//   scroll X             drags the table until the row X (ID, action name or
//                        label) is in view, and leaves the page scrolled there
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

    // One kind of step: its word, how many arguments follow the word when a step
    // is given as separate words, how it is written, and how it is played (false
    // when the rest of the step does not fit the form).
    struct StepForm {
        std::string_view word;
        std::size_t arguments;
        std::string_view usage;
        bool (SettingsScript::*play)(const std::string& rest);
    };
    // Every step, in the order the documentation lists them.
    static const std::vector<StepForm>& stepForms();
    // "open, tap, ... and shot"
    static std::string stepWords();
    // Steps from separate words, as a command line gives them: a word that holds
    // a space is a whole step ("step height +"); any other is a step word,
    // joined with as many arguments as it takes. Error for a word that is no
    // step, or a step without its arguments.
    static std::vector<std::string> stepsFromWords(const std::vector<std::string>& words);

    explicit SettingsScript(SettingsHost& host) : host_(host) {}

    // Plays one step; Error when it names nothing on the visible page or fails.
    void run(const std::string& line);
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
    // The form of the step word; null for a word that is no step.
    static const StepForm* formOf(std::string_view word);
    PSListController& page() const { return host_.visiblePage(); }
    // The host's window, laid out: touches and pictures start here.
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

    // The steps, each given the rest of its line after the word.
    bool open(const std::string& name);
    bool tap(const std::string& name);
    bool toggle(const std::string& key);
    bool choose(const std::string& keyAndValue);
    bool step(const std::string& identifierAndHalf);
    bool pick(const std::string& hex);
    bool touchWheel(const std::string& point);
    bool moveSlider(const std::string& whichAndValue);
    bool scrollTo(const std::string& name);
    bool goBack(const std::string& nothing);
    bool shot(const std::string& file);

    SettingsHost& host_;
    bool fullShots_ = false;
    std::string lastAction_;
    std::vector<std::string> warnings_;
    // Where a scroll step left each page's table (its content offset).
    std::map<const PSListController*, CGFloat> chosenScroll_;
};
