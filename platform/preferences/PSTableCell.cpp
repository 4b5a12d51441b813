/*
 * Gives a settings row the control its specifier calls for and translates between that control and
 * numbers. initWithStyle builds the control from the specifier, which must be set beforehand;
 * showValue then puts a number into it and controlValue reads one back. Both recognise the control
 * by its class, so a row without one ignores values and reports none.
 */
#include "preferences/PSTableCell.h"

#include "uikit/UISegmentedControl.h"
#include "uikit/UISwitch.h"

OBJC_IMPLEMENTATION(PSTableCell, UITableViewCell)

namespace {

// Shared by the whole process, so a test that sets it has to clear it before cells can be made
// again.
bool initialisationFails = false;

std::shared_ptr<UIControl> makeSegmentedControl(const PSSpecifier& specifier) {
    const auto values = specifier.validValues();
    auto titles = specifier.validTitles();
    // Cuts or pads the titles to the number of values, so that segment i stands for values[i].
    // Blank titles then show the number: values 1 and 2 with the single title "Low" give "Low" and
    // "2".
    titles.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        if (titles[i].empty()) titles[i] = std::to_string(values[i].longLongValue());
    auto control = UISegmentedControl::alloc();
    control->initWithItems(titles);
    return control;
}

std::shared_ptr<UIControl> makeSwitch() {
    auto control = UISwitch::alloc();
    control->initWithFrame(CGRect{{0, 0}, UISwitch::defaultSize});
    return control;
}

}  // namespace

void PSTableCell::setInitialisationFails(bool fails) { initialisationFails = fails; }

UITableViewCell* PSTableCell::initWithStyle(NSInteger style, const std::string& reuseIdentifier) {
    if (initialisationFails || !UITableViewCell::initWithStyle(style, reuseIdentifier)) return nullptr;
    // Without a specifier the cell stays a plain table cell, with no label text or control.
    if (!specifier_) return this;
    // A custom cell draws its own content.
    if (isMemberOfClass(PSTableCell::classObject())) textLabel()->setText(specifier_->name());
    switch (specifier_->cellType()) {
    case PSSwitchCell:
        control_ = makeSwitch();
        break;
    case PSSegmentCell:
        control_ = makeSegmentedControl(*specifier_);
        break;
    case PSLinkCell:
        setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        break;
    case PSButtonCell:
        textLabel()->setTextColor(UIColor::systemBlueColor());
        break;
    default:
        setSelectionStyle(UITableViewCellSelectionStyleNone);
        break;
    }
    // Switch and segment rows are worked through their control, so the row itself shows no
    // selection.
    if (control_) {
        setAccessoryView(control_);
        setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    return this;
}

void PSTableCell::showValue(std::optional<NSNumber> value) {
    if (auto* toggle = dynamic_cast<UISwitch*>(control_.get())) {
        // A missing value shows as off.
        toggle->setOn(value && value->boolValue());
    } else if (auto* segments = dynamic_cast<UISegmentedControl*>(control_.get())) {
        const auto values = specifier_->validValues();
        NSInteger selected = UISegmentedControl::noSegment;
        // Without a value the loop never runs and no segment is selected. Comparing as doubles
        // lets a stored integer 2 match a listed 2.0, and the first of equal values wins.
        for (std::size_t i = 0; value && i < values.size(); ++i)
            if (values[i].doubleValue() == value->doubleValue()) {
                selected = static_cast<NSInteger>(i);
                break;
            }
        segments->setSelectedSegmentIndex(selected);
    }
}

std::optional<NSNumber> PSTableCell::controlValue() const {
    if (auto* toggle = dynamic_cast<UISwitch*>(control_.get())) return NSNumber::numberWithBool(toggle->isOn());
    if (auto* segments = dynamic_cast<UISegmentedControl*>(control_.get())) {
        const auto values = specifier_->validValues();
        const NSInteger selected = segments->selectedSegmentIndex();
        // A negative index or one past the values falls through to the empty result.
        if (selected >= 0 && selected < static_cast<NSInteger>(values.size())) {
            const NSNumber& chosen = values[static_cast<std::size_t>(selected)];
            // Segmented choices are stored as integers.
            return NSNumber::numberWithLongLong(chosen.longLongValue());
        }
    }
    return std::nullopt;
}
