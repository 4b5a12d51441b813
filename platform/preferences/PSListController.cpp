/*
 * Runs a settings page: a flat list of specifiers is cut into sections, and the table asks for
 * counts, cells, titles and heights through the data source and delegate methods. Cells are made
 * when first asked for and kept in cells_ by specifier, while the sections_ cache lasts until
 * reloadSpecifiers, which must follow a change to the list. A changed control goes through
 * controlChanged and, at the end of the turn, store, which writes the settings file and shows what
 * it then holds. A tapped row may open another page or send an action.
 */
#include "preferences/PSListController.h"

#include <filesystem>

#include "foundation/DeviceRoot.h"
#include "foundation/NSLog.h"
#include "foundation/NSMutableDictionary.h"
#include "foundation/NSRunLoop.h"
#include "preferences/PSRootController.h"

// These entries let both methods be reached by selector text: view() sends the first, and the
// controls that makeCell hooks up send the second.
OBJC_IMPLEMENTATION(PSListController, NSObject,
                    {"viewDidLoad", objc::method<&PSListController::viewDidLoad>()},
                    {"controlChanged:", objc::method<&PSListController::controlChanged>()})

namespace {

// A class counts as derived from itself, and a null class derives from nothing.
bool classDerivesFrom(Class cls, Class base) {
    for (Class c = cls; c; c = class_getSuperclass(c))
        if (c == base) return true;
    return false;
}

}  // namespace

std::string PSListController::title() const {
    // A title set on the page or read from its plist wins over the name of the specifier that
    // opened it.
    if (!title_.empty()) return title_;
    return specifier_ ? specifier_->name() : std::string();
}

void PSListController::pushController(std::shared_ptr<PSListController> controller) {
    if (!rootController_) {
        NSLog("%s: no navigation stack to show a page on", class_getName(isa()));
        return;
    }
    rootController_->pushController(std::move(controller));
}

std::shared_ptr<PSListController::SpecifierList> PSListController::specifiers() {
    // Made empty on first use and then shared, so a caller that adds to the returned list changes
    // the page's own.
    if (!_specifiers) _specifiers = std::make_shared<SpecifierList>();
    return _specifiers;
}

std::shared_ptr<PSListController::SpecifierList> PSListController::loadSpecifiersFromPlistName(const std::string& name,
                                                                                              NSObject* target) {
    auto list = std::make_shared<SpecifierList>();
    const std::string path = bundlePath_ + "/" + name + ".plist";
    auto file = NSDictionary::dictionaryWithContentsOfFile(path);
    // A file without an "items" array is treated like a missing one: the caller gets an empty
    // list, not null.
    if (!file || file->objectForKey("items").type() != PLIST_ARRAY) {
        NSLog("%s: no specifier list at %s", class_getName(isa()), path.c_str());
        return list;
    }
    // The file's title only fills a gap; one that is already set stays.
    if (auto title = file->objectForKey("title").string(); title && title_.empty()) title_ = *title;
    for (PlistNode item : file->objectForKey("items").items())
        if (item.type() == PLIST_DICT) list->push_back(PSSpecifier::specifierWithProperties(item, target));
    return list;
}

void PSListController::reloadSpecifiers() {
    // The cache goes first, so that the table's next questions are answered from the current list.
    // Before view() has run there is no table to tell.
    sections_.reset();
    if (table_) table_->reloadData();
}

const std::vector<PSListController::Section>& PSListController::sections() {
    if (sections_) return *sections_;
    sections_.emplace();
    auto list = specifiers();
    // A group specifier opens a section and the rows after it join that section. Rows before the
    // first group get a section with a null group: A, group G, B, C becomes {null, [A]} and {G,
    // [B, C]}.
    for (const auto& specifier : list ? *list : SpecifierList{}) {
        if (specifier->cellType() == PSGroupCell) sections_->push_back({specifier, {}});
        else if (sections_->empty()) sections_->push_back({nullptr, {specifier}});
        else sections_->back().rows.push_back(specifier);
    }
    return *sections_;
}

// The result points into sections_, so it is good only until the sections are rebuilt; copy the
// shared_ptr to keep the specifier longer.
const std::shared_ptr<PSSpecifier>* PSListController::rowAt(NSIndexPath indexPath) {
    const auto& all = sections();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<NSInteger>(all.size())) return nullptr;
    const auto& rows = all[static_cast<std::size_t>(indexPath.section())].rows;
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<NSInteger>(rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(indexPath.row())];
}

PSSpecifier* PSListController::specifierForID(const std::string& identifier) {
    auto list = specifiers();
    // The loop walks a copy of the list. The returned pointer owns nothing and relies on the
    // page's list to keep the specifier alive.
    for (const auto& specifier : list ? *list : SpecifierList{})
        if (specifier->identifier() == identifier) return specifier.get();
    return nullptr;
}

// Only rows are searched, so a group's specifier has no index path.
std::optional<NSIndexPath> PSListController::indexPathForSpecifier(const PSSpecifier* specifier) {
    const auto& all = sections();
    for (std::size_t s = 0; s < all.size(); ++s)
        for (std::size_t r = 0; r < all[s].rows.size(); ++r)
            if (all[s].rows[r].get() == specifier)
                return NSIndexPath::indexPathForRow(static_cast<NSInteger>(r), static_cast<NSInteger>(s));
    return std::nullopt;
}

PSSpecifier* PSListController::specifierAtIndexPath(NSIndexPath indexPath) {
    const auto* row = rowAt(indexPath);
    return row ? row->get() : nullptr;
}

UIView* PSListController::view() {
    if (view_) return view_.get();
    const CGSize screen = rootController_ ? rootController_->frame().size : defaultScreenSize;
    view_ = UIView::alloc();
    view_->initWithFrame(CGRect{{0, 0}, screen});
    view_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto table = UITableView::alloc();
    table->initWithFrame(CGRect{{0, 0}, screen}, UITableViewStyleGrouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    // table_ is a plain pointer, taken before the owning one is moved into the view tree.
    table_ = table.get();
    view_->addSubview(std::move(table));
    // Sent last, when view_ and table_ are set: viewDidLoad reloads the table, and a call to
    // view() from inside it returns the existing view instead of building another.
    objc_msgSend<void>(this, "viewDidLoad");
    return view_.get();
}

void PSListController::viewDidLoad() { reloadSpecifiers(); }

UITableViewCell* PSListController::cachedCellForSpecifier(const PSSpecifier* specifier) const {
    // cells_ is keyed by owning pointers and the caller has a plain one, so the entries are
    // compared one by one.
    for (const auto& [owner, cell] : cells_)
        if (owner.get() == specifier) return cell.get();
    return nullptr;
}

PSTableCell* PSListController::cachedCellForSpecifierID(const std::string& identifier) {
    // Also null when the row has not been asked for yet, or when it shows the plain fallback cell,
    // which is no PSTableCell.
    return dynamic_cast<PSTableCell*>(cachedCellForSpecifier(specifierForID(identifier)));
}

std::string PSListController::settingsPath(const PSSpecifier& specifier) const {
    // Defaults named "com.example.clock" give "com.example.clock.plist" in the preferences folder.
    return std::string(preferencesFolder) + "/" + specifier.defaults() + ".plist";
}

std::optional<NSNumber> PSListController::readPreferenceValue(const PSSpecifier* specifier) const {
    // Both the file and the key must be named. An empty result means nothing usable is stored, and
    // the callers then show the default value.
    if (!specifier || specifier->defaults().empty() || specifier->key().empty()) return std::nullopt;
    auto settings = NSDictionary::dictionaryWithContentsOfFile(settingsPath(*specifier));
    if (!settings) return std::nullopt;
    return settings->objectForKey(specifier->key()).number();
}

bool PSListController::setPreferenceValue(const NSNumber& value, const PSSpecifier* specifier) {
    if (!specifier || specifier->defaults().empty() || specifier->key().empty()) return false;
    const std::string path = settingsPath(*specifier);
    // The whole file is read, changed and written back, so the other keys in it survive.
    auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    if (!settings) {
        const std::filesystem::path file = DeviceRoot::resolve(path);
        std::error_code error;
        // Something that exists but could not be read is left alone, as writing a fresh dictionary
        // would wipe its contents. symlink_status does not follow the link, so a dangling link
        // counts as existing too.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
            NSLog("%s is not a readable settings file; %s is not stored", path.c_str(), specifier->key().c_str());
            return false;
        }
        // The outcome is not examined here; if the folder's absence makes the write below fail,
        // that is logged there.
        std::filesystem::create_directories(file.parent_path(), error);
        settings = NSMutableDictionary::alloc();
    }
    settings->setObject(value, specifier->key());
    if (!settings->writeToFile(path, true)) {
        NSLog("cannot write %s; %s is not stored", path.c_str(), specifier->key().c_str());
        return false;
    }
    return true;
}

std::shared_ptr<PSListController> PSListController::controllerForSpecifier(
    const std::shared_ptr<PSSpecifier>& specifier) {
    const std::string name = specifier->detailControllerClassName();
    // An unknown name, or a class that is not a list page, ends up as null here.
    auto page = std::dynamic_pointer_cast<PSListController>(class_createInstance(objc_getClass(name.c_str())));
    if (!page) {
        NSLog("%s: no page class \"%s\"", class_getName(isa()), name.c_str());
        return nullptr;
    }
    // The bundle path and the specifier are set before init, so that init can already load the
    // page's list with them.
    page->setBundlePath(bundlePath_);
    page->setSpecifier(specifier);
    return page->init() ? page : nullptr;
}

std::shared_ptr<UITableViewCell> PSListController::makeCell(const std::shared_ptr<PSSpecifier>& specifier) {
    Class cls = PSTableCell::classObject();
    if (const std::string name = specifier->cellClassName(); !name.empty()) {
        Class custom = objc_getClass(name.c_str());
        // Only a class derived from PSTableCell may replace the default, because the instance is
        // cast to that type and used at once. An unknown name gives a null class, which fails the
        // same test.
        if (classDerivesFrom(custom, cls)) cls = custom;
        else NSLog("%s: no cell class \"%s\"; the row shows a plain cell", class_getName(isa()), name.c_str());
    }
    auto cell = std::dynamic_pointer_cast<PSTableCell>(class_createInstance(cls));
    // Set before initWithStyle, so that the initialiser can already consult the specifier.
    cell->setSpecifier(specifier);
    if (!cell->initWithStyle(UITableViewCellStyleDefault, specifier->identifier())) {
        NSLog("%s: the cell of \"%s\" failed to initialise", class_getName(isa()), specifier->identifier().c_str());
        // The row keeps its place and label.
        auto plain = UITableViewCell::alloc();
        if (!plain->initWithStyle(UITableViewCellStyleDefault, specifier->identifier())) return nullptr;
        plain->textLabel()->setText(specifier->name());
        return plain;
    }
    if (UIControl* control = cell->control()) {
        control->addTarget(this, "controlChanged:", UIControlEventValueChanged);
        auto stored = readPreferenceValue(specifier.get());
        // The control starts from the stored value, or from the specifier's default when nothing
        // is stored.
        cell->showValue(stored ? stored : specifier->defaultValue());
    }
    return cell;
}

void PSListController::controlChanged(id sender) {
    for (const auto& [specifier, cell] : cells_) {
        auto* row = dynamic_cast<PSTableCell*>(cell.get());
        // The sender is matched by identity against each row's control; plain fallback cells are
        // passed over.
        if (!row || row->control() != sender) continue;
        // The control shows its new value at once. Storing it flushes the
        // settings file to disk, which would hold back the picture of the
        // change: it waits until this turn's picture is committed. The page
        // stays alive until then.
        const std::shared_ptr<NSObject> page = weak_from_this().lock();
        // The value is read now, not when the block runs, and the specifier is captured by
        // shared_ptr so that it outlives the wait.
        NSRunLoop::mainRunLoop().performAtEndOfTurn(
            [this, page, rowSpecifier = specifier, value = row->controlValue()] { store(value, rowSpecifier); });
        return;
    }
}

void PSListController::store(const std::optional<NSNumber>& value, const std::shared_ptr<PSSpecifier>& specifier) {
    // Without a value nothing is written, but the row is still refreshed below.
    if (value) setPreferenceValue(*value, specifier.get());
    auto* row = dynamic_cast<PSTableCell*>(cachedCellForSpecifier(specifier.get()));
    if (!row) return;
    // Reading back makes the row show what is really stored. If the file holds 0, the user
    // switches to 1 and the write fails, the row returns to 0.
    auto stored = readPreferenceValue(specifier.get());
    row->showValue(stored ? stored : specifier->defaultValue());
}

void PSListController::performAction(PSSpecifier& specifier) {
    const std::string action = specifier.actionName();
    if (action.empty()) return;
    // An action without a target of its own goes to this page.
    NSObject* target = specifier.target() ? specifier.target() : this;
    // Asked first because objc_msgSend stops the process on a selector the receiver does not
    // answer.
    if (!target->respondsToSelector(action.c_str())) {
        NSLog("%s does not answer \"%s\"", class_getName(object_getClass(target)), action.c_str());
        return;
    }
    // The trailing colon decides the arguments: "reset" is sent bare, "reset:" gets the specifier.
    // The method must be registered with the matching types and return void, or the send stops the
    // process.
    if (action.back() == ':') objc_msgSend<void, id>(target, action.c_str(), &specifier);
    else objc_msgSend<void>(target, action.c_str());
}

NSInteger PSListController::numberOfSectionsInTableView(UITableView*) {
    return static_cast<NSInteger>(sections().size());
}

// Despite its name, numberOfRowsInSection is the index of the section asked about.
NSInteger PSListController::tableView(UITableView*, NSInteger numberOfRowsInSection) {
    const auto& all = sections();
    if (numberOfRowsInSection < 0 || numberOfRowsInSection >= static_cast<NSInteger>(all.size())) return 0;
    return static_cast<NSInteger>(all[static_cast<std::size_t>(numberOfRowsInSection)].rows.size());
}

UITableViewCell* PSListController::tableView(UITableView*, NSIndexPath cellForRowAtIndexPath) {
    const auto* row = rowAt(cellForRowAtIndexPath);
    if (!row) return nullptr;
    auto it = cells_.find(*row);
    // Keyed by specifier rather than position, so a row keeps its cell and control when a reload
    // moves it. A null from makeCell is kept as well, and the row is not tried again.
    if (it == cells_.end()) it = cells_.emplace(*row, makeCell(*row)).first;
    return it->second.get();
}

std::string PSListController::titleForHeaderInSection(UITableView*, NSInteger section) {
    const auto& all = sections();
    if (section < 0 || section >= static_cast<NSInteger>(all.size())) return {};
    const auto& group = all[static_cast<std::size_t>(section)].group;
    // The section formed by rows ahead of the first group has no group, hence no header text.
    return group ? group->name() : std::string();
}

std::string PSListController::titleForFooterInSection(UITableView*, NSInteger section) {
    const auto& all = sections();
    if (section < 0 || section >= static_cast<NSInteger>(all.size())) return {};
    const auto& group = all[static_cast<std::size_t>(section)].group;
    return group ? group->stringForKey("footerText") : std::string();
}

CGFloat PSListController::heightForRowAtIndexPath(UITableView*, NSIndexPath indexPath) {
    const auto* row = rowAt(indexPath);
    auto height = row ? (*row)->numberForKey("height") : std::nullopt;
    // A missing, zero or negative height falls back to the table's default.
    return height && height->doubleValue() > 0 ? height->doubleValue() : UITableView::defaultRowHeight;
}

void PSListController::didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    const auto* row = rowAt(indexPath);
    if (!row) return;
    // A copy, not a reference: the action may reload the specifiers, which would destroy the
    // section that row points into.
    const std::shared_ptr<PSSpecifier> specifier = *row;
    tableView->deselectRowAtIndexPath(indexPath);
    // Cells of other types are only deselected.
    if (specifier->cellType() == PSLinkCell) {
        if (auto page = controllerForSpecifier(specifier)) pushController(std::move(page));
    } else if (specifier->cellType() == PSButtonCell) {
        performAction(*specifier);
    }
}
