/*
 * Finds a device's running processes by scanning /proc. The list keeps the entries that belongsTo
 * ties to the device by user and DEVICE_ROOT, and named narrows that result by program name.
 * Nothing is cached, so each call looks afresh, and a process that ends during the scan is left
 * out once a file of it can't be read.
 */
#include "DeviceProcesses.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Linux keeps at most 15 bytes of a process's name in comm.
constexpr std::size_t kernelNameLength = 15;

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return content;
}

// The value of a NUL-separated "NAME=value" list's entry.
std::optional<std::string> entry(const std::string& list, const std::string& name) {
    // The equals sign is part of the match, so DEVICE_ROOT does not find an entry such as
    // DEVICE_ROOT_2=x.
    const std::string prefix = name + "=";
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\0', start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, prefix.size(), prefix) == 0) return list.substr(start + prefix.size(), end - start - prefix.size());
        start = end + 1;
    }
    return std::nullopt;
}

// The real user id from /proc/PID/status.
std::optional<uid_t> realUser(const fs::path& process) {
    std::ifstream status(process / "status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream fields(line.substr(4));
        long long uid;
        if (fields >> uid) return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

bool belongsTo(const fs::path& process, const fs::path& deviceRoot) {
    // An id that could not be read is an empty optional, which equals no user, so such a process
    // is refused too.
    if (realUser(process) != getuid()) return false;
    const auto environment = readFile(process / "environ");
    if (!environment) return false;
    const auto root = entry(*environment, "DEVICE_ROOT");
    if (!root || root->empty()) return false;
    // A relative root is relative to the process's own working folder.
    const fs::path named = fs::path(*root).is_absolute() ? fs::path(*root) : process / "cwd" / *root;
    std::error_code error;
    // Compares the folders themselves and not their spelling, so a path that goes through a link
    // still matches.
    return fs::equivalent(named, deviceRoot, error) && !error;
}

}  // namespace

std::vector<DeviceProcesses::Process> DeviceProcesses::list(const fs::path& deviceRoot) {
    std::vector<Process> processes;
    std::error_code error;
    for (const auto& item : fs::directory_iterator("/proc", error)) {
        const std::string id = item.path().filename().string();
        pid_t pid = 0;
        const auto [end, parsed] = std::from_chars(id.data(), id.data() + id.size(), pid);
        // Only an entry whose whole name is a positive number is a process: "self" does not parse,
        // and "12a" leaves a rest.
        if (parsed != std::errc() || end != id.data() + id.size() || pid <= 0) continue;
        if (!belongsTo(item.path(), deviceRoot)) continue;
        auto name = readFile(item.path() / "comm");
        if (!name) continue;
        if (!name->empty() && name->back() == '\n') name->pop_back();
        processes.push_back({pid, *name});
    }
    return processes;
}

std::vector<pid_t> DeviceProcesses::named(const fs::path& deviceRoot, const std::string& name) {
    std::vector<pid_t> pids;
    for (const Process& process : list(deviceRoot)) {
        if (process.name != name.substr(0, kernelNameLength)) continue;
        // A name of 20 letters has matched on its first 15 alone, so the file name of the command
        // line's first argument settles it; c_str() ends at the NUL that follows that argument.
        if (name.size() > kernelNameLength) {
            const auto commandLine = readFile("/proc/" + std::to_string(process.pid) + "/cmdline");
            if (!commandLine || fs::path(commandLine->c_str()).filename() != name) continue;
        }
        pids.push_back(process.pid);
    }
    return pids;
}
