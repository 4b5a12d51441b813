/*
 * Decides which host's picture the device shows, numbers each new picture and sends touches to the
 * application in front. A host's new frame, a change of the front, a wake or a turn leads to
 * screenChanged(), which through show() raises screenVersion_ and adds to history_; update() looks
 * a watcher's version up there to send only the changed rectangles. mutex_ guards this state, but
 * messages to hosts and pixel copies happen after it is released. While turning_ or asleep_ is set
 * no host's frame is shown, and turn() and wake() catch up afterwards.
 */
#include "ScreenServer.h"

#include <algorithm>
#include <cmath>

#include "LiveFailure.h"

namespace {

// The rectangles merged where they overlap, so that no pixel goes out twice;
// a long list becomes its bounding box.
std::vector<FrameRect> merged(const std::vector<FrameRect>& rects) {
    constexpr std::size_t longest = 16;
    std::vector<FrameRect> result;
    for (FrameRect rect : rects) {
        if (rect.isEmpty()) continue;
        // Growing a rectangle may make it meet one it missed before.
        for (auto other = result.begin(); other != result.end();) {
            // Say the result holds one rectangle at x 20 to 30, y 0 to 10 and one at x 0 to 30, y
            // 20 to 30. A new one at x 0 to 10, y 5 to 25 misses the first and meets the second,
            // grows to x 0 to 30, y 5 to 30, and now meets the first. Hence the search starts over
            // after each merge.
            if (rect.intersects(*other)) {
                rect = rect.boundingBox(*other);
                result.erase(other);
                other = result.begin();
            } else {
                ++other;
            }
        }
        result.push_back(rect);
    }
    // Sixteen separate rectangles still go out one by one; with a seventeenth a single box
    // replaces them all.
    if (result.size() > longest) {
        FrameRect box;
        for (const FrameRect& rect : result) box = box.boundingBox(rect);
        result = {box};
    }
    return result;
}

// The dark screen of a sleeping device.
std::shared_ptr<cairo_surface_t> blackPicture(int pixelWidth, int pixelHeight) {
    std::shared_ptr<cairo_surface_t> black(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight),
                                           cairo_surface_destroy);
    cairo_t* cairo = cairo_create(black.get());
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    return black;
}

}  // namespace

// upright_ keeps the unturned size for good; model_ is the screen as held, which turn() replaces.
ScreenServer::ScreenServer(DeviceModel model, HostRegistry& hosts, DeviceEvents& events)
    : hosts_(hosts), events_(events), upright_(model), model_(std::move(model)) {}

std::string ScreenServer::foreground() const {
    std::lock_guard lock(mutex_);
    return foreground_;
}

void ScreenServer::bringToFront(const std::string& name) {
    std::shared_ptr<HostConnection> touched;
    {
        std::lock_guard lock(mutex_);
        if (!hosts_.find(name))
            throw LiveFailure(LiveFailure::Kind::noSuchProcess, "no process named \"" + name + "\" runs");
        // Bringing the front application to the front again leaves a touch that is down alone.
        if (foreground_ == name) return;
        touched = std::exchange(touchHost_, nullptr);
        // Set before screenChanged(), which looks up the host by this name. If that host has not
        // drawn yet, the old picture stays until its first frame arrives.
        foreground_ = name;
        events_.post(ForegroundEvent{foreground_});
        screenChanged();
    }
    cancelTouch(touched);
}

std::shared_ptr<HostConnection> ScreenServer::disconnect(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<HostConnection> gone = hosts_.remove(name);
    if (!gone) return nullptr;
    // The host is gone, so the touch is dropped without a cancel message. Later moves then fail
    // with noTouchDown.
    if (touchHost_ == gone) touchHost_.reset();
    // The home screen takes over from any other application that ends. When the home screen itself
    // ends it stays the front, and its next process is shown once it has drawn.
    if (foreground_ == name && name != Device::homeScreen) {
        foreground_ = Device::homeScreen;
        events_.post(ForegroundEvent{foreground_});
        screenChanged();
    }
    return gone;
}

void ScreenServer::cancelTouch(const std::shared_ptr<HostConnection>& host) {
    // Callers first take the host out of touchHost_ under the lock and call this after releasing
    // it; null means no touch was down.
    if (host) host->notify(HostMessages::Touch{0, TouchPhase::cancelled, 0, 0});
}

void ScreenServer::screenChanged() {
    // The caller holds mutex_. A change that is skipped here is not lost: wake() and turn() call
    // again once their flag is cleared.
    if (turning_ || asleep_) return;
    auto front = hosts_.find(foreground_);
    if (!front) return;
    const std::uint32_t frame = front->frameSequence();
    // A frame sequence of 0 means the host has drawn nothing yet.
    if (frame == 0) return;
    // Back to the picture shown last (an application that never drew came
    // and went): nothing new to show.
    if (!history_.empty() && history_.back().host == front->serial() && history_.back().frame == frame) return;
    show(front);
}

void ScreenServer::show(const std::shared_ptr<HostConnection>& host) {
    shown_ = host;
    ++screenVersion_;
    history_.push_back({screenVersion_, host->serial(), host->frameSequence()});
    // A watcher whose version has dropped off the front gets the whole picture from update().
    if (history_.size() > historyLength) history_.pop_front();
    events_.post(ScreenEvent{screenVersion_, foreground_});
}

void ScreenServer::sleep() {
    std::shared_ptr<HostConnection> touched;
    {
        std::lock_guard lock(mutex_);
        if (asleep_) return;
        touched = std::exchange(touchHost_, nullptr);
        asleep_ = true;
        // No rectangle leads from a picture to the dark screen, nor from it to the next.
        history_.clear();
        // The dark screen gets a version of its own but no entry in history_, which stays empty
        // until the device wakes.
        ++screenVersion_;
        events_.post(ScreenEvent{screenVersion_, foreground_});
    }
    cancelTouch(touched);
}

void ScreenServer::wake() {
    std::lock_guard lock(mutex_);
    if (!asleep_) return;
    asleep_ = false;
    // With history_ empty this cannot mistake the current frame for one already shown, so a host
    // that has drawn gets a new version even if its frame did not change.
    screenChanged();
    // The application in front has not drawn yet: the picture shown before the sleep comes back.
    if (history_.empty() && shown_ && !turning_) show(shown_);
}

nlohmann::json ScreenServer::touch(TouchPhase phase, double x, double y) {
    std::shared_ptr<HostConnection> target, touched;
    std::string front;
    {
        std::lock_guard lock(mutex_);
        // The bounds are those of the screen as held, edges included: on a screen 320 points wide,
        // x = 320 still counts.
        if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0 || x > model_.width || y > model_.height)
            throw LiveFailure(LiveFailure::Kind::touchOutsideScreen,
                              "the touch lies outside the screen of " + std::to_string(int(model_.width)) + " x " +
                                  std::to_string(int(model_.height)) + " points");
        if (phase == TouchPhase::began) {
            // A new touch cancels the one that is down.
            touched = std::exchange(touchHost_, nullptr);
            // The touch stays with the host it began on. This is null when the front application
            // has not connected, which is reported below, after the old touch was cancelled.
            target = touchHost_ = hosts_.find(foreground_);
            front = foreground_;
        } else {
            target = touchHost_;
            if (!target)
                throw LiveFailure(LiveFailure::Kind::noTouchDown,
                                  "no touch is down: a touch sequence starts with \"began\"");
            // An ended or cancelled phase is still sent to its host, but leaves no touch down.
            if (phase != TouchPhase::moved) touchHost_.reset();
        }
    }
    cancelTouch(touched);
    if (!target) throw LiveFailure(LiveFailure::Kind::hostStarting, front + " is starting; touch again in a moment");
    // Asked without the lock, since the answer may take up to replyTimeout and the host's new
    // frames need mutex_ in frameChanged() meanwhile.
    return target->ask(HostMessages::Touch{0, phase, x, y}, HostRegistry::replyTimeout);
}

void ScreenServer::frameChanged(const HostConnection& changed) {
    std::lock_guard lock(mutex_);
    if (changed.name() == foreground_) screenChanged();
}

HeldScreen ScreenServer::turn(std::optional<Orientation> to) {
    // Keeps turns one after another, since mutex_ is released while the hosts redraw.
    std::lock_guard turning(turn_);
    DeviceModel screen;
    std::shared_ptr<HostConnection> touched;
    {
        std::lock_guard lock(mutex_);
        const Orientation next =
            to.value_or(orientation_ == Orientation::portrait ? Orientation::landscape : Orientation::portrait);
        if (next == orientation_) return held();
        orientation_ = next;
        // Starts from the upright size each time, so turns never add up: 320 x 480 becomes 480 x
        // 320, and turning back gives 320 x 480 again.
        screen = upright_;
        if (orientation_ == Orientation::landscape) std::swap(screen.width, screen.height);
        // Until the hosts have drawn at the new size their frames change
        // their layout, so the picture shown stays and no watcher gets pixels.
        turning_ = true;
        touched = std::exchange(touchHost_, nullptr);
    }
    cancelTouch(touched);
    std::string failures;
    for (const auto& reply : hosts_.rotate(screen))
        if (!reply.error.empty()) failures += (failures.empty() ? "" : "; ") + reply.error;
    HeldScreen now;
    {
        std::lock_guard lock(mutex_);
        // Only now do touches and pictures go by the new size, after the hosts were asked to draw
        // at it.
        model_ = screen;
        turning_ = false;
        // No rectangle of a picture before the turn leads to one after it.
        history_.clear();
        screenChanged();
        now = held();
    }
    events_.post(OrientationEvent{now});
    // The turn stands even when a host failed: the state is set and the event posted before this
    // is thrown.
    if (!failures.empty()) throw LiveFailure(LiveFailure::Kind::hostNotAnswering, "the screen turned, but " + failures);
    return now;
}

HeldScreen ScreenServer::held() const { return {orientation_, model_.width, model_.height}; }

DeviceModel ScreenServer::screen() const {
    std::lock_guard lock(mutex_);
    return model_;
}

HeldScreen ScreenServer::heldScreen() const {
    std::lock_guard lock(mutex_);
    return held();
}

std::uint64_t ScreenServer::screenVersion() const {
    std::lock_guard lock(mutex_);
    return screenVersion_;
}

ScreenPicture ScreenServer::picture() const {
    ScreenPicture picture;
    std::shared_ptr<HostConnection> source;
    std::optional<std::pair<int, int>> dark;  // the screen's size in pixels, while asleep
    {
        std::lock_guard lock(mutex_);
        picture.sequence = screenVersion_;
        if (asleep_) dark = {model_.pixelWidth(), model_.pixelHeight()};
        source = shown_;
        // The name is given for a dark screen too: it is the process whose picture was shown
        // before the sleep.
        if (source) picture.process = source->name();
    }
    if (dark) {
        picture.image = blackPicture(dark->first, dark->second);
        return picture;
    }
    if (source) picture.image.reset(source->copyFrame(nullptr), cairo_surface_destroy);
    return picture;
}

std::optional<std::vector<FrameRect>> ScreenServer::damageSince(std::uint64_t since) const {
    // The caller holds mutex_. No value means that the whole picture must be sent: the watcher has
    // none yet (0), or its version has left history_.
    auto from = std::find_if(history_.begin(), history_.end(), [since](const Shown& s) { return s.version == since; });
    if (since == 0 || from == history_.end()) return std::nullopt;
    // Another application's picture in between, or a host started again: the
    // whole screen changed.
    const Shown& now = history_.back();
    if (std::any_of(from, history_.end(), [&](const Shown& s) { return s.host != now.host; })) return std::nullopt;
    // If versions 5, 6 and 7 showed frames 10, 12 and 15 of one host, a watcher at version 5 gets
    // what changed between frames 10 and 15. The host may have no answer, and then the whole
    // picture goes out.
    auto rects = shown_->damage(from->frame, now.frame);
    if (!rects) return std::nullopt;
    for (FrameRect& rect : *rects) rect = rect.clippedTo(model_.pixelWidth(), model_.pixelHeight());
    return merged(*rects);
}

ScreenUpdate ScreenServer::update(std::uint64_t since) const {
    ScreenUpdate update;
    std::shared_ptr<HostConnection> source;
    std::optional<std::vector<FrameRect>> damage;
    bool dark = false;
    {
        std::lock_guard lock(mutex_);
        update.pixelWidth = model_.pixelWidth();
        update.pixelHeight = model_.pixelHeight();
        update.sequence = screenVersion_;
        // The update then carries the size and the sequence but no pixels.
        if (since == screenVersion_ || turning_) return update;
        dark = asleep_;
        if (!dark) {
            if (!shown_) return update;
            source = shown_;
            damage = damageSince(since);
        }
    }
    // The black surface is a temporary that lives until whole() has returned.
    if (dark) return ScreenUpdate::whole(update.sequence, blackPicture(update.pixelWidth, update.pixelHeight).get());
    // The shared frame may hold a newer picture than the version named here:
    // its rectangles come with the next version, which the watcher asks for
    // next, so the pixels sent now are never left standing wrong.
    if (damage) {
        // The pieces come in the order of the rectangles, so index i pairs them. If they cannot be
        // copied, the whole picture below is sent instead.
        if (auto pieces = source->copyFrame(*damage)) {
            for (std::size_t i = 0; i < damage->size(); ++i) {
                const FrameRect& rect = (*damage)[i];
                update.tiles.push_back({{rect.x, rect.y, rect.width, rect.height}, straightRgba(pieces->images[i].get())});
            }
            return update;
        }
    }
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> picture(source->copyFrame(nullptr),
                                                                                 cairo_surface_destroy);
    return ScreenUpdate::whole(update.sequence, picture.get());
}
