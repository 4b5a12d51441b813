#include "LiveDeviceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

LiveDeviceProcess::LiveDeviceProcess(const std::filesystem::path& device, std::vector<std::string> options)
    : device_(device), errorFile_(device.string() + ".stderr") {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> arguments{QUORVEL_SIM, "run", "--device", device.string(), "--port", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Should the test die first, the server ends and takes its processes along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        const int err = open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string line;
    pollfd ready{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 30000) > 0) {
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, n);
    }
    close(out[0]);
    const std::string prefix = "http://127.0.0.1:";
    if (!line.starts_with(prefix) || line.find('\n') == std::string::npos) {
        stop(SIGKILL);
        throw std::runtime_error("quorvel-sim run printed \"" + line + "\"; standard error: " + errors());
    }
    url_ = line.substr(0, line.find('\n'));
    port_ = std::stoi(url_.substr(prefix.size()));
}

LiveDeviceProcess::~LiveDeviceProcess() {
    if (pid_ > 0) stop(SIGTERM);
    std::error_code error;
    std::filesystem::remove(errorFile_, error);
}

std::string LiveDeviceProcess::errors() const {
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return std::nullopt;
}
