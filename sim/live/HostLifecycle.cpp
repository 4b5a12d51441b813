#include "HostLifecycle.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Device.h"
#include "LiveFailure.h"

namespace {

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) return std::string("was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                    strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

HostLifecycle::HostLifecycle(HostRegistry& hosts, ScreenServer& screen, BarRegistry& bars, DayRecorder& day,
                             DeviceClock& clock, DeviceEvents& events, Open open)
    : hosts_(hosts), screen_(screen), bars_(bars), day_(day), clock_(clock), events_(events), open_(std::move(open)) {}

void HostLifecycle::log(const std::string& line) { events_.log("quorvel-sim", getpid(), line); }

ProcessSupervisor::Launch HostLifecycle::willStart(const std::string& name) {
    ProcessSupervisor::Launch launch;
    try {
        hosts_.connect(name, launch, *this);
    } catch (const std::exception& e) {
        log("cannot connect " + name + ": " + e.what());
    }
    return launch;
}

void HostLifecycle::didStart(const std::string& name, pid_t pid, unsigned starts) {
    hosts_.started(name, pid);
    events_.post(ProcessEvent{true, name, pid, starts, {}});
    // A home screen that starts again comes to the front, as after a respring.
    if (name == Device::homeScreen) {
        try {
            screen_.bringToFront(name);
        } catch (const LiveFailure&) {
            // Its channel could not be made; it has no window to show.
        }
    }
}

void HostLifecycle::didNotStart(const std::string& name, const std::string& error) {
    disconnect(name);
    log(error);
}

void HostLifecycle::didEnd(const std::string& name, pid_t pid, int status,
                           std::optional<std::chrono::milliseconds> restartIn) {
    disconnect(name);
    const std::string end = describeEnd(status);
    events_.post(ProcessEvent{false, name, pid, 0, end});
    // Ending the device ends its processes: that is no news for whoever ended it.
    if (stopping_) return;
    std::string line = name + " (" + std::to_string(pid) + ") " + end;
    if (restartIn && restartIn->count() == 0) {
        line += "; starting it again";
    } else if (restartIn) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", restartIn->count() / 1000.0);
        line += " right after it started; starting it again in " + std::string(seconds) + " s";
    }
    log(line);
}

void HostLifecycle::disconnect(const std::string& name) {
    bars_.remove(name);
    day_.barGone(name, clock_.now());
    // Closed with no lock held: closing waits for the connection's thread.
    if (auto gone = screen_.disconnect(name)) gone->close();
}

void HostLifecycle::hostFrameChanged(HostConnection& host) { screen_.frameChanged(host); }

void HostLifecycle::hostAskedToOpen(HostConnection&, const std::string& application) {
    // Starting a process waits for it to be spawned: not on this thread, which
    // reads the host's messages.
    opening_.post([this, application] {
        try {
            open_(application);
        } catch (const LiveFailure& e) {
            // A program that cannot start was reported as it failed.
            if (e.kind() != LiveFailure::Kind::cannotStart) log("cannot open " + application + ": " + e.what());
        }
    });
}

void HostLifecycle::hostWrote(HostConnection& host, const std::string& line) {
    events_.log(host.name(), host.pid(), line);
}

void HostLifecycle::hostBarSampled(HostConnection& host, const HostMessages::Sample& sample) {
    day_.barSampled(host.name(), host.pid(), sample.time, sample.reading);
}

void HostLifecycle::hostBarChanged(HostConnection& host, const HostMessages::Bar& bar) {
    BarReport report = bars_.reported(host.name(), host.pid(), bar);
    events_.post(BarEvent{std::move(report)});
    bool dayChanged = true;
    if (bar.shown) dayChanged = day_.barReported(host.name(), host.pid(), bar.time, bar.reading, bar.drawCount, bar.width);
    else day_.barGone(host.name(), bar.time);
    if (dayChanged) events_.post(DayEvent{clock_.now()});
}
