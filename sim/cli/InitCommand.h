#pragma once
#include "Command.h"

// `quorvel-sim init`: makes a device, or refreshes one (see Device::initialize).
//
//   quorvel-sim init [--device DIR] [--fresh]
//
// With --fresh it removes the device first, settings and all; only a folder that
// is a simulated device is ever removed.
class InitCommand : public Command {
public:
    explicit InitCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    bool fresh_ = false;
};
