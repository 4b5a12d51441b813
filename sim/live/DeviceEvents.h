#pragma once
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// What happens on the live device, in order, for whoever watches it: the
// screen changing, processes starting and ending, the application in front
// changing, and the processes' log lines. Every event has a sequence number;
// a watcher asks for the events after the last one it saw, and waits when
// there are none yet. Only the latest events and log lines are kept.
class DeviceEvents {
public:
    struct Event {
        std::uint64_t sequence = 0;
        std::string type;  // "screen", "process", "foreground", "clock", "battery", "log"
        nlohmann::json data;
    };

    static constexpr std::size_t keptEvents = 1000;
    static constexpr std::size_t keptLogLines = 1000;
    // A longer line is cut here.
    static constexpr std::size_t longestLogLine = 4096;

    // Log lines are also written there, one a line, as they come (null: nowhere).
    void echoLogTo(std::FILE* file);

    void post(std::string type, nlohmann::json data);
    // A line that a process wrote (or the supervisor wrote about it): kept for
    // logLines() and posted as a "log" event {process, pid, text}.
    void log(const std::string& process, pid_t pid, std::string text);

    // The kept events after `sequence`. When there are none, waits up to
    // `timeout` for one; empty on timeout and once closed.
    std::vector<Event> after(std::uint64_t sequence, std::chrono::milliseconds timeout) const;
    // The kept log lines after `sequence`, as "log" events.
    std::vector<Event> logLines(std::uint64_t sequence) const;
    std::uint64_t lastSequence() const;

    // Wakes every waiter and makes after() give nothing from now on.
    void close();
    bool closed() const;

private:
    Event postLocked(std::string type, nlohmann::json data);

    mutable std::mutex mutex_;
    mutable std::condition_variable posted_;
    std::deque<Event> events_;
    std::deque<Event> logLines_;
    std::uint64_t sequence_ = 0;
    bool closed_ = false;
    std::FILE* echo_ = nullptr;
};
