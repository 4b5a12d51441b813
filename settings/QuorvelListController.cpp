#include "QuorvelListController.h"

#include <cstdlib>

#include "SettingsFile.h"
#include "foundation/NSString.h"

OBJC_IMPLEMENTATION(QuorvelListController, PSListController,
                    {"stepperChangedValue:", objc::method<&QuorvelListController::stepperChangedValue>()},
                    {"respring", objc::method<&QuorvelListController::respring>()})

namespace {

std::string heightText(int pixels) {
    return pixels == 1 ? NSString::stringWithFormat("%d pixel", pixels) : NSString::stringWithFormat("%d pixels", pixels);
}

double numberProperty(PSSpecifier* specifier, const char* key) {
    auto number = specifier ? specifier->propertyForKey(key).number() : std::nullopt;
    return number ? number->doubleValue() : 0.0;
}

}  // namespace

std::shared_ptr<PSListController::SpecifierList> QuorvelListController::specifiers() {
    if (!_specifiers) _specifiers = loadSpecifiersFromPlistName("Quorvel", this);
    return _specifiers;
}

void QuorvelListController::viewDidLoad() {
    PSListController::viewDidLoad();
    PSSpecifier* height = specifierForID("height");
    UITableViewCell* row = tableView(table(), NSIndexPath::indexPathForRow(0, 1));
    cell = row && row->isKindOfClass(StepperCell::classObject()) ? static_cast<StepperCell*>(row) : nullptr;
    if (!cell) return;

    auto settings = readSettingsFile();
    const auto barHeight = settings ? settings->objectForKey("barHeight").number() : std::nullopt;
    const double minimum = numberProperty(height, "min");
    const double maximum = numberProperty(height, "max");
    const double defaultHeight = numberProperty(height, "default");

    UIStepper* stepper = cell->stepper();
    stepper->setMinimumValue(minimum);
    stepper->setMaximumValue(maximum);
    stepper->addTarget(this, "stepperChangedValue:", UIControlEventValueChanged);
    if (barHeight) {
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
    settings->setObject(NSNumber::numberWithDouble(value), "barHeight");
    writeSettingsFile(*settings);
}

void QuorvelListController::respring() {
    // A fixed command: the process supervisor starts the home screen again.
    [[maybe_unused]] int status = std::system("killall -9 SpringBoard");
}
