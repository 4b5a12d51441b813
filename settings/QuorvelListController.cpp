/*
 * Keeps one stepper row, its text and the stored barHeight in step. viewDidLoad looks the cell up
 * once and keeps it in the cell field; stepperChangedValue works through that pointer and does
 * nothing while it is null. Both cut the fraction off for the text, while the stepper and the file
 * hold the full value.
 */
#include "QuorvelListController.h"

#include <cstdlib>

#include "SettingsFile.h"
#include "StepperRange.h"
#include "foundation/NSString.h"

// viewDidLoad registers its action by the string "stepperChangedValue:", so the string here and
// the one there must stay the same.
OBJC_IMPLEMENTATION(QuorvelListController, PSListController,
                    {"stepperChangedValue:", objc::method<&QuorvelListController::stepperChangedValue>()},
                    {"respring", objc::method<&QuorvelListController::respring>()})

namespace {

std::string heightText(int pixels) {
    return pixels == 1 ? NSString::stringWithFormat("%d pixel", pixels) : NSString::stringWithFormat("%d pixels", pixels);
}

}  // namespace

std::shared_ptr<PSListController::SpecifierList> QuorvelListController::specifiers() {
    if (!_specifiers) _specifiers = loadSpecifiersFromPlistName("Quorvel", this);
    return _specifiers;
}

void QuorvelListController::viewDidLoad() {
    PSListController::viewDidLoad();
    cell = StepperCell::cellForSpecifierID(*this, "height");
    if (!cell) return;
    const PSSpecifier& height = *cell->specifier();

    auto settings = readSettingsFile();
    const auto barHeight = settings ? settings->objectForKey(QuorvelSettingsFile::barHeight.name).number() : std::nullopt;
    const double defaultHeight = height.numberForKey("default").value_or(NSNumber::numberWithInt(0)).doubleValue();

    UIStepper* stepper = cell->stepper();
    // The limits go in before any value, because a stepper clamps a new value to the limits it has
    // at that moment.
    StepperRange::applyRowRange(height, *stepper);
    stepper->addTarget(this, "stepperChangedValue:", UIControlEventValueChanged);
    if (barHeight) {
        // A stored 2.9 shows as "2 pixels", yet the stepper starts from 2.9.
        cell->valueLabel()->setText(heightText(barHeight->intValue()));
        stepper->setValue(barHeight->doubleValue());
    } else {
        // The default reads in the plural form whatever its value.
        cell->valueLabel()->setText(NSString::stringWithFormat("%d pixels", NSNumber::numberWithDouble(defaultHeight).intValue()));
        stepper->setValue(defaultHeight);
    }
}

void QuorvelListController::stepperChangedValue(id sender) {
    if (!cell || !sender || !sender->isKindOfClass(UIStepper::classObject())) return;
    const double value = static_cast<UIStepper*>(sender)->value();
    cell->valueLabel()->setText(heightText(NSNumber::numberWithDouble(value).intValue()));

    auto settings = readSettingsFile();
    if (!settings) return;
    // The dictionary was just read whole, so replacing this one key keeps the other settings when
    // it is written back.
    settings->setObject(NSNumber::numberWithDouble(value), QuorvelSettingsFile::barHeight.name);
    writeSettingsFile(*settings);
}

void QuorvelListController::respring() {
    // A fixed command: the process supervisor starts the home screen again.
    [[maybe_unused]] int status = std::system("killall -9 SpringBoard");
}
