#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "DeviceModel.h"
#include "HostConnection.h"
#include "ScreenUpdate.h"

// The live device's window server, in small: every host process draws its
// window into a shared frame and says when it changed; the server shows the
// frame of the application in front, and sends it the user's touches, which
// the host delivers through its own hit-testing. It keeps no application
// logic and never draws: the boundary is the frame and the messages. A host
// that crashes takes only its own window away.
//
// The requests that go to hosts (touches, the clock, power changes, view
// trees) wait for the hosts' replies, so that when one returns, the screen
// already shows what it led to. Failures throw ApiError.
class ScreenServer : private HostConnection::Delegate {
public:
    using OpenHandler = std::function<void(const std::string& application)>;

    // How long a request waits for a host.
    static constexpr std::chrono::seconds replyTimeout{10};
    // Moving the clock far can fire many timers.
    static constexpr std::chrono::seconds clockTimeout{60};

    ScreenServer(DeviceModel model, DeviceClock& clock, DeviceEvents& events);
    ~ScreenServer();

    // What to do when a host asks for an application (the home screen's icons).
    void setOpenHandler(OpenHandler handler);

    // A host process is about to start: its channel and frame go into `launch`,
    // with the configuration (screen and clock) waiting on the channel.
    void connect(const std::string& name, ProcessSupervisor::Launch& launch);
    void started(const std::string& name, pid_t pid);
    // The process ended (or never started): its window goes.
    void disconnect(const std::string& name);

    // The application in front: "SpringBoard" at first.
    std::string foreground() const;
    // Puts that process's window in front. ApiError 404 when no such process runs.
    void bringToFront(const std::string& name);

    // A touch phase at a point in screen points, for the application in front
    // (a sequence stays with the window its "began" went to). Gives the host's
    // answer, e.g. {"view": "AppIconView"} for a touch that landed on a view.
    nlohmann::json touch(TouchPhase phase, double x, double y);
    // Moves the device clock forward; every host fires the timers due by then.
    // Gives the new clock reading.
    double advanceClock(double seconds);
    // Tells every host that the batteries changed.
    void powerSourcesChanged();
    // The view tree of that process's window.
    nlohmann::json views(const std::string& name);

    // The screen as PNG: the picture of the application in front, or, while it
    // has none yet, the picture shown last. ApiError 503 before any.
    std::string screenPNG();
    // Moves on every time the screen shows something new.
    std::uint64_t screenVersion() const;
    // A copy of the picture shown, with the screen version it was taken at (the
    // copy may already be newer than that version, never older).
    ScreenPicture picture() const;
    // The level bar of each running host that reported one:
    // [{process, pid, reading, drawCount, frame: [x, y, width, height]}], in start order.
    nlohmann::json bars() const;

private:
    void hostFrameChanged(HostConnection& host) override;
    void hostAskedToOpen(HostConnection& host, const std::string& application) override;
    void hostWrote(HostConnection& host, const std::string& line) override;
    void hostBarChanged(HostConnection& host, const HostMessages::Bar& bar) override;

    std::shared_ptr<HostConnection> host(const std::string& name) const;  // with the lock held
    std::vector<std::shared_ptr<HostConnection>> allHosts() const;
    // Shows the foreground's picture if it has one; with the lock held.
    void screenChanged();
    // Cancels a touch that is down, on the host that has it; with the lock held.
    void cancelTouch();

    const DeviceModel model_;
    DeviceClock& clock_;
    DeviceEvents& events_;
    OpenHandler open_;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<HostConnection>> hosts_;
    std::string foreground_ = "SpringBoard";
    std::shared_ptr<HostConnection> touchHost_;  // the host of the touch that is down
    std::uint64_t screenVersion_ = 0;
    // Whose picture the screen shows: the application in front once it drew,
    // until then the one before (its picture stays readable after it ended).
    std::shared_ptr<HostConnection> shown_;
    // The last picture made into PNG, whose it was and its sequence number.
    std::string png_;
    std::shared_ptr<HostConnection> pngSource_;
    std::uint32_t pngSequence_ = 0;
    std::map<std::string, HostMessages::Bar> bars_;  // by process, while it runs
};
