/*
 * Keeps one child process alive from a watcher thread that spawns it, waits for its end and spawns
 * the next. The mutex guards the process id, the counters and the stop flag, while the condition
 * variable announces each attempt and the stop. start() returns once the first attempt is decided;
 * stop() kills the child, which ends the watcher's wait so that the thread can be joined.
 */
#include "SpringBoardSupervisor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Device.h"
#include "InstallLayout.h"

extern char** environ;

namespace fs = std::filesystem;

fs::path SpringBoardSupervisor::defaultExecutable() { return InstallLayout::program("SpringBoard"); }

SpringBoardSupervisor::SpringBoardSupervisor(fs::path executable, fs::path deviceFolder)
    : executable_(std::move(executable)), deviceFolder_(fs::absolute(deviceFolder)) {}

SpringBoardSupervisor::~SpringBoardSupervisor() { stop(); }

void SpringBoardSupervisor::start() {
    std::unique_lock lock(mutex_);
    if (watcher_.joinable()) return;
    stopping_ = false;
    // The counters survive a stop, so success is measured against their earlier values: after 3
    // launches, a fourth has to appear.
    const unsigned attempts = attempts_, launches = launches_;
    // The watcher thread starts every process, so each one's parent thread lives
    // as long as the supervisor does (SpringBoard ends when its parent thread does).
    watcher_ = std::thread(&SpringBoardSupervisor::watch, this);
    changed_.wait(lock, [&] { return attempts_ > attempts; });
    if (launches_ == launches) {
        // stop() locks the same mutex and joins a thread that needs it, so the lock must be
        // released first.
        lock.unlock();
        stop();
        throw Device::Error("cannot start " + executable_.string());
    }
}

void SpringBoardSupervisor::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // With no child the id is 0, and kill() on 0 would signal the caller's own process group.
        if (pid_ > 0) kill(pid_, SIGKILL);
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

pid_t SpringBoardSupervisor::pid() const {
    std::lock_guard lock(mutex_);
    return pid_;
}

unsigned SpringBoardSupervisor::launches() const {
    std::lock_guard lock(mutex_);
    return launches_;
}

bool SpringBoardSupervisor::waitForLaunches(unsigned count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return launches_ >= count; });
}

pid_t SpringBoardSupervisor::spawn() {
    std::vector<std::string> arguments{executable_.string(), deviceFolder_.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ); error != 0) {
        std::fprintf(stderr, "supervisor: cannot start %s: %s\n", argv[0], std::strerror(error));
        child = 0;
    } else {
        ++launches_;
    }
    // Failed tries count too; otherwise start() would wait forever for an executable that cannot
    // be spawned.
    ++attempts_;
    pid_ = child;
    changed_.notify_all();
    return child;
}

void SpringBoardSupervisor::watch() {
    for (;;) {
        pid_t child;
        std::chrono::steady_clock::time_point started;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // Checking the flag and spawning under one lock means that stop() either prevents this
            // spawn or finds its id to kill.
            child = spawn();
            started = std::chrono::steady_clock::now();
        }
        if (child > 0) {
            int status = 0;
            // The wait runs without the lock, so pid() and stop() stay usable, and it resumes when
            // a signal interrupts it.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            std::lock_guard lock(mutex_);
            pid_ = 0;
            if (stopping_) return;
            if (WIFSIGNALED(status))
                std::fprintf(stderr, "supervisor: SpringBoard (%d) ended by signal %d; starting it again\n", child,
                             WTERMSIG(status));
            else
                std::fprintf(stderr, "supervisor: SpringBoard (%d) exited with %d; starting it again\n", child,
                             WEXITSTATUS(status));
        }
        std::unique_lock lock(mutex_);
        // A child that ended after 100 ms, or failed to spawn, is followed by a pause of up to 500
        // ms, which a stop cuts short; one that ran for 2 s is replaced at once.
        if (std::chrono::steady_clock::now() - started < restartDelay)
            changed_.wait_for(lock, restartDelay, [&] { return stopping_; });
    }
}
