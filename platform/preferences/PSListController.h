#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSNumber.h"
#include "objc/NSObject.h"
#include "preferences/PSSpecifier.h"
#include "preferences/PSTableCell.h"
#include "uikit/UITableView.h"

class PSRootController;

// A settings page: a view holding a grouped table whose rows are the page's
// specifiers. The page is the table's data source and delegate.
//
// Sections: a PSGroupCell specifier starts a section and its label is the
// section's header; rows before the first group form a section without one.
// Cells: one per specifier for the life of the page, made on first use by class
// name through the runtime (a specifier's "cellClass", which must derive from
// PSTableCell, else PSTableCell) and initialised with initWithStyle.
// Selecting a row: a PSLinkCell pushes the page that controllerForSpecifier
// makes; a PSButtonCell sends its "action" to its target (this page when it
// has none) through the runtime, with the specifier as argument when the
// action's name ends in ':'.
//
// Host-stored rows (PSSwitchCell, PSSegmentCell) keep their value under their
// "key" in the settings file of their "defaults" domain,
// "/var/mobile/Library/Preferences/<defaults>.plist": switches as booleans,
// segmented choices as integers. A row shows the stored value, or its
// "default" when none is stored.
class PSListController : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_INTERFACE(PSListController)
public:
    using SpecifierList = std::vector<std::shared_ptr<PSSpecifier>>;

    static constexpr const char* preferencesFolder = "/var/mobile/Library/Preferences";
    // The screen of a page that is not on a root controller's stack.
    static constexpr CGSize defaultScreenSize{320, 568};

    PSListController() = default;
    virtual PSListController* init() { return this; }

    // The device path of the bundle the page's resources come from.
    const std::string& bundlePath() const { return bundlePath_; }
    void setBundlePath(std::string devicePath) { bundlePath_ = std::move(devicePath); }
    // The specifier whose row opened this page; null for a first page.
    PSSpecifier* specifier() const { return specifier_.get(); }
    void setSpecifier(std::shared_ptr<PSSpecifier> specifier) { specifier_ = std::move(specifier); }

    // The "title" of the page's specifier list, else the label of the row that
    // opened it; empty when neither is there.
    std::string title() const;
    void setTitle(std::string title) { title_ = std::move(title); }

    // The navigation stack the page is on; null while it is on none.
    PSRootController* rootController() const { return rootController_; }
    void setRootController(PSRootController* rootController) { rootController_ = rootController; }
    // Shows the page on top of this one, on this page's root controller.
    void pushController(std::shared_ptr<PSListController> controller);

    // The page's specifiers; the default is an empty list. Subclasses load theirs
    // into _specifiers on first use and give that.
    virtual std::shared_ptr<SpecifierList> specifiers();
    // The specifier list "<name>.plist" from the page's bundle: a dictionary whose
    // "items" array holds one dictionary per specifier, and whose "title", if
    // any, becomes the page's title unless it has one. Empty, with a log line,
    // when the file is missing or is not such a list.
    std::shared_ptr<SpecifierList> loadSpecifiersFromPlistName(const std::string& name, NSObject* target);
    // Asks specifiers() again and reloads the table.
    void reloadSpecifiers();
    // The first specifier with that identifier; null when there is none.
    PSSpecifier* specifierForID(const std::string& identifier);
    std::optional<NSIndexPath> indexPathForSpecifier(const PSSpecifier* specifier);
    PSSpecifier* specifierAtIndexPath(NSIndexPath indexPath);

    // The page's view, as big as its root controller's view (the screen when on
    // none), holding the table, both following their superview's size; made on
    // first use, which then sends "viewDidLoad".
    UIView* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Null until the view is loaded.
    UITableView* table() const { return table_; }
    // Loads the rows. Subclasses chain to it first.
    virtual void viewDidLoad();

    // The cell made for a specifier; null when none was made yet.
    UITableViewCell* cachedCellForSpecifier(const PSSpecifier* specifier) const;
    PSTableCell* cachedCellForSpecifierID(const std::string& identifier);

    // The value stored for a host-stored row; nothing when none is stored or the
    // settings file cannot be read as a dictionary.
    std::optional<NSNumber> readPreferenceValue(const PSSpecifier* specifier) const;
    // Stores the value by reading, changing and atomically writing the whole
    // settings file, which is made when missing. An existing file that is not a
    // readable dictionary is left as it is and nothing is stored (false).
    bool setPreferenceValue(const NSNumber& value, const PSSpecifier* specifier);

    // The page a link row opens: the class named by its "detail", made by name,
    // sharing this page's bundle, with the link's specifier. Null, with a log
    // line, when there is no such page class.
    virtual std::shared_ptr<PSListController> controllerForSpecifier(const std::shared_ptr<PSSpecifier>& specifier);

    NSInteger numberOfSectionsInTableView(UITableView* tableView) override;
    NSInteger tableView(UITableView* tableView, NSInteger numberOfRowsInSection) override;
    UITableViewCell* tableView(UITableView* tableView, NSIndexPath cellForRowAtIndexPath) override;
    std::string titleForHeaderInSection(UITableView* tableView, NSInteger section) override;
    std::string titleForFooterInSection(UITableView* tableView, NSInteger section) override;
    CGFloat heightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // The action of host-stored rows' controls: stores the value the control
    // now shows, then shows what is stored. In a turn of the run loop both
    // happen at the turn's end, after its picture is committed.
    void controlChanged(id sender);

protected:
    std::shared_ptr<SpecifierList> _specifiers;

private:
    // Stores a control's value (none: nothing to store) and shows what is stored in its row.
    void store(const std::optional<NSNumber>& value, const std::shared_ptr<PSSpecifier>& specifier);

    struct Section {
        std::shared_ptr<PSSpecifier> group;  // null for rows before the first group
        std::vector<std::shared_ptr<PSSpecifier>> rows;
    };

    const std::vector<Section>& sections();
    const std::shared_ptr<PSSpecifier>* rowAt(NSIndexPath indexPath);
    std::shared_ptr<UITableViewCell> makeCell(const std::shared_ptr<PSSpecifier>& specifier);
    void performAction(PSSpecifier& specifier);
    std::string settingsPath(const PSSpecifier& specifier) const;

    std::string bundlePath_;
    std::string title_;
    std::shared_ptr<PSSpecifier> specifier_;
    PSRootController* rootController_ = nullptr;
    std::shared_ptr<UIView> view_;
    UITableView* table_ = nullptr;  // owned by view_
    std::optional<std::vector<Section>> sections_;
    std::map<std::shared_ptr<PSSpecifier>, std::shared_ptr<UITableViewCell>> cells_;
};
