#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/NSDictionary.h"
#include "objc/NSObject.h"

// What kind of row a specifier makes, from the "cell" entry of its item.
enum PSCellType {
    PSGroupCell,       // starts a section; its label is the section's header
    PSLinkCell,        // opens the page whose class is named by "detail"
    PSSwitchCell,      // an on/off value stored by the host under "key"
    PSSegmentCell,     // one of "validValues" (shown as "validTitles") stored by the host
    PSButtonCell,      // sends "action" to the target
    PSStaticTextCell,  // a label alone; also the type of an unknown "cell" entry
};

// One row of a settings page, as a specifier list describes it: a dictionary of
// properties ("label", "id", "cell", "key", "defaults", "default", "height",
// "cellClass", "detail", "action" and whatever else a custom cell reads, such as
// "min" and "max"), and the object that receives its actions.
class PSSpecifier : public NSObject {
    OBJC_INTERFACE(PSSpecifier)
public:
    PSSpecifier();

    // A specifier over a copy of the properties; the target is not owned.
    static std::shared_ptr<PSSpecifier> specifierWithProperties(PlistNode properties, NSObject* target);
    static PSCellType cellTypeFromString(std::string_view text);

    const NSDictionary& properties() const { return *properties_; }
    PlistNode propertyForKey(std::string_view key) const { return properties_->objectForKey(key); }
    // The property's text; empty when absent or not text.
    std::string stringForKey(std::string_view key) const;
    // The property's number (a boolean, an integer or a real); nothing when
    // absent or not a number.
    std::optional<NSNumber> numberForKey(std::string_view key) const { return propertyForKey(key).number(); }

    // "id", else the label.
    std::string identifier() const;
    // The label.
    std::string name() const { return stringForKey("label"); }
    PSCellType cellType() const { return cellType_; }
    std::string detailControllerClassName() const { return stringForKey("detail"); }
    std::string actionName() const { return stringForKey("action"); }
    // A custom cell class; empty for the host's own cells.
    std::string cellClassName() const { return stringForKey("cellClass"); }

    // The settings key and the domain ("defaults") of a host-stored row.
    std::string key() const { return stringForKey("key"); }
    std::string defaults() const { return stringForKey("defaults"); }
    // The value a row shows when none is stored.
    std::optional<NSNumber> defaultValue() const { return numberForKey("default"); }
    // A segmented row's values and their titles, in order; numbers only.
    std::vector<NSNumber> validValues() const;
    std::vector<std::string> validTitles() const;

    NSObject* target() const { return target_; }
    void setTarget(NSObject* target) { target_ = target; }

private:
    std::shared_ptr<NSDictionary> properties_;
    PSCellType cellType_ = PSStaticTextCell;
    NSObject* target_ = nullptr;
};
