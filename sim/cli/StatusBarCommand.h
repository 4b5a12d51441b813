#pragma once
#include <memory>

#include "Command.h"
#include "uikit/UIStatusBar.h"

// What the verbs that lay out a status bar as the home screen does (views,
// shot) share: the bar's size in points, and the bar itself, made on the
// device with the home screen's injected libraries loaded.
class StatusBarCommand : public Command {
public:
    // Sizes beyond this are no status bar; they would only make huge images.
    static constexpr double largestSide = 10000;

protected:
    // Adds --device, --width and --height.
    StatusBarCommand(CLI::App& app, const std::string& name, const std::string& description);

    // A status bar of the size given, not laid out yet; a bare one has no items
    // of its own and a transparent background.
    std::shared_ptr<UIStatusBar> makeStatusBar(bool bare) const;

    double width_ = 320, height_ = 20;
};
