/*
 * Numbers events, keeps the recent ones and hands each to the listeners, all under one mutex, so
 * numbers, kept lists and deliveries agree on the order. Both post() and log() go through
 * postLocked(), which expects the mutex held. Log events are kept twice under the same number, in
 * events_ and in logLines_, so other events do not push lines out of the latter.
 */
#include "DeviceEvents.h"

#include <algorithm>

DeviceEvent DeviceEvents::postLocked(EventData data) {
    // Counting starts at 1, so asking for what came after 0 gives everything kept.
    DeviceEvent event{++sequence_, std::move(data)};
    // A picture is news only as it comes; kept, pictures would push out what
    // a watcher that comes back needs of the device's state.
    if (event.kind() != EventKind::screen) {
        events_.push_back(event);
        if (events_.size() > keptEvents) events_.pop_front();
    }
    for (const auto& [id, listener] : listeners_) listener(event);
    return event;
}

void DeviceEvents::post(EventData data) {
    std::lock_guard lock(mutex_);
    postLocked(std::move(data));
}

void DeviceEvents::echoLogTo(std::FILE* file) {
    std::lock_guard lock(mutex_);
    echo_ = file;
}

void DeviceEvents::log(const std::string& process, pid_t pid, std::string text) {
    if (text.size() > longestLogLine) text.resize(longestLogLine);
    {
        // Held over the echo and the post, so lines from several threads reach the file in the
        // order of their sequence numbers.
        std::lock_guard lock(mutex_);
        if (echo_) {
            std::fprintf(echo_, "%s\n", text.c_str());
            std::fflush(echo_);
        }
        logLines_.push_back(postLocked(LogEvent{process, pid, std::move(text)}));
        if (logLines_.size() > keptLogLines) logLines_.pop_front();
    }
}

namespace {

std::vector<DeviceEvent> newerThan(const std::deque<DeviceEvent>& events, std::uint64_t sequence) {
    // The search relies on ascending numbers but not on unbroken ones: with 3, 5 and 9 kept,
    // asking after 5 or after 7 gives 9.
    auto first = std::upper_bound(events.begin(), events.end(), sequence,
                                  [](std::uint64_t s, const DeviceEvent& event) { return s < event.sequence; });
    return {first, events.end()};
}

}  // namespace

std::vector<DeviceEvent> DeviceEvents::after(std::uint64_t sequence) const {
    std::lock_guard lock(mutex_);
    return newerThan(events_, sequence);
}

std::uint64_t DeviceEvents::addListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listeners_.emplace(nextListener_, std::move(listener));
    return nextListener_++;
}

void DeviceEvents::removeListener(std::uint64_t id) {
    // Listeners are called with this mutex held, so this waits for a delivery under way.
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

std::vector<DeviceEvent> DeviceEvents::logLines(std::uint64_t sequence) const {
    std::lock_guard lock(mutex_);
    return newerThan(logLines_, sequence);
}

std::uint64_t DeviceEvents::lastSequence() const {
    // Counts screen events too, so it can be above the last number in events_.
    std::lock_guard lock(mutex_);
    return sequence_;
}
