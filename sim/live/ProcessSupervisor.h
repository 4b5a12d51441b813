#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FileDescriptor.h"

// Starts a device's processes and keeps them running, as the phone's launchd
// does. Each program runs as a real process under its own name, in its own
// process group, with the environment given (the device's) over the
// supervisor's own. A program kept alive (the home screen) is started again
// whenever it ends; another runs until it ends and is started again only when
// asked. Stopping ends every process the supervisor started, by its id.
class ProcessSupervisor {
public:
    struct Program {
        std::string name;  // the process's name, as killall matches it
        std::filesystem::path executable;
        bool keepAlive = false;
        std::vector<std::string> arguments;  // after the name
    };

    // What a process gets besides its environment.
    struct Launch {
        std::vector<FileDescriptor> descriptors;  // the child's 3, 4, ...; closed here once it started
        FileDescriptor output;                    // its standard output and error; the supervisor's own when empty
    };

    // Told of every process's life, on the supervisor's threads, with no lock held.
    class Observer {
    public:
        virtual ~Observer() = default;
        // Before each start: what the process gets.
        virtual Launch willStart(const std::string& name) { return {}; }
        virtual void didStart(const std::string& name, pid_t pid, unsigned starts) {}
        virtual void didNotStart(const std::string& name, const std::string& error) {}
        // `status` as waitpid gives it.
        virtual void didEnd(const std::string& name, pid_t pid, int status) {}
    };

    struct Process {
        std::string name;
        pid_t pid = 0;  // 0 while it does not run
        unsigned starts = 0;
    };

    // `environment` holds "NAME=value" entries that replace or add to the
    // supervisor's own. The observer, if any, must outlive the supervisor.
    ProcessSupervisor(std::vector<Program> programs, std::vector<std::string> environment,
                      Observer* observer = nullptr);
    // Stops, ending the running processes.
    ~ProcessSupervisor();
    ProcessSupervisor(const ProcessSupervisor&) = delete;
    ProcessSupervisor& operator=(const ProcessSupervisor&) = delete;

    // Starts the program unless it runs, and waits for that start. Gives the
    // process id; Error when the program is unknown or cannot be started.
    pid_t start(const std::string& name);
    // Ends every running process (by its id) and starts no other.
    void stop();

    // The running process of that program; 0 when there is none.
    pid_t pid(const std::string& name) const;
    // How many processes of that program were started so far.
    unsigned starts(const std::string& name) const;
    // Every program that was started at least once, in the order given.
    std::vector<Process> processes() const;
    // Waits until that program was started at least `count` times; false on timeout.
    bool waitForStarts(const std::string& name, unsigned count, std::chrono::milliseconds timeout) const;

    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // A process that ends sooner than this after its start is started again only
    // after this long, so a program that cannot start does not spin.
    static constexpr std::chrono::milliseconds restartDelay{500};

private:
    struct Job {
        Program program;
        pid_t pid = 0;
        unsigned starts = 0;
        unsigned attempts = 0;
        bool watching = false;  // its thread starts and waits for processes
        std::string lastError;  // why the last start failed
        std::thread watcher;
    };

    Job& job(const std::string& name);
    const Job& job(const std::string& name) const;
    // Spawns one process; 0 with the reason in *error when it cannot.
    pid_t spawn(const Program& program, Launch& launch, std::string* error) const;
    void watch(Job& job);

    const std::vector<std::string> environment_;
    Observer* const observer_;
    std::mutex starting_;  // one start() at a time
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::list<Job> jobs_;  // a list, so a job stays where its thread sees it
    bool stopping_ = false;
};
