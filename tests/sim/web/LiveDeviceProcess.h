#pragma once
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HttpClient.h"

// `quorvel-sim run` as a child process on a device of its own, on a free port,
// with the manual clock unless told otherwise. The constructor waits for the
// line with the address; the destructor ends the process by its pid.
class LiveDeviceProcess {
public:
    explicit LiveDeviceProcess(const std::filesystem::path& device, std::vector<std::string> options = {"--clock", "manual"});
    ~LiveDeviceProcess();
    LiveDeviceProcess(const LiveDeviceProcess&) = delete;
    LiveDeviceProcess& operator=(const LiveDeviceProcess&) = delete;

    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    // "http://127.0.0.1:P/"
    const std::string& url() const { return url_; }
    // What it wrote on standard error so far.
    std::string errors() const;

    // A client for the server, which answers within a few seconds.
    HttpClient client() const { return HttpClient(port_); }
    nlohmann::json get(const std::string& path) const;
    // The status and the body as JSON (null when it is not JSON).
    std::pair<int, nlohmann::json> post(const std::string& path, const std::string& body) const;

    // Sends the signal and waits for the process to end; its wait status, or
    // nothing when it did not end in time (it is then killed).
    std::optional<int> stop(int signal);

private:
    std::filesystem::path device_;
    std::filesystem::path errorFile_;
    pid_t pid_ = 0;
    int port_ = 0;
    std::string url_;
};
