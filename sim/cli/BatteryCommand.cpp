/*
 * Declares the options that set a simulated battery and turns the parsed values into one change of
 * the device, or into a listing when no change was asked for. The constructor fixes which options
 * may stand together, so run() can pick its branch with a plain if-chain. The model options are
 * tested first because a charge may accompany them as a starting point. Setting a model writes the
 * model file, while a fixed charge, no power source or the host's supply removes it.
 */
#include "BatteryCommand.h"

#include <filesystem>
#include <ostream>

#include "BatteryChange.h"
#include "BatteryModelFile.h"
#include "BatteryReport.h"
#include "CommandFailure.h"
#include "Device.h"
#include "OptionChecks.h"
#include "RecordingCatalogue.h"

BatteryCommand::BatteryCommand(CLI::App& app)
    : Command(app, "battery", "set the simulated battery; without a choice, print the device's power sources") {
    addDeviceOption();
    auto* current = command_->add_option("--current", current_, "current charge (µAh)")
                        ->check(OptionChecks::wholeNumberWithin(0, Device::largestCapacity));
    auto* maximum = command_->add_option("--max", maximum_, "full charge (µAh)")
                        ->check(OptionChecks::wholeNumberWithin(0, Device::largestCapacity));
    // The need goes one way: --max alone still parses, because a model may use it without
    // --current. run() turns it down when there is no model.
    current->needs(maximum);
    auto* charging = command_->add_flag("--charging", charging_, "the battery is charging (with --current)");
    charging->needs(current);
    auto* none = command_->add_flag("--none", none_, "remove every power source");
    auto* host = command_->add_flag("--host", host_, "use this machine's power supply (and offer its UPower history)");
    // --charging needs no mention here: it requires --current, which is already excluded.
    none->excludes(current)->excludes(host)->excludes(maximum);
    host->excludes(current)->excludes(maximum);

    // The lower bound keeps a rate of 0 out; an unchanging charge is asked for with --hold.
    const auto rate = OptionChecks::numberWithin(0.001, BatteryModel::fastestRate);
    auto* discharge = command_->add_option("--discharge", discharge_, "run down at RATE % of the maximum an hour")
                          ->check(rate);
    auto* charge = command_->add_option("--charge", charge_, "charge at RATE % an hour up to full")->check(rate);
    auto* hold = command_->add_flag("--hold", hold_, "keep the charge as it is while the clock moves");
    auto* replay =
        command_->add_option("--replay", replay_, "play a UPower history file (history-charge-*.dat) on the clock");
    auto* from = command_->add_option("--from", from_, "the Unix time in the recording the replay starts at")
                     ->check(OptionChecks::numberWithin(0, 1e12));
    from->needs(replay);
    // --max remains allowed with a replay; setModel() pairs it with the charge the battery has.
    replay->excludes(current);
    const std::vector<CLI::Option*> models{discharge, charge, hold, replay};
    // The models exclude one another pairwise. The inner loop passes over the option itself, since
    // an option cannot exclude itself.
    for (CLI::Option* model : models) {
        model->excludes(none)->excludes(host)->excludes(charging);
        for (CLI::Option* other : models)
            if (other != model) model->excludes(other);
    }
    command_->add_flag("--json", json_, "print the power sources as JSON");
}

void BatteryCommand::run(std::ostream& out, std::ostream& err) {
    Device device = Device::open(device_);
    const std::string warning = "quorvel-sim battery: warning: ";
    // Testing an optional asks whether the option was given, not whether its value is nonzero, so
    // --current 0 still counts as a choice. The replay path is a plain string, for which empty
    // means not given.
    if (discharge_ || charge_ || hold_ || !replay_.empty()) {
        setModel(device, out);
    } else if (none_) {
        device.removePowerSources();
        BatteryModelFile::remove(device);
        out << "the device has no power source\n";
    } else if (host_) {
        device.useHostPowerSupply();
        BatteryModelFile::remove(device);
        out << "the device uses this machine's /sys/class/power_supply\n";
        // Read after the switch, so this tells what the host supply offers; the warning does not
        // undo the switch.
        if (BatteryReport::read(device).empty())
            err << warning << "this machine has no battery, so the device has no power source now\n";
        for (const auto& file : RecordingCatalogue::hostFiles())
            out << "this machine's battery history: " << file.string()
                << "\n  replay it with: quorvel-sim battery --replay " << file.string() << '\n';
    } else if (current_) {
        // Reading the maximum is sound because --current needs --max. Zero is handled first, as
        // the percentage below divides by the maximum: 1500 of 1000 is reported as 150 %, in whole
        // numbers.
        if (*maximum_ == 0)
            err << warning << "a maximum of 0 gives no charge fraction; the bar reads the battery as failed\n";
        else if (*current_ > *maximum_)
            err << warning << "the charge " << *current_ << " is above its maximum " << *maximum_
                << "; the device reads it as " << *current_ * 100 / *maximum_ << " %\n";
        device.setBattery(*current_, *maximum_, charging_ ? std::optional(BatteryStatus::charging) : std::nullopt);
        BatteryModelFile::remove(device);
        out << "battery at " << *current_ << " of " << *maximum_ << (charging_ ? ", charging" : "") << '\n';
    } else if (maximum_) {
        throw CommandFailure(CommandFailure::usage, "--max goes with --current or --replay");
    } else {
        // No choice: what the device has now.
        const auto batteries = BatteryReport::read(device);
        if (json_) {
            out << BatteryReport::json(batteries).dump(2) << '\n';
        } else {
            out << BatteryReport::text(device, batteries);
            if (auto model = BatteryModelFile::read(device)) out << "model: " << model->toJson().dump() << '\n';
        }
    }
}

// Starts a model: the chosen options become a change, the change and a starting battery give a
// model, and the model's reading at time 0 is put on the device before the model itself is stored.
// run() calls this when one of the four model options was given.
void BatteryCommand::setModel(Device& device, std::ostream& out) {
    using Kind = BatteryModel::Kind;
    // --hold matches none of the branches below, so it relies on the defaults of BatteryChange.
    BatteryChange change{.kind = BatteryChange::Kind::model};
    if (discharge_) change = {.kind = BatteryChange::Kind::model, .model = Kind::discharge, .rate = *discharge_};
    else if (charge_) change = {.kind = BatteryChange::Kind::model, .model = Kind::charge, .rate = *charge_};
    else if (!replay_.empty())
        change = {.kind = BatteryChange::Kind::model, .model = Kind::replay, .recording = replay_, .from = from_};
    // The model starts at device time 0 from the charge given, or the battery's own.
    Device::Battery battery = device.battery();
    // With both numbers the status follows from them: 2000 of 2000 is full, 1500 of 2000 is
    // discharging. With --max alone the present charge and status are kept, and with neither the
    // battery stays as the device gave it.
    if (current_) battery = {Device::Battery::Source::simulated, *current_, *maximum_,
                             *current_ >= *maximum_ ? BatteryStatus::full : BatteryStatus::discharging};
    else if (maximum_) battery = {Device::Battery::Source::simulated, battery.current, *maximum_, battery.status};
    const BatteryModel model = change.startingAt(0, battery);
    // The device gets the model's own reading, not the starting battery, so the stored charge and
    // the printed line agree with the model from the first moment.
    const BatteryModel::Reading now = model.at(0);
    device.updateBattery(now.current, now.maximum, now.status);
    BatteryModelFile::write(device, model);
    out << "battery at " << now.current << " of " << now.maximum << ", " << batteryStatusName(now.status) << "; ";
    switch (model.kind()) {
    case BatteryModel::Kind::hold: out << "held there"; break;
    case BatteryModel::Kind::discharge: out << "running down at " << model.rate() << " % an hour"; break;
    case BatteryModel::Kind::charge: out << "charging at " << model.rate() << " % an hour"; break;
    case BatteryModel::Kind::replay:
        // The cast prints whole seconds; a double such as 1700000000 would come out as 1.7e+09 at
        // the stream's default precision.
        out << "replaying " << model.recording()->name() << " from " << static_cast<long long>(model.from());
        break;
    }
    out << " as the device's clock moves\n";
}
