// quorvel-sim: makes and drives a simulated device.
//
//   quorvel-sim init     [--device DIR] [--fresh]
//   quorvel-sim battery  [--device DIR] [--json] [--current N --max M [--charging] | --none | --host]
//   quorvel-sim views    [--device DIR] [--width W] [--height H] [--passes N] [--resize W2] [--json]
//   quorvel-sim shot     [--device DIR] [--width W] [--height H] [--scale S] [--bare] --out FILE.png
//   quorvel-sim defaults [--device DIR] read [--xml] [KEY] | write KEY TYPE VALUE | delete KEY
//   quorvel-sim settings [--device DIR] [--json] [--full] STEP...
//   quorvel-sim run      [--device DIR] [--port P] [--clock real|manual] [--model small|large]
//
// Exit status: 0 when done, 1 when the device or a file stood in the way, 2 for
// a command line that cannot be read (one line on standard error says why).

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "BatteryReport.h"
#include "DefaultsCommand.h"
#include "Device.h"
#include "HomeScreenHost.h"
#include "RunCommand.h"
#include "SettingsCommand.h"
#include "ViewTree.h"
#include "uikit/UIRenderer.h"

namespace {

constexpr int usageExitCode = 2;

struct Options {
    std::string device = Device::defaultFolder().string();
    bool json = false;
    // init
    bool fresh = false;
    // battery
    std::optional<long long> current, maximum;
    bool charging = false, none = false, host = false;
    // views
    double width = 320, height = 20;
    int passes = 1;
    std::optional<double> resize;
    // shot
    double scale = 2;
    bool bare = false;
    std::string out;
    // settings
    bool full = false;
};

// Sizes beyond this are no status bar; they would only make huge images.
constexpr double largestSide = 10000;
// Power-supply attributes are the kernel's ints; larger values cannot be read back.
constexpr long long largestCapacity = 2147483647;

std::string describe(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// A finite number within [minimum, maximum]; the messages name the bound, not a
// type's limits.
CLI::Validator numberWithin(double minimum, double maximum) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(value)) return "not a number: " + text;
            if (value < minimum) return "must be at least " + describe(minimum);
            if (value > maximum) return "must be at most " + describe(maximum);
            return {};
        },
        "NUMBER");
}

CLI::Validator wholeNumberWithin(long long minimum, long long maximum) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc::result_out_of_range) return "must be at most " + std::to_string(maximum);
            if (error != std::errc() || end != text.data() + text.size()) return "not a whole number: " + text;
            if (value < minimum) return "must be at least " + std::to_string(minimum);
            if (value > maximum) return "must be at most " + std::to_string(maximum);
            return {};
        },
        "INTEGER");
}

void addDeviceOption(CLI::App* command, Options& options) {
    command->add_option("--device", options.device, "the device folder")->capture_default_str();
}

int runInit(const Options& options) {
    if (options.fresh && std::filesystem::exists(options.device)) {
        // Only a simulated device is removed, never a folder that merely has its name.
        try {
            Device::open(options.device);
        } catch (const DeviceError&) {
            throw DeviceError("--fresh removes only a simulated device, and " + options.device +
                                " is none; it is left as it is");
        }
        std::error_code error;
        std::filesystem::remove_all(options.device, error);
        if (error) throw DeviceError("cannot remove " + options.device + ": " + error.message());
    }
    Device device = Device::initialize(options.device);
    std::cout << "device ready at " << device.root().string() << '\n';
    return 0;
}

int runBattery(const Options& options) {
    Device device = Device::open(options.device);
    const std::string warning = "quorvel-sim battery: warning: ";
    if (options.none) {
        device.removePowerSources();
        std::cout << "the device has no power source\n";
    } else if (options.host) {
        device.useHostPowerSupply();
        std::cout << "the device uses this machine's /sys/class/power_supply\n";
        if (BatteryReport::read(device).empty())
            std::cerr << warning << "this machine has no battery, so the device has no power source now\n";
    } else if (options.current) {
        if (*options.maximum == 0)
            std::cerr << warning << "a maximum of 0 gives no charge fraction; the bar reads the battery as failed\n";
        else if (*options.current > *options.maximum)
            std::cerr << warning << "the charge " << *options.current << " is above its maximum " << *options.maximum
                      << "; the device reads it as " << *options.current * 100 / *options.maximum << " %\n";
        device.setBattery(*options.current, *options.maximum,
                          options.charging ? std::optional<std::string>("Charging") : std::nullopt);
        std::cout << "battery at " << *options.current << " of " << *options.maximum
                  << (options.charging ? ", charging" : "") << '\n';
    } else {
        // No choice: what the device has now.
        const auto batteries = BatteryReport::read(device);
        if (options.json) std::cout << BatteryReport::json(batteries).dump(2) << '\n';
        else std::cout << BatteryReport::text(device, batteries);
    }
    return 0;
}

int runViews(const Options& options) {
    Device device = Device::open(options.device);
    HomeScreenHost host(device);
    auto statusBar = host.makeStatusBar(CGSizeMake(options.width, options.height), false);
    for (int i = 0; i < options.passes; ++i) HomeScreenHost::layoutPass(*statusBar);
    if (options.resize) {
        CGRect frame = statusBar->frame();
        frame.size.width = *options.resize;
        statusBar->setFrame(frame);
        HomeScreenHost::layoutPass(*statusBar);
    }
    if (options.json)
        std::cout << ViewTree::json(*statusBar).dump(2) << '\n';
    else
        std::cout << ViewTree::text(*statusBar);
    return 0;
}

int runShot(const Options& options) {
    Device device = Device::open(options.device);
    HomeScreenHost host(device);
    auto statusBar = host.makeStatusBar(CGSizeMake(options.width, options.height), options.bare);
    HomeScreenHost::layoutPass(*statusBar);
    std::string error;
    if (!UIRenderer::writePNG(*statusBar, options.scale, options.out, &error)) throw DeviceError(error);
    std::cout << "wrote " << options.out << '\n';
    return 0;
}

// The defaults tool's and the settings steps' own words ("-bool", "step height -")
// are no option syntax, so they are taken as they come; the verb's options
// (--device DIR, --json, and the flags given) may stand anywhere among them.
std::vector<std::string> takeCommonOptions(Options& options, std::vector<std::string> words,
                                           const std::map<std::string, bool*>& flags) {
    for (auto it = words.begin(); it != words.end();) {
        if (*it == "--device") {
            if (it + 1 == words.end()) throw CLI::ArgumentMismatch("--device", 1, 0);
            options.device = *(it + 1);
            it = words.erase(it, it + 2);
        } else if (it->starts_with("--device=")) {
            options.device = it->substr(9);
            it = words.erase(it);
        } else if (auto flag = flags.find(*it); flag != flags.end()) {
            *flag->second = true;
            it = words.erase(it);
        } else {
            ++it;
        }
    }
    return words;
}

int runDefaults(Options options, std::vector<std::string> words) {
    words = takeCommonOptions(options, std::move(words), {});
    return DefaultsCommand::run(Device::open(options.device), words, std::cout, std::cerr);
}

// Each step is one argument ("step height +") or a step word followed by its
// arguments (step height +); a label with spaces is quoted either way.
std::vector<std::string> settingsSteps(const std::vector<std::string>& words) {
    static const std::map<std::string, std::size_t> argumentCounts = {
        {"open", 1}, {"tap", 1},   {"toggle", 1}, {"choose", 2}, {"step", 2},  {"pick", 1},
        {"wheel", 2}, {"slider", 2}, {"scroll", 1}, {"back", 0},  {"shot", 1},
    };
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < words.size();) {
        const std::string& word = words[i];
        if (word.find(' ') != std::string::npos) {
            steps.push_back(word);
            ++i;
            continue;
        }
        auto known = argumentCounts.find(word);
        if (known == argumentCounts.end())
            throw CLI::ValidationError("\"" + word + "\" is no step; steps are open, tap, toggle, choose, step, "
                                       "pick, wheel, slider, scroll, back and shot");
        if (i + known->second >= words.size())
            throw CLI::ValidationError("the step \"" + word + "\" needs " + std::to_string(known->second) +
                                       " argument(s)");
        std::string step = word;
        for (std::size_t k = 1; k <= known->second; ++k) step += " " + words[i + k];
        steps.push_back(step);
        i += known->second + 1;
    }
    return steps;
}

int runSettings(Options options, std::vector<std::string> words) {
    words = takeCommonOptions(options, std::move(words), {{"--json", &options.json}, {"--full", &options.full}});
    return runSettingsCommand(options.device, options.json, settingsSteps(words), std::cout, std::cerr, options.full);
}

void addSizeOptions(CLI::App* command, Options& options) {
    command->add_option("--width", options.width, "status bar width in points")
        ->check(numberWithin(1, largestSide))
        ->capture_default_str();
    command->add_option("--height", options.height, "status bar height in points")
        ->check(numberWithin(1, largestSide))
        ->capture_default_str();
}

// The subcommand that was being read when parsing stopped, for messages.
std::string commandName(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands()) return "quorvel-sim " + command->get_name();
    return "quorvel-sim";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes and drives a simulated device with Quorvel installed."};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("quorvel-sim ") + QUORVEL_VERSION);
    Options options;

    auto* init = app.add_subcommand("init", "make or refresh a device folder with the tweak library installed");
    addDeviceOption(init, options);
    init->add_flag("--fresh", options.fresh, "start over: remove the device (its settings too) and make it anew");

    auto* battery = app.add_subcommand(
        "battery", "set the simulated battery; without a choice, print the device's power sources");
    addDeviceOption(battery, options);
    auto* current = battery->add_option("--current", options.current, "current charge (µAh)")
                        ->check(wholeNumberWithin(0, largestCapacity));
    auto* maximum = battery->add_option("--max", options.maximum, "full charge (µAh)")
                        ->check(wholeNumberWithin(0, largestCapacity));
    current->needs(maximum);
    maximum->needs(current);
    auto* charging = battery->add_flag("--charging", options.charging, "the battery is charging (with --current)");
    charging->needs(current);
    auto* none = battery->add_flag("--none", options.none, "remove every power source");
    auto* host = battery->add_flag("--host", options.host, "use this machine's power supply");
    none->excludes(current)->excludes(host);
    host->excludes(current);
    battery->add_flag("--json", options.json, "print the power sources as JSON");

    auto* views = app.add_subcommand("views", "lay out a status bar as the home screen and print its views");
    addDeviceOption(views, options);
    addSizeOptions(views, options);
    views->add_option("--passes", options.passes, "layout passes")
        ->check(wholeNumberWithin(0, 1000))
        ->capture_default_str();
    views->add_option("--resize", options.resize, "one more pass at this width")->check(numberWithin(1, largestSide));
    views->add_flag("--json", options.json, "print JSON");

    auto* shot = app.add_subcommand("shot", "draw a status bar as the home screen and write it as PNG");
    addDeviceOption(shot, options);
    addSizeOptions(shot, options);
    shot->add_option("--scale", options.scale, "pixels per point")->check(numberWithin(0.1, 8))->capture_default_str();
    shot->add_flag("--bare", options.bare, "no items of the status bar's own, transparent background");
    shot->add_option("--out", options.out, "the PNG file to write")->required();

    // These two take words that are no options ("-bool", "step height -"): their
    // options are declared for --help and also found among the words.
    auto* defaults = app.add_subcommand("defaults", "read and edit the device's settings file");
    defaults->prefix_command();
    addDeviceOption(defaults, options);
    defaults->footer(
        "Actions:\n"
        "  read [--xml] [KEY]     print the settings ({ key = value; }, or XML), or one of them\n"
        "  write KEY TYPE VALUE   set a setting; TYPE is -bool, -int, -float or -string\n"
        "                         (-boolean and -integer too)\n"
        "  delete KEY             remove a setting");

    auto* settings = app.add_subcommand("settings", "play a user's steps in the Settings app and print the page");
    settings->prefix_command();
    addDeviceOption(settings, options);
    settings->add_flag("--json", options.json, "print the page as JSON");
    settings->add_flag("--full", options.full, "shot steps draw the whole page, however long");
    settings->footer(
        "Steps, each one argument or a step word followed by its arguments:\n"
        "  open NAME | tap X | toggle KEY | choose KEY VALUE | step ID +|- | pick AARRGGBB |\n"
        "  wheel X Y | slider brightness|opacity V | scroll X | back | shot FILE.png\n"
        "Example: quorvel-sim settings open Quorvel toggle enabled step height + \"open Bar colours\"");

    RunCommand run(app, options.device);

    try {
        app.parse(argc, argv);
        if (run.parsed()) return run.run(std::cout);
        if (init->parsed()) return runInit(options);
        if (battery->parsed()) return runBattery(options);
        if (views->parsed()) return runViews(options);
        if (shot->parsed()) return runShot(options);
        if (defaults->parsed()) return runDefaults(options, defaults->remaining());
        if (settings->parsed()) return runSettings(options, settings->remaining());
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with 0.
        if (e.get_exit_code() == 0) return app.exit(e);
        std::cerr << commandName(app) << ": " << e.what() << '\n';
        return usageExitCode;
    } catch (const std::exception& e) {
        std::cerr << commandName(app) << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
