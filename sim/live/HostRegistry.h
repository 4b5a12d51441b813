#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceClock.h"
#include "DeviceModel.h"
#include "HostConnection.h"
#include "HostMessages.h"
#include "ProcessSupervisor.h"
#include "WallClock.h"

// The host processes the live device talks to, by program name: a connection
// to each, made just before its process starts and taken out when it ends. A
// host is configured with the screen, the device clock and its time of day as
// they stand when it connects; they change through the registry too, so that
// every host gets either the new state in its configuration or a message
// after it.
class HostRegistry {
public:
    // How long a request waits for a host.
    static constexpr std::chrono::seconds replyTimeout{10};
    // Moving the clock far can fire many timers.
    static constexpr std::chrono::seconds clockTimeout{60};

    HostRegistry(DeviceModel model, DeviceClock& clock);
    // Closes the connections still here.
    ~HostRegistry();
    HostRegistry(const HostRegistry&) = delete;
    HostRegistry& operator=(const HostRegistry&) = delete;

    // Sets the device's time of day (DeviceClock::setWallClock) and tells
    // every host, whose status bars show it; their replies.
    std::vector<HostMessages::Reply> setWallClock(const WallClock& clock);

    // A host process is about to start: its channel and frame go into `launch`,
    // with the configuration waiting on the channel, and its connection tells
    // `delegate` what the host sends. std::system_error when they cannot be made.
    void connect(const std::string& name, ProcessSupervisor::Launch& launch, HostConnection::Delegate& delegate);
    void started(const std::string& name, pid_t pid);
    // Takes the host's connection out and gives it to the caller, who closes
    // it once no lock of its own is held (closing waits for the connection's
    // thread, which may be telling the delegate something). Null when there is
    // no such host.
    std::shared_ptr<HostConnection> remove(const std::string& name);
    // The host's connection; null when there is none.
    std::shared_ptr<HostConnection> find(const std::string& name) const;

    // Sends the request to every host at once and waits for their replies.
    std::vector<HostMessages::Reply> requestAll(const HostMessages::ToHost& message, std::chrono::milliseconds timeout);
    // Moves the device clock forward and tells every host, which fires the
    // timers due by then; their replies.
    std::vector<HostMessages::Reply> advanceClock(double seconds);
    // The device slept through `seconds`: moves the device clock forward and
    // tells every host, which fires no timer on the way and, on waking, each
    // timer that fell due once; their replies.
    std::vector<HostMessages::Reply> sleepFor(double seconds);
    // Runs the device clock at a new rate from now on (see DeviceClock) and
    // tells every host; their replies.
    std::vector<HostMessages::Reply> setClockRate(double rate);
    // The screen turned to `screen`'s size: hosts that connect from now on are
    // configured with it, and every host that runs is told, lays its window
    // out anew and publishes it; then its frame is read at the new size.
    // Their replies.
    std::vector<HostMessages::Reply> rotate(const DeviceModel& screen);

private:
    // Moves the device clock forward and tells every host, with a sleep
    // message when the device slept through the move, else a clock message.
    std::vector<HostMessages::Reply> moveClock(double seconds, bool asleep);
    static std::vector<HostMessages::Reply> requestEach(const std::vector<std::shared_ptr<HostConnection>>& hosts,
                                                        const HostMessages::ToHost& message,
                                                        std::chrono::milliseconds timeout);

    DeviceModel model_;  // the screen as it stands: turned, after a turn
    DeviceClock& clock_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<HostConnection>> hosts_;
    std::uint64_t connections_ = 0;  // how many were made; each one's serial number
};
