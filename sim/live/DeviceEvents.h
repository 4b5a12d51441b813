#pragma once
#include <sys/types.h>

#include <cstdio>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceEvent.h"

// What happens on the live device, in order, for whoever watches it
// (DeviceEvent: the kinds and what each carries). Every event has a sequence
// number; a listener is handed each as it is posted, and a watcher that comes
// later asks for the kept events after the last one it saw. Only the latest
// events and log lines are kept, and no screen events: a watcher that comes
// back asks for the screen as it is now, and however many pictures went by
// meanwhile, the device's other events are still there for it.
class DeviceEvents {
public:
    static constexpr std::size_t keptEvents = 1000;
    static constexpr std::size_t keptLogLines = 1000;
    // A longer line is cut here.
    static constexpr std::size_t longestLogLine = 4096;

    // Log lines are also written there, one a line, as they come (null: nowhere).
    void echoLogTo(std::FILE* file);

    void post(EventData data);
    // A line that a process wrote (or the supervisor wrote about it): kept for
    // logLines() and posted as a LogEvent.
    void log(const std::string& process, pid_t pid, std::string text);

    // The kept events after `sequence`: every kind but screen.
    std::vector<DeviceEvent> after(std::uint64_t sequence) const;
    // The kept log lines after `sequence`, as LogEvents.
    std::vector<DeviceEvent> logLines(std::uint64_t sequence) const;
    std::uint64_t lastSequence() const;

    // Called with every event as it is posted, in order, with the events' lock
    // held: a listener hands the event on (to an event loop) and returns at
    // once; it must not block or call back into DeviceEvents. Gives an id for
    // removeListener().
    using Listener = std::function<void(const DeviceEvent&)>;
    std::uint64_t addListener(Listener listener);
    // Once this returns, that listener is called no more.
    void removeListener(std::uint64_t id);

private:
    DeviceEvent postLocked(EventData data);

    mutable std::mutex mutex_;
    std::deque<DeviceEvent> events_;
    std::deque<DeviceEvent> logLines_;
    std::uint64_t sequence_ = 0;
    std::FILE* echo_ = nullptr;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextListener_ = 1;
};
