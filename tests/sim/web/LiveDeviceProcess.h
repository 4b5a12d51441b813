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
// line with the address, and takes the token from the address file in the
// device folder, as the owner's scripts do (it must hold the address printed);
// the destructor ends the process by its pid.
class LiveDeviceProcess {
public:
    explicit LiveDeviceProcess(const std::filesystem::path& device, std::vector<std::string> options = {"--clock", "manual"});
    ~LiveDeviceProcess();
    LiveDeviceProcess(const LiveDeviceProcess&) = delete;
    LiveDeviceProcess& operator=(const LiveDeviceProcess&) = delete;

    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    // The address printed, "http://127.0.0.1:P/?token=T".
    const std::string& url() const { return url_; }
    // The address served on ("127.0.0.1") and the token (empty with --no-token).
    const std::string& host() const { return host_; }
    const std::string& token() const { return token_; }
    // What it wrote on standard output so far: the address, and more with --listen.
    std::string output() const;
    // What it wrote on standard error so far.
    std::string errors() const;

    // A client for the server, which answers within a few seconds, showing the token.
    HttpClient client() const { return HttpClient(port_, token_, host_); }
    nlohmann::json get(const std::string& path) const;
    // The status and the body as JSON (null when it is not JSON).
    std::pair<int, nlohmann::json> post(const std::string& path, const std::string& body) const;

    // Sends the signal and waits for the process to end; its wait status, or
    // nothing when it did not end in time (it is then killed).
    std::optional<int> stop(int signal);

private:
    std::filesystem::path device_;
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
    pid_t pid_ = 0;
    int port_ = 0;
    std::string url_;
    std::string host_;
    std::string token_;
};
