#pragma once
#include <cairo.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Device.h"
#include "DeviceEvents.h"
#include "DeviceModel.h"
#include "HostConnection.h"
#include "HostRegistry.h"
#include "Orientation.h"
#include "ScreenUpdate.h"
#include "TouchPhase.h"

// The live device's window server, in small: every host process draws its
// window into a shared frame and says which rectangles of it changed; the
// server shows the frame of the application in front, hands its watchers the
// rectangles changed since the picture they have, and sends the application
// the user's touches, which the host delivers through its own hit-testing. It
// keeps no application logic and never draws: the boundary is the frame and
// the messages. A host that crashes takes only its own window away.
//
// A touch waits for the host's reply, so that when it returns, the screen
// already shows what it led to. Nothing is sent to a host with the server's
// lock held. Failures throw LiveFailure.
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

    // Turns the screen to `to` (the other way when none is given): a touch
    // that is down is cancelled, every host's window and status bar take the
    // new size and are laid out and drawn anew (HostRegistry::rotate, so
    // processes started later start turned), watchers get the whole new
    // screen, and touches fall in the new bounds. Posts an "orientation"
    // event when it turned. LiveFailure hostNotAnswering when a host did not
    // turn with the screen (the screen turned all the same).
    HeldScreen turn(std::optional<Orientation> to);
    // The model's screen as it is held now, its width and height swapped
    // when it is turned.
    DeviceModel screen() const;
    HeldScreen heldScreen() const;

    // The device sleeps: until wake(), the screen is dark (a new picture, all
    // black), the hosts' frames do not reach it, and a touch that is down is
    // cancelled. A touch that comes meanwhile goes to its host, which handles
    // it once it woke.
    void sleep();
    // The device woke: the screen shows the application in front again, whole.
    void wake();

    // Moves on every time the screen shows something new: a frame of the
    // application in front, another application's picture, the dark screen
    // of a sleep and the picture after it.
    std::uint64_t screenVersion() const;
    // What changed on the screen since version `since`: the rectangles the
    // host in front repainted since then, copied out of its shared frame in
    // one consistent piece, as straight RGBA. The whole screen for 0, for a
    // version older than the history kept, when the application in front
    // changed since, or when the host kept writing through every attempt to
    // copy. No tiles when nothing changed or there is no picture yet. Never
    // waits for a host.
    ScreenUpdate update(std::uint64_t since) const;
    // How many screen versions the history keeps.
    static constexpr std::size_t historyLength = 64;
    // A copy of the picture of the application in front (or, while it has
    // none yet, of the picture shown last), with the screen version it was
    // taken at: the copy may already be newer than that version, never older.
    // No image before the first picture.
    ScreenPicture picture() const;

private:
    // What the screen showed at one version: whose picture, at which frame.
    struct Shown {
        std::uint64_t version;
        std::uint64_t host;  // the connection's serial
        std::uint32_t frame;
    };

    // The rectangles to bring a watcher from `since` to the newest version;
    // nothing when only the whole screen will do. With the lock held.
    std::optional<std::vector<FrameRect>> damageSince(std::uint64_t since) const;
    // Shows the foreground's picture if it has one; with the lock held.
    void screenChanged();
    // Shows that host's picture as a new screen version; with the lock held.
    void show(const std::shared_ptr<HostConnection>& host);
    // Cancels the touch that was down on `host` (none: no touch was down).
    // Never with the lock held: a host that does not read its messages may
    // hold a send up for its send timeout, and the screen's watchers must not
    // wait for it.
    static void cancelTouch(const std::shared_ptr<HostConnection>& host);
    // With the lock held.
    HeldScreen held() const;

    HostRegistry& hosts_;
    DeviceEvents& events_;

    const DeviceModel upright_;
    std::mutex turn_;  // one turn at a time
    mutable std::mutex mutex_;
    DeviceModel model_;  // the screen as it stands: turned, after a turn
    Orientation orientation_ = Orientation::portrait;
    bool turning_ = false;
    bool asleep_ = false;
    std::string foreground_ = Device::homeScreen;
    std::shared_ptr<HostConnection> touchHost_;  // the host of the touch that is down
    std::uint64_t screenVersion_ = 0;
    // Whose picture the screen shows: the application in front once it drew,
    // until then the one before (its picture stays readable after it ended).
    std::shared_ptr<HostConnection> shown_;
    std::deque<Shown> history_;  // the last versions, oldest first
};
