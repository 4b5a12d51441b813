#pragma once
#include "ColorPickerCell.h"
#include "StepperCell.h"
#include "preferences/PSListController.h"

// The bar colour page: stores the colour picked on the wheel as the empty, the
// full, or one percentage's static colour, shows a stored percentage colour
// again when the percentage stepper is released, and clears all static colours.
// Every action reads the settings file afresh and writes it back whole.
class BarColorController : public PSListController {
    OBJC_INTERFACE(BarColorController)
public:
    BarColorController() = default;

    // The list "BarColorController", loaded once and kept.
    std::shared_ptr<SpecifierList> specifiers() override;
    // Sets the percentage stepper's limits from the "colorPercent" row, starts it
    // at the row's default, and listens to it.
    void viewDidLoad() override;
    // Shows the stepper's percentage.
    void stepperChangedValue(id sender);
    // Shows the static colour stored for the released percentage on the wheel.
    void stepperDidRelease(id sender);
    void setEmptyColor();
    void setFullColor();
    void setColorForPercent();
    // Removes the static colours "1" to "100"; every other key stays.
    void clearStaticColors();

private:
    ColorWheelView* colorWheel();
    // The wheel's colour as ARGB hex text under the key; nothing is stored when
    // the file or the wheel is missing.
    void storePickedColor(const std::string& key);

    StepperCell* cell = nullptr;  // the percentage row's cell, owned by the page's table
};
