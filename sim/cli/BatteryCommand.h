#pragma once
#include <optional>

#include "Command.h"

// `quorvel-sim battery`: sets the device's battery, or prints its power sources.
//
//   quorvel-sim battery [--device DIR] [--json]                   the power sources, as upower shows them
//   quorvel-sim battery [--device DIR] --current N --max M [--charging]
//   quorvel-sim battery [--device DIR] --none | --host
//
// Doubtful charges (above the maximum, a maximum of 0) are set with a warning.
class BatteryCommand : public Command {
public:
    // Power-supply attributes are the kernel's ints; larger values cannot be read back.
    static constexpr long long largestCapacity = 2147483647;

    explicit BatteryCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    std::optional<long long> current_, maximum_;
    bool charging_ = false, none_ = false, host_ = false, json_ = false;
};
