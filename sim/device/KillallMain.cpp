// killall: the device's own, installed by `init` as usr/bin/killall in each
// simulated device. The device's processes find it first on their PATH, so the
// settings pane's "killall -9 SpringBoard" ends this device's SpringBoard and
// never a process of the machine or of another device.
//
//   killall [-SIGNAL | -s SIGNAL] NAME...      (SIGNAL: a number, KILL or SIGKILL; TERM by default)
//
// The device is the one the program lies in (DEVICE/usr/bin/killall). Exit
// status 0 when a process of each name was signalled; otherwise each name
// without one is reported as "NAME: no process found" and the status is 1.

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Device.h"
#include "DeviceProcesses.h"

namespace fs = std::filesystem;

namespace {

constexpr std::pair<const char*, int> signalNames[] = {
    {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"ABRT", SIGABRT}, {"KILL", SIGKILL},
    {"SEGV", SIGSEGV}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},
    {"TERM", SIGTERM}, {"CONT", SIGCONT}, {"STOP", SIGSTOP},
};

std::optional<int> parseSignal(std::string text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) {
        if (number >= 0 && number < NSIG) return number;
        return std::nullopt;
    }
    if (text.starts_with("SIG")) text.erase(0, 3);
    for (const auto& [name, value] : signalNames)
        if (text == name) return value;
    return std::nullopt;
}

int usage() {
    std::fprintf(stderr, "usage: killall [-SIGNAL | -s SIGNAL] NAME...\n");
    return 1;
}

// DEVICE for DEVICE/usr/bin/killall; nothing when the program lies in no device.
std::optional<fs::path> ownDevice() {
    std::error_code error;
    const fs::path self = fs::canonical("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path root = self.parent_path().parent_path().parent_path();
    if (!fs::is_regular_file(root / Device::markerFile, error)) return std::nullopt;
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    int signal = SIGTERM;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::optional<int> parsed;
        if ((argument == "-s" || argument == "--signal") && i + 1 < argc) {
            parsed = parseSignal(argv[++i]);
        } else if (argument.size() > 1 && argument[0] == '-' && names.empty()) {
            parsed = parseSignal(argument.substr(1));
        } else {
            names.push_back(argument);
            continue;
        }
        if (!parsed) {
            std::fprintf(stderr, "killall: unknown signal %s\n", argument.c_str());
            return 1;
        }
        signal = *parsed;
    }
    if (names.empty()) return usage();

    const auto device = ownDevice();
    if (!device) {
        std::fprintf(stderr, "killall: this copy lies in no simulated device; it ends no process\n");
        return 1;
    }
    bool everyNameFound = true;
    for (const std::string& name : names) {
        bool signalled = false;
        for (pid_t pid : DeviceProcesses::named(*device, name))
            if (pid != getpid() && kill(pid, signal) == 0) signalled = true;
        if (!signalled) {
            std::fprintf(stderr, "%s: no process found\n", name.c_str());
            everyNameFound = false;
        }
    }
    return everyNameFound ? 0 : 1;
}
