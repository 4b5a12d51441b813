/*
 * Runs programs as child processes: a job's thread spawns its program, waits for its end and, for
 * a program kept alive, spawns it again. start() launches that thread and sleeps on changed_ until
 * an attempt has been made; stop() sets stopping_, kills by process id and joins the threads.
 * mutex_ guards the jobs' state and is released around the observer's calls and the waits for a
 * process. A job's pid is cleared before its process is reaped, so that a pid that is set never
 * names a stranger's process.
 */
#include "ProcessSupervisor.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

std::string variableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The supervisor's own environment with the given entries replacing or adding to it.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& entries) {
    std::vector<std::string> merged;
    for (char** variable = environ; *variable; ++variable) {
        std::string entry = *variable;
        // Names are compared whole, up to the first "=": a given "HOME=/a" drops the inherited
        // HOME and leaves HOME2 alone.
        const bool replaced = std::any_of(entries.begin(), entries.end(),
                                          [&](const std::string& e) { return variableName(e) == variableName(entry); });
        if (!replaced) merged.push_back(std::move(entry));
    }
    merged.insert(merged.end(), entries.begin(), entries.end());
    return merged;
}

// The pointers reach into the caller's strings, so that vector must stay alive and unchanged until
// the spawn is done. The null at the end is how argv and envp are terminated.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ProcessSupervisor::ProcessSupervisor(std::vector<Program> programs, std::vector<std::string> environment,
                                     Observer* observer)
    : environment_(std::move(environment)), observer_(observer) {
    for (auto& program : programs) {
        Job& added = jobs_.emplace_back();
        added.program = std::move(program);
    }
}

ProcessSupervisor::~ProcessSupervisor() { stop(); }

ProcessSupervisor::Job& ProcessSupervisor::job(const std::string& name) {
    // Casting const away is allowed here because this overload runs on a supervisor that is not
    // const itself.
    return const_cast<Job&>(static_cast<const ProcessSupervisor*>(this)->job(name));
}

const ProcessSupervisor::Job& ProcessSupervisor::job(const std::string& name) const {
    for (const Job& candidate : jobs_)
        if (candidate.program.name == name) return candidate;
    throw Error("no program named \"" + name + "\"");
}

pid_t ProcessSupervisor::start(const std::string& name) {
    // Held to the end, so that no second start() slips in while mutex_ is released for the join
    // below.
    std::lock_guard starting(starting_);
    std::unique_lock lock(mutex_);
    Job& j = job(name);
    if (stopping_) throw Error("the device is stopping");
    if (j.watching) return j.pid;
    // The thread of a process that ended is done, or about to be.
    if (j.watcher.joinable()) {
        std::thread finished = std::move(j.watcher);
        lock.unlock();
        finished.join();
        lock.lock();
    }
    // Failed attempts count too. If two were made before, the wait below ends at the third,
    // whether it left a process or a lastError.
    const unsigned attempts = j.attempts;
    j.watching = true;
    // The process's parent is this thread, for as long as the process runs: a
    // host asks to be killed when its parent ends.
    j.watcher = std::thread(&ProcessSupervisor::watch, this, std::ref(j));
    changed_.wait(lock, [&] { return j.attempts > attempts || !j.watching || stopping_; });
    // The count stands still only when the thread left its loop, or the wait ended, because of
    // stopping_.
    if (j.attempts == attempts) throw Error("the device is stopping");
    if (!j.lastError.empty()) throw Error(j.lastError);
    return j.pid;
}

void ProcessSupervisor::stop() {
    std::vector<std::thread> watchers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (Job& j : jobs_) {
            // The process is not reaped while its id is set, so the id is its own.
            if (j.pid > 0) kill(j.pid, SIGKILL);
            // The threads are moved out and joined after the lock is released, since each needs
            // mutex_ to get through its last steps.
            if (j.watcher.joinable()) watchers.push_back(std::move(j.watcher));
        }
    }
    // Wakes a thread that sits out restartDelay and a start() that waits for its attempt.
    changed_.notify_all();
    for (auto& watcher : watchers) watcher.join();
}

pid_t ProcessSupervisor::pid(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return job(name).pid;
}

unsigned ProcessSupervisor::starts(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return job(name).starts;
}

std::vector<ProcessSupervisor::Process> ProcessSupervisor::processes() const {
    std::lock_guard lock(mutex_);
    std::vector<Process> result;
    for (const Job& j : jobs_)
        if (j.starts > 0) result.push_back({j.program.name, j.pid, j.starts});
    return result;
}

bool ProcessSupervisor::waitForStarts(const std::string& name, unsigned count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    const Job& j = job(name);
    // Only processes that really started count here, not failed attempts. Jobs are never taken off
    // the list, so j stays valid while the wait releases the lock.
    return changed_.wait_for(lock, timeout, [&] { return j.starts >= count; });
}

pid_t ProcessSupervisor::spawn(const Program& program, Launch& launch, std::string* error) const {
    // Copies above the numbers the child gets, so no copy sits where another
    // one must go; the child closes everything above them.
    const int firstFree = 3 + static_cast<int>(launch.descriptors.size());
    // With two descriptors firstFree is 5: the copies land at 6 or above, dup2 puts them at 3 and
    // 4, and the child closes everything from 5 up. The copies are marked close-on-exec; the
    // numbers dup2 makes are not, so they survive into the program.
    std::vector<FileDescriptor> copies;
    for (const auto& fd : launch.descriptors) copies.emplace_back(fcntl(fd.get(), F_DUPFD_CLOEXEC, firstFree + 1));
    FileDescriptor output(launch.output ? fcntl(launch.output.get(), F_DUPFD_CLOEXEC, firstFree + 1) : -1);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (std::size_t i = 0; i < copies.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, copies[i].get(), 3 + static_cast<int>(i));
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, output.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output.get(), STDERR_FILENO);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, firstFree);

    // Its own process group, so a Ctrl-C in the supervisor's terminal reaches
    // only the supervisor, which then ends its processes itself; no signal
    // blocked or ignored here carries over.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments{program.name};
    arguments.insert(arguments.end(), program.arguments.begin(), program.arguments.end());
    std::vector<std::string> environment = mergedEnvironment(environment_);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t child = 0;
    // posix_spawn returns the error number itself, so the message is built from its result and not
    // from errno.
    const int failure = posix_spawn(&child, program.executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        *error = "cannot start " + program.executable.string() + ": " + std::strerror(failure);
        return 0;
    }
    return child;
}

void ProcessSupervisor::watch(Job& j) {
    const std::string name = j.program.name;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        // Called without mutex_, so the observer may ask the supervisor for a pid meanwhile;
        // stopping_ can change during the call and is therefore checked again below.
        Launch launch = observer_ ? observer_->willStart(name) : Launch{};
        std::string error;
        pid_t child;
        unsigned starts;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // The spawn and the setting of j.pid happen under one lock: stop() either comes first
            // and nothing is spawned, or comes after and finds the id to kill.
            child = spawn(j.program, launch, &error);
            ++j.attempts;
            j.lastError = error;
            if (child > 0) ++j.starts;
            j.pid = child;
            starts = j.starts;
        }
        changed_.notify_all();
        launch = {};  // the child has its copies
        const auto started = std::chrono::steady_clock::now();
        if (child == 0) {
            if (observer_) observer_->didNotStart(name, error);
            // A failed spawn ends the thread even for a program kept alive; it takes another
            // start() to try again.
            break;
        }
        if (observer_) observer_->didStart(name, child, starts);

        // Waits without reaping, so the id stays this process's until it is cleared.
        siginfo_t info;
        while (waitid(P_PID, child, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(mutex_);
            // From here stop() no longer signals this id. It must be cleared before waitpid, after
            // which the system may give the number to another process.
            j.pid = 0;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        changed_.notify_all();
        if (observer_) observer_->didEnd(name, child, status);

        if (!j.program.keepAlive) break;
        std::unique_lock lock(mutex_);
        if (stopping_) break;
        // A process that ended after 100 ms is followed by a pause of up to 500 ms; one that ran
        // for 2 s is replaced at once. Stopping cuts the pause short.
        if (std::chrono::steady_clock::now() - started < restartDelay)
            changed_.wait_for(lock, restartDelay, [&] { return stopping_; });
    }
    {
        std::lock_guard lock(mutex_);
        // Tells the next start() that this thread is finished and may be joined and replaced.
        j.watching = false;
    }
    changed_.notify_all();
}
