#pragma once
#include <optional>
#include <string>

#include "Command.h"

// `quorvel-sim day`: a recorded day played on a device of its own, and its chart.
//
//   quorvel-sim day --replay FILE [--from TIME] [--hours H] --out day.svg|day.png
//
// It makes a device in a temporary folder with the bar on and a battery of
// 1000 units, replays the UPower history FILE on it from the Unix time TIME
// (its first line by default) for H hours (to its last line by default), and
// runs it as the live device runs: the home screen and the Settings app as
// real processes with the tweak library, on a manual clock moved one sampling
// interval at a time through the battery's changes. It records the true charge
// and each process's bar readings and repaints, and writes the chart (DayChart)
// as SVG or PNG, by the file's extension.
class DayCommand : public Command {
public:
    explicit DayCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    std::string replay_, file_;
    std::optional<double> from_, hours_;
};
