#include "ScreenServer.h"

#include <cmath>

#include "LiveFailure.h"

ScreenServer::ScreenServer(DeviceModel model, HostRegistry& hosts, DeviceEvents& events)
    : model_(std::move(model)), hosts_(hosts), events_(events) {}

std::string ScreenServer::foreground() const {
    std::lock_guard lock(mutex_);
    return foreground_;
}

void ScreenServer::bringToFront(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!hosts_.find(name))
        throw LiveFailure(LiveFailure::Kind::noSuchProcess, "no process named \"" + name + "\" runs");
    if (foreground_ == name) return;
    cancelTouch();
    foreground_ = name;
    events_.post("foreground", {{"process", foreground_}});
    screenChanged();
}

std::shared_ptr<HostConnection> ScreenServer::disconnect(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<HostConnection> gone = hosts_.remove(name);
    if (!gone) return nullptr;
    if (touchHost_ == gone) touchHost_.reset();
    if (foreground_ == name && name != Device::homeScreen) {
        foreground_ = Device::homeScreen;
        events_.post("foreground", {{"process", foreground_}});
        screenChanged();
    }
    return gone;
}

void ScreenServer::cancelTouch() {
    if (!touchHost_) return;
    touchHost_->notify(HostMessages::Touch{0, TouchPhase::cancelled, 0, 0});
    touchHost_.reset();
}

void ScreenServer::screenChanged() {
    auto front = hosts_.find(foreground_);
    if (!front || front->frameSequence() == 0) return;
    shown_ = front;
    ++screenVersion_;
    events_.post("screen", {{"version", screenVersion_}, {"process", foreground_}});
}

nlohmann::json ScreenServer::touch(TouchPhase phase, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0 || x > model_.width || y > model_.height)
        throw LiveFailure(LiveFailure::Kind::touchOutsideScreen,
                          "the touch lies outside the screen of " + std::to_string(int(model_.width)) + " x " +
                              std::to_string(int(model_.height)) + " points");
    std::shared_ptr<HostConnection> target;
    {
        std::lock_guard lock(mutex_);
        if (phase == TouchPhase::began) {
            cancelTouch();
            target = hosts_.find(foreground_);
            if (!target)
                throw LiveFailure(LiveFailure::Kind::hostStarting,
                                  foreground_ + " is starting; touch again in a moment");
            touchHost_ = target;
        } else {
            target = touchHost_;
            if (!target)
                throw LiveFailure(LiveFailure::Kind::noTouchDown,
                                  "no touch is down: a touch sequence starts with \"began\"");
            if (phase != TouchPhase::moved) touchHost_.reset();
        }
    }
    return target->ask(HostMessages::Touch{0, phase, x, y}, HostRegistry::replyTimeout);
}

void ScreenServer::frameChanged(const HostConnection& changed) {
    std::lock_guard lock(mutex_);
    if (changed.name() == foreground_) screenChanged();
}

std::uint64_t ScreenServer::screenVersion() const {
    std::lock_guard lock(mutex_);
    return screenVersion_;
}

ScreenPicture ScreenServer::picture() const {
    ScreenPicture picture;
    std::shared_ptr<HostConnection> source;
    {
        std::lock_guard lock(mutex_);
        picture.sequence = screenVersion_;
        source = shown_;
    }
    if (source) picture.image.reset(source->copyFrame(nullptr), cairo_surface_destroy);
    return picture;
}
