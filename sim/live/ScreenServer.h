#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Device.h"
#include "DeviceEvents.h"
#include "DeviceModel.h"
#include "HostConnection.h"
#include "HostRegistry.h"
#include "ScreenUpdate.h"
#include "TouchPhase.h"

// The live device's window server, in small: every host process draws its
// window into a shared frame and says when it changed; the server shows the
// frame of the application in front, and sends it the user's touches, which
// the host delivers through its own hit-testing. It keeps no application
// logic and never draws: the boundary is the frame and the messages. A host
// that crashes takes only its own window away.
//
// A touch waits for the host's reply, so that when it returns, the screen
// already shows what it led to. Failures throw LiveFailure.
class ScreenServer {
public:
    ScreenServer(DeviceModel model, HostRegistry& hosts, DeviceEvents& events);

    // The application in front: the home screen at first.
    std::string foreground() const;
    // Puts that process's window in front. LiveFailure noSuchProcess when no
    // such process runs.
    void bringToFront(const std::string& name);
    // The host's process ended (or never started): its window goes, and an
    // application that ends leaves the home screen in front. Gives the
    // connection, taken out of the registry, for the caller to close; null when
    // there was none.
    std::shared_ptr<HostConnection> disconnect(const std::string& name);

    // A touch phase at a point in screen points, for the application in front
    // (a sequence stays with the window its "began" went to). Gives the host's
    // answer, e.g. {"view": "AppIconView"} for a touch that landed on a view.
    nlohmann::json touch(TouchPhase phase, double x, double y);
    // The host published a new picture.
    void frameChanged(const HostConnection& host);

    // Moves on every time the screen shows something new.
    std::uint64_t screenVersion() const;
    // A copy of the picture of the application in front (or, while it has
    // none yet, of the picture shown last), with the screen version it was
    // taken at: the copy may already be newer than that version, never older.
    // No image before the first picture.
    ScreenPicture picture() const;

private:
    // Shows the foreground's picture if it has one; with the lock held.
    void screenChanged();
    // Cancels a touch that is down, on the host that has it; with the lock held.
    void cancelTouch();

    const DeviceModel model_;
    HostRegistry& hosts_;
    DeviceEvents& events_;

    mutable std::mutex mutex_;
    std::string foreground_ = Device::homeScreen;
    std::shared_ptr<HostConnection> touchHost_;  // the host of the touch that is down
    std::uint64_t screenVersion_ = 0;
    // Whose picture the screen shows: the application in front once it drew,
    // until then the one before (its picture stays readable after it ended).
    std::shared_ptr<HostConnection> shown_;
};
