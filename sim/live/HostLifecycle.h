#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "BarRegistry.h"
#include "DayRecorder.h"
#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "HostConnection.h"
#include "HostRegistry.h"
#include "ProcessSupervisor.h"
#include "ScreenServer.h"
#include "WorkQueue.h"

// What the device does as its host processes start, speak and end: it
// observes the supervisor and every host connection, and tells the parts
// that keep the device's state. A process about to start gets its
// connection; one that started is posted and (the home screen) brought to the
// front; one that ended loses its window, its bar and its connection, and is
// posted with a line in the log. A host's new picture goes to the screen, its
// log lines to the events, its bar to the bars and the day's record (its
// samples there too), and its wish to open an application to `open`, off the
// thread that reads it.
class HostLifecycle : public ProcessSupervisor::Observer, public HostConnection::Delegate {
public:
    using Open = std::function<void(const std::string& application)>;

    HostLifecycle(HostRegistry& hosts, ScreenServer& screen, BarRegistry& bars, DayRecorder& day, DeviceClock& clock,
                  DeviceEvents& events, Open open);

    // The device is ending its processes: their ends are no news.
    void stopping() { stopping_ = true; }
    // Stops opening applications; waits for one being opened.
    void stop() { opening_.stop(); }

    ProcessSupervisor::Launch willStart(const std::string& name) override;
    void didStart(const std::string& name, pid_t pid, unsigned starts) override;
    void didNotStart(const std::string& name, const std::string& error) override;
    void didEnd(const std::string& name, pid_t pid, int status,
                std::optional<std::chrono::milliseconds> restartIn) override;

    void hostFrameChanged(HostConnection& host) override;
    void hostAskedToOpen(HostConnection& host, const std::string& application) override;
    void hostWrote(HostConnection& host, const std::string& line) override;
    void hostBarSampled(HostConnection& host, const HostMessages::Sample& sample) override;
    void hostBarChanged(HostConnection& host, const HostMessages::Bar& bar) override;

private:
    // The host's window and bar go, and its connection is closed.
    void disconnect(const std::string& name);
    void log(const std::string& line);

    HostRegistry& hosts_;
    ScreenServer& screen_;
    BarRegistry& bars_;
    DayRecorder& day_;
    DeviceClock& clock_;
    DeviceEvents& events_;
    Open open_;
    std::atomic<bool> stopping_ = false;
    // Starts the applications that hosts ask for, off the threads that read
    // the hosts' messages. Kept until every connection is closed, as their
    // threads may still ask.
    WorkQueue opening_;
};
