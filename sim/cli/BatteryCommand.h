#pragma once
#include <optional>
#include <string>

#include "Command.h"

class Device;

// `quorvel-sim battery`: sets the device's battery, or prints its power sources.
//
//   quorvel-sim battery [--device DIR] [--json]                   the power sources, as upower shows them
//   quorvel-sim battery [--device DIR] --current N --max M [--charging]
//   quorvel-sim battery [--device DIR] --none | --host
//   quorvel-sim battery [--device DIR] [--current N --max M] --discharge RATE | --charge RATE | --hold
//   quorvel-sim battery [--device DIR] [--max M] --replay FILE [--from TIME]
//
// The last two give the battery a model that the live device runs as its
// clock moves (see BatteryModelFile): discharging or charging at RATE percent
// of the maximum an hour, holding, or replaying a UPower charge history from
// the Unix time TIME in it (its first line by default). They start from the
// charge given, or from the one the battery has. A fixed charge, --none and
// --host end the model. Doubtful charges (above the maximum, a maximum of 0)
// are set with a warning.
class BatteryCommand : public Command {
public:
    explicit BatteryCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    void setModel(Device& device, std::ostream& out);

    std::optional<long long> current_, maximum_;
    bool charging_ = false, none_ = false, host_ = false, json_ = false, hold_ = false;
    std::optional<double> discharge_, charge_, from_;
    std::string replay_;
};
