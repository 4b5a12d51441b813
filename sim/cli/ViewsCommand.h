#pragma once
#include <optional>

#include "StatusBarCommand.h"

// `quorvel-sim views`: lays out a status bar as the home screen does and prints
// its view tree (ViewTree), as text or JSON.
//
//   quorvel-sim views [--device DIR] [--width W] [--height H] [--passes N] [--resize W2] [--json]
class ViewsCommand : public StatusBarCommand {
public:
    explicit ViewsCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    int passes_ = 1;
    std::optional<double> resize_;  // one more pass at this width
    bool json_ = false;
};
