#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

// Keeps a SpringBoard process running for a device: starts it, and starts a new
// one whenever it ends, until stopped. A new process loads the injected
// libraries and reads the settings afresh, which is how a respring applies them.
class SpringBoardSupervisor {
public:
    // The SpringBoard executable built beside the running program.
    static std::filesystem::path defaultExecutable();

    SpringBoardSupervisor(std::filesystem::path executable, std::filesystem::path deviceFolder);
    // Stops, ending the running process.
    ~SpringBoardSupervisor();
    SpringBoardSupervisor(const SpringBoardSupervisor&) = delete;
    SpringBoardSupervisor& operator=(const SpringBoardSupervisor&) = delete;

    // Starts the thread that starts and watches the processes, and waits for the
    // first one to start; Device::Error when it cannot be started.
    void start();
    // Ends the running process (by its id) and starts no other.
    void stop();

    // The running process; 0 when there is none.
    pid_t pid() const;
    // How many processes were started so far.
    unsigned launches() const;
    // Waits until at least `count` processes were started; false on timeout.
    bool waitForLaunches(unsigned count, std::chrono::milliseconds timeout) const;

    // A process that ends sooner than this after its start is started again only
    // after this long, so a process that cannot start does not spin.
    static constexpr std::chrono::milliseconds restartDelay{500};

private:
    pid_t spawn();  // with the lock held
    void watch();

    const std::filesystem::path executable_;
    const std::filesystem::path deviceFolder_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    pid_t pid_ = 0;
    unsigned launches_ = 0;
    unsigned attempts_ = 0;
    bool stopping_ = false;
    std::thread watcher_;
};
