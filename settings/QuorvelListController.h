#pragma once
#include "StepperCell.h"
#include "preferences/PSListController.h"

// The main settings page: ties the bar-height stepper row to the barHeight
// setting, stores every step, and restarts the home screen on request, since
// the status bar reads its settings only when its process starts.
class QuorvelListController : public PSListController {
    OBJC_INTERFACE(QuorvelListController)
public:
    QuorvelListController() = default;

    // The list "Quorvel", loaded once and kept.
    std::shared_ptr<SpecifierList> specifiers() override;
    // Sets the stepper's limits from the "height" row, listens to it, and shows
    // the stored height (or the row's default) in the label and the stepper.
    void viewDidLoad() override;
    // Shows the new height and stores it in the settings file, unrounded.
    void stepperChangedValue(id sender);
    // Ends the home screen process; it starts again with the new settings.
    void respring();

private:
    StepperCell* cell = nullptr;  // the bar-height row's cell, owned by the page's table
};
