/*
 * Ties a percentage stepper and a colour wheel to the settings file. viewDidLoad finds the
 * stepper's cell and registers two messages on it: a value change only rewrites the label, while a
 * release looks up a stored colour and puts it on the wheel. The store actions differ only in the
 * key they hand to storePickedColor. The cell pointer stays null until viewDidLoad finds the row,
 * and methods that use it return early without it.
 */
#include "BarColorController.h"

#include "SettingsFile.h"
#include "StepperRange.h"
#include "UIColor+Additions.h"
#include "foundation/NSLog.h"
#include "foundation/NSString.h"

// The two stepper names must match the strings passed to addTarget in viewDidLoad, as the compiler
// cannot check that text.
OBJC_IMPLEMENTATION(BarColorController, PSListController,
                    {"stepperChangedValue:", objc::method<&BarColorController::stepperChangedValue>()},
                    {"stepperDidRelease:", objc::method<&BarColorController::stepperDidRelease>()},
                    {"setEmptyColor", objc::method<&BarColorController::setEmptyColor>()},
                    {"setFullColor", objc::method<&BarColorController::setFullColor>()},
                    {"setColorForPercent", objc::method<&BarColorController::setColorForPercent>()},
                    {"clearStaticColors", objc::method<&BarColorController::clearStaticColors>()})

namespace {

std::string percentText(int percent) { return NSString::stringWithFormat("%d %%", percent); }

// The key of a percentage as the stepper holds it: the value without its fraction.
std::string percentageKey(double value) {
    // 42.7 gives the key "42", the same plain decimal form clearStaticColors builds for its
    // removals.
    return NSString::stringWithFormat("%ld", NSNumber::numberWithDouble(value).integerValue());
}

UIStepper* asStepper(id sender) {
    return sender && sender->isKindOfClass(UIStepper::classObject()) ? static_cast<UIStepper*>(sender) : nullptr;
}

}  // namespace

std::shared_ptr<PSListController::SpecifierList> BarColorController::specifiers() {
    if (!_specifiers)
        _specifiers = loadSpecifiersFromPlistName("BarColorController", this);
    return _specifiers;
}

void BarColorController::viewDidLoad() {
    PSListController::viewDidLoad();
    cell = StepperCell::cellForSpecifierID(*this, "colorPercent");
    // Without the row no messages are registered here, yet the empty and full colours can still be
    // stored, as they need only the wheel.
    if (!cell) return;
    const PSSpecifier& percent = *cell->specifier();
    // A row without a default starts at 0 and shows "0 %".
    const NSNumber start = percent.numberForKey("default").value_or(NSNumber::numberWithInt(0));

    UIStepper* stepper = cell->stepper();
    StepperRange::applyRowRange(percent, *stepper);
    // The stepper starts where its label does.
    stepper->setValue(start.doubleValue());
    stepper->addTarget(this, "stepperChangedValue:", UIControlEventValueChanged);
    stepper->addTarget(this, "stepperDidRelease:", UIControlEventTouchUpInside);
    cell->valueLabel()->setText(percentText(start.intValue()));
}

void BarColorController::stepperChangedValue(id sender) {
    UIStepper* stepper = asStepper(sender);
    if (!cell || !stepper) return;
    cell->valueLabel()->setText(percentText(NSNumber::numberWithDouble(stepper->value()).intValue()));
}

void BarColorController::stepperDidRelease(id sender) {
    UIStepper* stepper = asStepper(sender);
    auto settings = readSettingsFile();
    ColorWheelView* wheel = colorWheel();
    if (!stepper || !settings || !wheel) return;
    auto text = settings->objectForKey(percentageKey(stepper->value())).string();
    // A percentage with no stored text, or with text that gives no colour, leaves the wheel as it
    // was.
    if (!text) return;
    if (auto color = add_colorWithRGBAHexString(text)) wheel->setColor(color);
}

void BarColorController::setEmptyColor() { storePickedColor(std::string(QuorvelSettingsFile::emptyColor.name)); }

void BarColorController::setFullColor() { storePickedColor(std::string(QuorvelSettingsFile::fullColor.name)); }

void BarColorController::setColorForPercent() {
    if (!cell) return;
    // Uses the same key function as stepperDidRelease, so a colour stored at 42 is found again at
    // 42.
    storePickedColor(percentageKey(cell->stepper()->value()));
}

void BarColorController::clearStaticColors() {
    auto settings = readSettingsFile();
    if (!settings) return;
    for (int percentage = QuorvelSettingsFile::firstPercentage; percentage <= QuorvelSettingsFile::lastPercentage;
         ++percentage)
        settings->removeObjectForKey(NSString::stringWithFormat("%d", percentage));
    // One write after the loop covers all removals, and it happens even when none of the keys was
    // there.
    writeSettingsFile(*settings);
}

ColorWheelView* BarColorController::colorWheel() {
    PSTableCell* row = cachedCellForSpecifierID("colorPicker");
    if (!row || !row->isKindOfClass(ColorPickerCell::classObject())) {
        NSLog("%s: no colour picker row \"colorPicker\"", class_getName(isa()));
        return nullptr;
    }
    return static_cast<ColorPickerCell*>(row)->colorPicker();
}

void BarColorController::storePickedColor(const std::string& key) {
    auto settings = readSettingsFile();
    ColorWheelView* wheel = colorWheel();
    if (!settings || !wheel) return;
    auto text = add_RGBAHexString(*wheel->color());
    // A colour that yields no hex text ends here, before the settings are changed or written.
    if (!text) return;
    settings->setObject(std::string_view(*text), key);
    writeSettingsFile(*settings);
}
