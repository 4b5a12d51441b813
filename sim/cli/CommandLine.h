#pragma once
// Room sim/cli: the `quorvel-sim` command: one class per verb, each owning its
// options and its help (InitCommand, BatteryCommand, ViewsCommand, ShotCommand,
// DefaultsCommand, SettingsCommand, RunCommand, DayCommand), and the command
// line that holds them (this file). It may use every other room (sim/web,
// sim/live, sim/apps, sim/day, sim/device, sim/hostlink) and is the only one
// that reads a command line (CLI11). Every failure leaves it as one CommandFailure with its exit
// status. A new verb goes here: a Command of its own, added in CommandLine().

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"

// quorvel-sim's command line: the verbs, and the one place where what a verb
// or the rooms below it throw becomes a CommandFailure: a command line that
// cannot be read is status 2, anything else that stood in the way 1, each
// with one line that names the verb, "quorvel-sim VERB: why".
class CommandLine {
public:
    CommandLine();

    // Reads the arguments and carries out the verb they name, writing to `out`
    // and `err`; --help and --version print and return. CommandFailure when
    // the verb cannot be carried out.
    void run(int argc, char** argv, std::ostream& out, std::ostream& err);

private:
    // "quorvel-sim VERB" for the verb being read or run, "quorvel-sim" before one.
    std::string commandName() const;
    // The first word that is no option, when it names no verb.
    std::optional<std::string> unknownVerb(int argc, char** argv) const;
    // "init, battery, ... and run"
    std::string verbNames() const;

    CLI::App app_;
    std::vector<std::unique_ptr<Command>> verbs_;
};
