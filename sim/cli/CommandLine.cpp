/*
 * Builds the parser with its verbs, runs the one that was given, and turns failures into a
 * CommandFailure whose message starts with the command's name. The error texts depend on what the
 * parser recognised before it stopped, so the helpers that write them ask the parser for its
 * parsed subcommands.
 */
#include "CommandLine.h"

#include <algorithm>

#include "BatteryCommand.h"
#include "CommandFailure.h"
#include "DayCommand.h"
#include "DefaultsCommand.h"
#include "FlowCommand.h"
#include "InitCommand.h"
#include "RunCommand.h"
#include "SettingsCommand.h"
#include "ShotCommand.h"
#include "ViewsCommand.h"

CommandLine::CommandLine() : app_("Makes and drives a simulated device with Quorvel installed.") {
    // Exactly one verb must be given, so the loop in run() carries out a single one.
    app_.require_subcommand(1);
    app_.set_version_flag("--version", std::string("quorvel-sim ") + QUORVEL_VERSION);
    // In the order --help lists them.
    verbs_.push_back(std::make_unique<InitCommand>(app_));
    verbs_.push_back(std::make_unique<BatteryCommand>(app_));
    verbs_.push_back(std::make_unique<ViewsCommand>(app_));
    verbs_.push_back(std::make_unique<ShotCommand>(app_));
    verbs_.push_back(std::make_unique<DefaultsCommand>(app_));
    verbs_.push_back(std::make_unique<SettingsCommand>(app_));
    verbs_.push_back(std::make_unique<RunCommand>(app_));
    verbs_.push_back(std::make_unique<DayCommand>(app_));
    verbs_.push_back(std::make_unique<FlowCommand>(app_));
}

// The verb runs inside the same try as the parsing, so a ParseError it throws also ends as a usage
// failure. The handler for std::exception has to come last, because it would catch the other two
// kinds as well.
void CommandLine::run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    try {
        app_.parse(argc, argv);
        for (const auto& verb : verbs_)
            if (verb->parsed()) verb->run(out, err);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with 0.
        if (e.get_exit_code() == 0) {
            app_.exit(e, out, err);
            return;
        }
        throw CommandFailure(CommandFailure::usage, commandName() + ": " + unknownVerb(argc, argv).value_or(e.what()));
    } catch (const CommandFailure& failure) {
        throw CommandFailure(failure.exitCode(), commandName() + ": " + failure.what());
    } catch (const std::exception& e) {
        // The device, a file or the network, in the words of the room that met it.
        throw CommandFailure(CommandFailure::refused, commandName() + ": " + e.what());
    }
}

std::string CommandLine::commandName() const {
    // Returns on the first pass; the plain program name is left for a line in which no verb was
    // recognised.
    for (const CLI::App* command : app_.get_subcommands()) return "quorvel-sim " + command->get_name();
    return "quorvel-sim";
}

// An empty result keeps the parser's own message. The first word without a leading dash decides: a
// known verb means the trouble lies elsewhere.
std::optional<std::string> CommandLine::unknownVerb(int argc, char** argv) const {
    if (!app_.get_subcommands().empty()) return std::nullopt;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("-")) continue;
        const bool known =
            std::any_of(verbs_.begin(), verbs_.end(), [&](const auto& verb) { return verb->name() == word; });
        if (known) return std::nullopt;
        return "\"" + word + "\" is no verb; the verbs are " + verbNames();
    }
    return std::nullopt;
}

std::string CommandLine::verbNames() const {
    std::string names;
    // Three verbs a, b and c come out as "a, b and c": the comma is used while another name
    // follows, " and " before the last.
    for (std::size_t i = 0; i < verbs_.size(); ++i)
        names += (i == 0 ? "" : i + 1 < verbs_.size() ? ", " : " and ") + verbs_[i]->name();
    return names;
}
