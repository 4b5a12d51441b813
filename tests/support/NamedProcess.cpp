/*
 * Copies /bin/sleep under the wanted name, forks and executes the copy, then follows the child by
 * its pid through /proc, waitpid and waitid. Once waitForEnd has collected the child, the kernel
 * may give its pid to another process. From then on reaped_ keeps the destructor, running and a
 * further waitForEnd away from that pid.
 */
#include "support/NamedProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

NamedProcess::NamedProcess(const std::filesystem::path& folder, const std::string& name,
                           const std::filesystem::path& deviceRoot)
    : name_(name) {
    const std::filesystem::path program = folder / name;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/bin/sleep", program);
    const std::string root = "DEVICE_ROOT=" + deviceRoot.string();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Ends with the test, should the test die first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        char* argv[] = {const_cast<char*>(name.c_str()), const_cast<char*>("60"), nullptr};
        // This is the child's entire environment: DEVICE_ROOT and nothing inherited from the test.
        char* envp[] = {const_cast<char*>(root.c_str()), nullptr};
        execve(program.c_str(), argv, envp);
        // Reached when execve fails; _exit skips the exit handlers and buffered output copied from
        // the test process.
        _exit(127);
    }
}

NamedProcess::~NamedProcess() {
    if (reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool NamedProcess::waitForName(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
        std::string name;
        // Linux keeps 15 characters of a command name, so a longer name is compared by its first
        // 15. Before exec the child still shows the name it was forked with.
        if (std::getline(comm, name) && name == name_.substr(0, 15)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::optional<int> NamedProcess::waitForEnd(std::chrono::milliseconds timeout) {
    if (reaped_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool NamedProcess::running() const {
    if (reaped_) return false;
    // A zombie has ended: it no longer counts as running.
    siginfo_t info{};
    // WNOWAIT leaves an ended child uncollected, so waitForEnd can still fetch its status. While
    // it runs, WNOHANG leaves si_pid at 0.
    if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) return false;
    return kill(pid_, 0) == 0;
}
