#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The running processes that belong to a simulated device: those of the
// calling user whose DEVICE_ROOT environment variable names the device's
// folder (the same folder on disk, however the path is spelled). Only a
// process started for the device has that variable, so neither a process of
// the machine nor one of another device is ever taken for one of this
// device's. Read from /proc; a process that ends while it is read is left out.
class DeviceProcesses {
public:
    struct Process {
        pid_t pid = 0;
        std::string name;  // as the kernel keeps it (at most 15 bytes)
    };

    static std::vector<Process> list(const std::filesystem::path& deviceRoot);
    // Those whose name is `name`, as killall matches it: the kernel's name, and
    // for a name longer than the kernel keeps, the file name of the program.
    static std::vector<pid_t> named(const std::filesystem::path& deviceRoot, const std::string& name);
};
