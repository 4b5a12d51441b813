#pragma once
#include <string>

#include "StatusBarCommand.h"

// `quorvel-sim shot`: lays out a status bar as the home screen does and draws it
// as PNG.
//
//   quorvel-sim shot [--device DIR] [--width W] [--height H] [--scale S] [--bare] --out FILE.png
class ShotCommand : public StatusBarCommand {
public:
    explicit ShotCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    double scale_ = 2;
    bool bare_ = false;
    std::string file_;
};
