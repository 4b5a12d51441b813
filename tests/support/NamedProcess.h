#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// A real child process under a chosen name (a copy of /bin/sleep, so named,
// sleeping a minute), started as one of a device's processes: DEVICE_ROOT
// names the device. It is ended by its pid when the object goes.
class NamedProcess {
public:
    // The copy goes into `folder`, which must not hold that name yet.
    NamedProcess(const std::filesystem::path& folder, const std::string& name, const std::filesystem::path& deviceRoot);
    ~NamedProcess();
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the process runs under its name (after exec); false on timeout.
    bool waitForName(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Waits for the process to end and gives its wait status; nothing on timeout.
    std::optional<int> waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool running() const;

private:
    std::string name_;
    pid_t pid_ = 0;
    bool reaped_ = false;
};
