#include "BatteryCommand.h"

#include <ostream>

#include "BatteryReport.h"
#include "Device.h"
#include "OptionChecks.h"

BatteryCommand::BatteryCommand(CLI::App& app)
    : Command(app, "battery", "set the simulated battery; without a choice, print the device's power sources") {
    addDeviceOption();
    auto* current = command_->add_option("--current", current_, "current charge (µAh)")
                        ->check(OptionChecks::wholeNumberWithin(0, largestCapacity));
    auto* maximum = command_->add_option("--max", maximum_, "full charge (µAh)")
                        ->check(OptionChecks::wholeNumberWithin(0, largestCapacity));
    current->needs(maximum);
    maximum->needs(current);
    auto* charging = command_->add_flag("--charging", charging_, "the battery is charging (with --current)");
    charging->needs(current);
    auto* none = command_->add_flag("--none", none_, "remove every power source");
    auto* host = command_->add_flag("--host", host_, "use this machine's power supply");
    none->excludes(current)->excludes(host);
    host->excludes(current);
    command_->add_flag("--json", json_, "print the power sources as JSON");
}

void BatteryCommand::run(std::ostream& out, std::ostream& err) {
    Device device = Device::open(device_);
    const std::string warning = "quorvel-sim battery: warning: ";
    if (none_) {
        device.removePowerSources();
        out << "the device has no power source\n";
    } else if (host_) {
        device.useHostPowerSupply();
        out << "the device uses this machine's /sys/class/power_supply\n";
        if (BatteryReport::read(device).empty())
            err << warning << "this machine has no battery, so the device has no power source now\n";
    } else if (current_) {
        if (*maximum_ == 0)
            err << warning << "a maximum of 0 gives no charge fraction; the bar reads the battery as failed\n";
        else if (*current_ > *maximum_)
            err << warning << "the charge " << *current_ << " is above its maximum " << *maximum_
                << "; the device reads it as " << *current_ * 100 / *maximum_ << " %\n";
        device.setBattery(*current_, *maximum_, charging_ ? std::optional<std::string>("Charging") : std::nullopt);
        out << "battery at " << *current_ << " of " << *maximum_ << (charging_ ? ", charging" : "") << '\n';
    } else {
        // No choice: what the device has now.
        const auto batteries = BatteryReport::read(device);
        if (json_) out << BatteryReport::json(batteries).dump(2) << '\n';
        else out << BatteryReport::text(device, batteries);
    }
}
