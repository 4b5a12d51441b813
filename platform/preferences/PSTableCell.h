#pragma once
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSNumber.h"
#include "preferences/PSSpecifier.h"
#include "uikit/UIControl.h"
#include "uikit/UITableViewCell.h"

// The cell of one specifier's row. By the specifier's cell type it shows the
// row's control: a switch or a segmented control for a host-stored row, a
// disclosure arrow for a link. Custom cells (a specifier's "cellClass") derive
// from it; a PSTableCell itself also shows the specifier's label, while a custom
// cell shows what it puts there itself.
class PSTableCell : public UITableViewCell {
    OBJC_INTERFACE(PSTableCell)
public:
    PSTableCell() = default;

    // Set before initWithStyle, so an initialiser can read the specifier's
    // properties.
    PSSpecifier* specifier() const { return specifier_.get(); }
    void setSpecifier(std::shared_ptr<PSSpecifier> specifier) { specifier_ = std::move(specifier); }

    // Chains to UITableViewCell, then shows the specifier. Gives null while
    // initialisation is made to fail (see setInitialisationFails).
    UITableViewCell* initWithStyle(NSInteger style, const std::string& reuseIdentifier) override;

    // The switch or segmented control of a host-stored row; null for other rows.
    UIControl* control() const { return control_.get(); }
    // Sets the control to a value: a switch is on for a true value; a segmented
    // control selects the segment of an equal value, or none.
    void showValue(std::optional<NSNumber> value);
    // The value the control shows: a boolean for a switch, the selected segment's
    // value for a segmented control; nothing without a control or a selection.
    std::optional<NSNumber> controlValue() const;

    // For tests of initialisers that must cope with a failing superclass: while
    // set, every PSTableCell initialisation gives null.
    static void setInitialisationFails(bool fails);

private:
    std::shared_ptr<PSSpecifier> specifier_;
    std::shared_ptr<UIControl> control_;  // also the accessory view
};
