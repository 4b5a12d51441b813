#include "DeviceEvents.h"

#include <algorithm>

DeviceEvents::Event DeviceEvents::postLocked(std::string type, nlohmann::json data) {
    Event event{++sequence_, std::move(type), std::move(data)};
    events_.push_back(event);
    if (events_.size() > keptEvents) events_.pop_front();
    return event;
}

void DeviceEvents::post(std::string type, nlohmann::json data) {
    {
        std::lock_guard lock(mutex_);
        postLocked(std::move(type), std::move(data));
    }
    posted_.notify_all();
}

void DeviceEvents::echoLogTo(std::FILE* file) {
    std::lock_guard lock(mutex_);
    echo_ = file;
}

void DeviceEvents::log(const std::string& process, pid_t pid, std::string text) {
    if (text.size() > longestLogLine) text.resize(longestLogLine);
    {
        std::lock_guard lock(mutex_);
        if (echo_) {
            std::fprintf(echo_, "%s\n", text.c_str());
            std::fflush(echo_);
        }
        logLines_.push_back(postLocked("log", {{"process", process}, {"pid", pid}, {"text", std::move(text)}}));
        if (logLines_.size() > keptLogLines) logLines_.pop_front();
    }
    posted_.notify_all();
}

namespace {

std::vector<DeviceEvents::Event> newerThan(const std::deque<DeviceEvents::Event>& events, std::uint64_t sequence) {
    auto first = std::upper_bound(events.begin(), events.end(), sequence,
                                  [](std::uint64_t s, const DeviceEvents::Event& event) { return s < event.sequence; });
    return {first, events.end()};
}

}  // namespace

std::vector<DeviceEvents::Event> DeviceEvents::after(std::uint64_t sequence, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, timeout, [&] { return closed_ || sequence_ > sequence; });
    if (closed_) return {};
    return newerThan(events_, sequence);
}

std::vector<DeviceEvents::Event> DeviceEvents::logLines(std::uint64_t sequence) const {
    std::lock_guard lock(mutex_);
    return newerThan(logLines_, sequence);
}

std::uint64_t DeviceEvents::lastSequence() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

void DeviceEvents::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    posted_.notify_all();
}

bool DeviceEvents::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}
