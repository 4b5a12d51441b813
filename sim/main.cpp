// quorvel-sim: makes and drives a simulated device.
//
//   quorvel-sim init     [--device DIR]
//   quorvel-sim battery  [--device DIR] (--current N --max M | --none | --host)
//   quorvel-sim views    [--device DIR] [--width W] [--height H] [--passes N] [--resize W2] [--json]
//   quorvel-sim shot     [--device DIR] [--width W] [--height H] [--scale S] [--bare] --out FILE.png
//   quorvel-sim defaults [--device DIR] read [KEY] | write KEY (-bool|-int|-float|-string) VALUE | delete KEY
//   quorvel-sim settings [--device DIR] [--json] STEP...

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

#include "DefaultsCommand.h"
#include "Device.h"
#include "HomeScreenHost.h"
#include "SettingsCommand.h"
#include "ViewTree.h"
#include "uikit/UIRenderer.h"

namespace {

struct Options {
    std::string device = Device::defaultFolder().string();
    // battery
    std::optional<long long> current, maximum;
    bool none = false, host = false;
    // views
    double width = 320, height = 20;
    int passes = 1;
    std::optional<double> resize;
    bool json = false;
    // shot
    double scale = 2;
    bool bare = false;
    std::string out;
};

// Sizes beyond this are no status bar; they would only make huge images.
constexpr double largestSide = 10000;

void addDeviceOption(CLI::App* command, Options& options) {
    command->add_option("--device", options.device, "the device folder")->capture_default_str();
}

int runInit(const Options& options) {
    Device device = Device::initialize(options.device);
    std::cout << "device ready at " << device.root().string() << '\n';
    return 0;
}

int runBattery(const Options& options) {
    Device device = Device::open(options.device);
    if (options.none) {
        device.removePowerSources();
        std::cout << "the device has no power source\n";
    } else if (options.host) {
        device.useHostPowerSupply();
        std::cout << "the device uses this machine's /sys/class/power_supply\n";
    } else {
        device.setBattery(*options.current, *options.maximum);
        std::cout << "battery at " << *options.current << " of " << *options.maximum << '\n';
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
    if (!UIRenderer::writePNG(*statusBar, options.scale, options.out, &error))
        throw Device::Error("cannot write " + options.out + ": " + error);
    std::cout << "wrote " << options.out << '\n';
    return 0;
}

// The defaults tool's and the settings steps' own words ("-bool", "step height -")
// are no option syntax, so they are taken as they come; --device (and --json)
// may stand anywhere among them.
std::vector<std::string> takeCommonOptions(Options& options, std::vector<std::string> words) {
    for (auto it = words.begin(); it != words.end();) {
        if (*it == "--device" && it + 1 != words.end()) {
            options.device = *(it + 1);
            it = words.erase(it, it + 2);
        } else if (it->starts_with("--device=")) {
            options.device = it->substr(9);
            it = words.erase(it);
        } else if (*it == "--json") {
            options.json = true;
            it = words.erase(it);
        } else {
            ++it;
        }
    }
    return words;
}

int runDefaults(Options options, std::vector<std::string> words) {
    words = takeCommonOptions(options, std::move(words));
    return DefaultsCommand::run(Device::open(options.device), words, std::cout, std::cerr);
}

// Each step is one argument ("step height +") or a step word followed by its
// arguments (step height +); a label with spaces is quoted either way.
std::vector<std::string> settingsSteps(const std::vector<std::string>& words) {
    static const std::map<std::string, std::size_t> argumentCounts = {
        {"open", 1}, {"tap", 1},    {"toggle", 1}, {"choose", 2}, {"step", 2},
        {"pick", 1}, {"wheel", 2},  {"slider", 2}, {"back", 0},   {"shot", 1},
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
            throw CLI::ValidationError("settings", "\"" + word + "\" is no step; steps are open, tap, toggle, "
                                                   "choose, step, pick, wheel, slider, back and shot");
        if (i + known->second >= words.size())
            throw CLI::ValidationError("settings", "the step \"" + word + "\" needs " +
                                                       std::to_string(known->second) + " argument(s)");
        std::string step = word;
        for (std::size_t k = 1; k <= known->second; ++k) step += " " + words[i + k];
        steps.push_back(step);
        i += known->second + 1;
    }
    return steps;
}

int runSettings(Options options, std::vector<std::string> words) {
    words = takeCommonOptions(options, std::move(words));
    return runSettingsCommand(options.device, options.json, settingsSteps(words), std::cout, std::cerr);
}

void addSizeOptions(CLI::App* command, Options& options) {
    command->add_option("--width", options.width, "status bar width")
        ->check(CLI::Range(0.0, largestSide))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command->add_option("--height", options.height, "status bar height")
        ->check(CLI::Range(0.0, largestSide))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes and drives a simulated device with Quorvel installed."};
    app.require_subcommand(1);
    Options options;

    auto* init = app.add_subcommand("init", "make or refresh a device folder with the tweak library installed");
    addDeviceOption(init, options);

    auto* battery = app.add_subcommand("battery", "set the simulated battery");
    addDeviceOption(battery, options);
    auto* current = battery->add_option("--current", options.current, "current charge")->check(CLI::NonNegativeNumber);
    auto* maximum = battery->add_option("--max", options.maximum, "full charge")->check(CLI::NonNegativeNumber);
    current->needs(maximum);
    maximum->needs(current);
    auto* none = battery->add_flag("--none", options.none, "remove every power source");
    auto* host = battery->add_flag("--host", options.host, "use this machine's power supply");
    none->excludes(current)->excludes(host);
    host->excludes(current);
    battery->callback([&] {
        if (!options.none && !options.host && !options.current)
            throw CLI::RequiredError("one of --current N --max M, --none or --host");
    });

    auto* views = app.add_subcommand("views", "lay out a status bar as the home screen and print its views");
    addDeviceOption(views, options);
    addSizeOptions(views, options);
    views->add_option("--passes", options.passes, "layout passes")->check(CLI::Range(0, 1000))->capture_default_str();
    views->add_option("--resize", options.resize, "one more pass at this width")
        ->check(CLI::Range(0.0, largestSide))
        ->check(CLI::PositiveNumber);
    views->add_flag("--json", options.json, "print JSON");

    auto* shot = app.add_subcommand("shot", "draw a status bar as the home screen and write it as PNG");
    addDeviceOption(shot, options);
    addSizeOptions(shot, options);
    shot->add_option("--scale", options.scale, "pixels per point")->check(CLI::Range(0.1, 8.0))->capture_default_str();
    shot->add_flag("--bare", options.bare, "no items of the status bar's own, transparent background");
    shot->add_option("--out", options.out, "the PNG file to write")->required();

    auto* defaults = app.add_subcommand("defaults", "read and edit the device's settings file");
    defaults->prefix_command();
    defaults->footer(
        "  read [KEY]                                     print the settings, or one of them\n"
        "  write KEY (-bool|-int|-float|-string) VALUE    set a setting\n"
        "  delete KEY                                     remove a setting");

    auto* settings = app.add_subcommand("settings", "play a user's steps in the Settings app and print the page");
    settings->prefix_command();
    settings->footer(
        "Steps, each one argument or a step word followed by its arguments:\n"
        "  open NAME | tap X | toggle KEY | choose KEY VALUE | step ID +|- | pick AARRGGBB |\n"
        "  wheel X Y | slider brightness|opacity V | back | shot FILE.png\n"
        "Example: quorvel-sim settings open Quorvel toggle enabled step height + \"open Bar colours\"");

    try {
        app.parse(argc, argv);
        if (init->parsed()) return runInit(options);
        if (battery->parsed()) return runBattery(options);
        if (views->parsed()) return runViews(options);
        if (shot->parsed()) return runShot(options);
        if (defaults->parsed()) return runDefaults(options, defaults->remaining());
        if (settings->parsed()) return runSettings(options, settings->remaining());
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const Device::Error& e) {
        std::cerr << "quorvel-sim: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "quorvel-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
