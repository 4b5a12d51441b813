/*
 * Starts the simulator as a child, learns from its output where it serves, and passes requests on
 * to it through HttpClient. `pid_` carries the state: above zero there is a child still to be
 * reaped, and zero means it is gone, so no later signal can hit a reused pid. The constructor and
 * `stop` both poll every 10 ms and clear `pid_` when they reap.
 */
#include "LiveDeviceProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

LiveDeviceProcess::LiveDeviceProcess(const std::filesystem::path& device, std::vector<std::string> options)
    : device_(device), outputFile_(device.string() + ".stdout"), errorFile_(device.string() + ".stderr") {
    std::vector<std::string> arguments{QUORVEL_SIM, "run", "--device", device.string(), "--port", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Should the test die first, the server ends and takes its processes along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Both into files, which never fill up as a pipe nobody reads would.
        const int out = open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        const int err = open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        // execv wants mutable pointers ending in a null; these point into `arguments`, which must
        // stay unchanged until the call.
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. `_exit` skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The first line is the address; it comes once the device serves.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        line = output();
        int status = 0;
        const bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (ended) pid_ = 0;
        // Ends on a full line, an ended child or 30 s; the checks below tell success from the
        // rest.
        if (line.find('\n') != std::string::npos || ended || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // "http://HOST:PORT/" or "http://HOST:PORT/?token=TOKEN"
    const std::string prefix = "http://";
    const auto end = line.find('\n');
    const auto colon = line.find(':', prefix.size());
    if (!line.starts_with(prefix) || end == std::string::npos || colon > end) {
        // A throwing constructor runs no destructor, so the child has to be ended here.
        stop(SIGKILL);
        throw std::runtime_error("quorvel-sim run printed \"" + line + "\"; standard error: " + errors());
    }
    url_ = line.substr(0, end);
    host_ = url_.substr(prefix.size(), colon - prefix.size());
    // `stoi` stops at the first non-digit: "8080/?token=T" gives 8080.
    port_ = std::stoi(url_.substr(colon + 1));
    std::ifstream file(device_ / ".live-address");
    std::string address;
    std::getline(file, address);
    if (address != url_) {
        stop(SIGKILL);
        throw std::runtime_error("the address file holds \"" + address + "\", not the address printed, " + url_);
    }
    const auto token = url_.find("?token=");
    if (token != std::string::npos) token_ = url_.substr(token + 7);
}

LiveDeviceProcess::~LiveDeviceProcess() {
    if (pid_ > 0) stop(SIGTERM);
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove(outputFile_, error);
    std::filesystem::remove(errorFile_, error);
}

std::string LiveDeviceProcess::output() const {
    std::ifstream in(outputFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LiveDeviceProcess::errors() const {
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Throws only when no answer came. The status is not looked at, so an error answer's JSON is
// returned too, and a body that is not JSON comes back as a discarded value.
nlohmann::json LiveDeviceProcess::get(const std::string& path) const {
    auto result = client().get(path);
    if (!result) throw std::runtime_error("GET " + path + " failed");
    return nlohmann::json::parse(result->body, nullptr, false);
}

std::pair<int, nlohmann::json> LiveDeviceProcess::post(const std::string& path, const std::string& body) const {
    auto result = client().post(path, body);
    if (!result) throw std::runtime_error("POST " + path + " failed");
    auto json = nlohmann::json::parse(result->body, nullptr, false);
    return {result->status, json.is_discarded() ? nlohmann::json() : json};
}

// Gives the raw wait status, to be read with WIFEXITED and its kin. Nothing also comes back when
// the child was already reaped.
std::optional<int> LiveDeviceProcess::stop(int signal) {
    if (pid_ <= 0) return std::nullopt;
    kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie stays behind.
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return std::nullopt;
}
