/*
 * Holds the size options and the making of the bar for the verbs that lay one out. Their values
 * are checked during parsing, before makeStatusBar reads them.
 */
#include "StatusBarCommand.h"

#include "Device.h"
#include "HomeScreenHost.h"
#include "OptionChecks.h"

StatusBarCommand::StatusBarCommand(CLI::App& app, const std::string& name, const std::string& description)
    : Command(app, name, description) {
    addDeviceOption();
    command_->add_option("--width", width_, "status bar width in points")
        ->check(OptionChecks::numberWithin(1, largestSide))
        ->capture_default_str();
    command_->add_option("--height", height_, "status bar height in points")
        ->check(OptionChecks::numberWithin(1, largestSide))
        ->capture_default_str();
}

std::shared_ptr<UIStatusBar> StatusBarCommand::makeStatusBar(bool bare) const {
    // The host lasts only for this call; the caller's shared pointer keeps the bar afterwards.
    HomeScreenHost host(Device::open(device_));
    return host.makeStatusBar(CGSizeMake(width_, height_), bare);
}
