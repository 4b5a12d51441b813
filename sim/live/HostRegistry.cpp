/*
 * Keeps the connections to the running hosts and changes the clock and the screen model in step
 * with them. A change follows one path: under mutex_ the state is altered and the list copied,
 * then, with the lock released, requestEach() sends the message to the copied hosts and gathers
 * their replies. connect() holds the same lock from reading the state to adding the host, so a new
 * host falls on one side of a change or the other. The copies share ownership, so a host that
 * remove() takes out meanwhile stays valid until its request is done.
 */
#include "HostRegistry.h"

#include <algorithm>
#include <future>

HostRegistry::HostRegistry(DeviceModel model, DeviceClock& clock) : model_(std::move(model)), clock_(clock) {}

HostRegistry::~HostRegistry() {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    {
        std::lock_guard lock(mutex_);
        hosts.swap(hosts_);
    }
    // Closed after the lock is released: close() waits for the reading thread, and a delegate call
    // on that thread that came back to this registry would wait for mutex_ in turn.
    for (const auto& host : hosts) host->close();
}

std::vector<HostMessages::Reply> HostRegistry::setWallClock(const WallClock& clock) {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    {
        // Under the lock, as a clock move.
        std::lock_guard lock(mutex_);
        clock_.setWallClock(clock);
        hosts = hosts_;
    }
    // The leading 0 holds the place of the request id, which each connection fills in on its own
    // copy of the message.
    return requestEach(hosts, HostMessages::Date{0, clock.epoch, clock.utcOffset}, replyTimeout);
}

void HostRegistry::connect(const std::string& name, ProcessSupervisor::Launch& launch,
                           HostConnection::Delegate& delegate) {
    // Under the lock, so a clock move either reaches the new host's
    // configuration or is sent to it after.
    std::lock_guard lock(mutex_);
    const WallClock wallClock = clock_.wallClock();
    HostMessages::Configure configuration{
        model_.width,
        model_.height,
        model_.scale,
        clock_.manual(),
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.start().time_since_epoch()).count(),
        clock_.offset(),
        clock_.rate(),
        wallClock.epoch,
        wallClock.utcOffset};
    // Serial numbers start at 1, as the count goes up first. When the constructor throws, nothing
    // is added to hosts_, but the number is used up.
    hosts_.push_back(std::make_shared<HostConnection>(++connections_, name, model_, configuration, delegate, launch));
}

void HostRegistry::started(const std::string& name, pid_t pid) {
    // The connection was made before the process had a pid. There is none to tell when connect()
    // threw, as HostLifecycle::willStart() logs that and goes on.
    if (auto host = find(name)) host->setPid(pid);
}

std::shared_ptr<HostConnection> HostRegistry::remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(hosts_.begin(), hosts_.end(), [&](const auto& h) { return h->name() == name; });
    if (found == hosts_.end()) return nullptr;
    // Copied before the erase, which destroys the list's own pointer and makes `found` invalid.
    std::shared_ptr<HostConnection> gone = *found;
    hosts_.erase(found);
    return gone;
}

std::shared_ptr<HostConnection> HostRegistry::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(hosts_.begin(), hosts_.end(), [&](const auto& h) { return h->name() == name; });
    return found == hosts_.end() ? nullptr : *found;
}

std::vector<HostMessages::Reply> HostRegistry::requestAll(const HostMessages::ToHost& message,
                                                          std::chrono::milliseconds timeout) {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    {
        std::lock_guard lock(mutex_);
        hosts = hosts_;
    }
    return requestEach(hosts, message, timeout);
}

std::vector<HostMessages::Reply> HostRegistry::advanceClock(double seconds) { return moveClock(seconds, false); }

std::vector<HostMessages::Reply> HostRegistry::sleepFor(double seconds) { return moveClock(seconds, true); }

std::vector<HostMessages::Reply> HostRegistry::moveClock(double seconds, bool asleep) {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    double offset;
    {
        // Under the lock, so a host that connects now gets either the new offset
        // in its configuration or this message after it.
        std::lock_guard lock(mutex_);
        offset = clock_.advance(seconds);
        hosts = hosts_;
    }
    // The two message types share no common type, so both branches are converted to ToHost for the
    // conditional to compile.
    const HostMessages::ToHost message = asleep ? HostMessages::ToHost(HostMessages::Sleep{0, offset})
                                                : HostMessages::ToHost(HostMessages::Clock{0, offset});
    return requestEach(hosts, message, clockTimeout);
}

std::vector<HostMessages::Reply> HostRegistry::setClockRate(double rate) {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    HostMessages::ClockRate message;
    {
        // Under the lock, as a clock move.
        std::lock_guard lock(mutex_);
        clock_.setRate(rate);
        // Start and offset are read after setRate(), so the message describes the clock as it
        // stands with the new rate.
        message = {0, std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.start().time_since_epoch()).count(),
                   clock_.offset(), rate};
        hosts = hosts_;
    }
    return requestEach(hosts, message, replyTimeout);
}

std::vector<HostMessages::Reply> HostRegistry::rotate(const DeviceModel& screen) {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    {
        // Under the lock, so a host that starts now is either configured
        // with the new screen or told of it after.
        std::lock_guard lock(mutex_);
        model_ = screen;
        hosts = hosts_;
    }
    auto replies = requestEach(hosts, HostMessages::Rotate{0, screen.width, screen.height}, replyTimeout);
    // replies[i] belongs to hosts[i], as requestEach() keeps the order. The frame is reshaped even
    // when the host reported an error, and that error is kept rather than replaced by this one.
    for (std::size_t i = 0; i < hosts.size(); ++i)
        if (!hosts[i]->reshapeFrame(screen.pixelWidth(), screen.pixelHeight()) && replies[i].error.empty())
            replies[i].error = hosts[i]->name() + "'s frame does not fit the turned screen";
    return replies;
}

std::vector<HostMessages::Reply> HostRegistry::requestEach(const std::vector<std::shared_ptr<HostConnection>>& hosts,
                                                           const HostMessages::ToHost& message,
                                                           std::chrono::milliseconds timeout) {
    std::vector<std::future<HostMessages::Reply>> waiting;
    // Each host gets its own thread, as a deferred call would run only at get(), one after
    // another. Three silent hosts with a 10 s timeout thus take about 10 s, not 30.
    for (const auto& host : hosts)
        waiting.push_back(
            std::async(std::launch::async, [host, message, timeout] { return host->request(message, timeout); }));
    std::vector<HostMessages::Reply> replies;
    for (auto& reply : waiting) replies.push_back(reply.get());
    return replies;
}
