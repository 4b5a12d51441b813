/*
 * Passes requests to the host processes and decides whose frame counts as the screen. connect()
 * adds a host, started() gives it its process id and disconnect() takes it out. One mutex guards
 * the host list, the foreground, the touch's host, the shown picture, the PNG cache and the bars;
 * requests that wait for a reply are sent after it is released, because the host callbacks lock it
 * too. A new frame comes in through hostFrameChanged(), and screenChanged() turns it into a higher
 * version and a "screen" event.
 */
#include "ScreenServer.h"

#include <algorithm>
#include <cmath>

#include "ApiError.h"
#include "PngEncoder.h"


namespace {

nlohmann::json barJson(const std::string& process, pid_t pid, const HostMessages::Bar& bar) {
    // A hidden bar is reported as a null "bar", without reading or frame, so the page can tell it
    // from a process that has reported nothing.
    if (!bar.shown) return {{"process", process}, {"pid", pid}, {"bar", nullptr}};
    return {{"process", process}, {"pid", pid}, {"reading", bar.reading}, {"drawCount", bar.drawCount},
            {"frame", {bar.x, bar.y, bar.width, bar.height}}};
}

// A reply's error as the request's failure.
nlohmann::json resultOf(const HostMessages::Reply& reply, int status) {
    if (!reply.error.empty()) throw ApiError(status, reply.error);
    return reply.result;
}

}  // namespace

ScreenServer::ScreenServer(DeviceModel model, DeviceClock& clock, DeviceEvents& events)
    : model_(std::move(model)), clock_(clock), events_(events) {}

ScreenServer::~ScreenServer() {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    {
        std::lock_guard lock(mutex_);
        // The list is emptied under the lock but closed outside it: close() waits for a reading
        // thread, and the host callbacks need this mutex.
        hosts.swap(hosts_);
    }
    for (const auto& host : hosts) host->close();
}

void ScreenServer::setOpenHandler(OpenHandler handler) {
    std::lock_guard lock(mutex_);
    open_ = std::move(handler);
}

void ScreenServer::connect(const std::string& name, ProcessSupervisor::Launch& launch) {
    // Under the lock, so a clock move either reaches the new host's
    // configuration or is sent to it after.
    std::lock_guard lock(mutex_);
    HostMessages::Configure configuration{model_.width, model_.height, model_.scale, clock_.manual(),
                                          std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              clock_.start().time_since_epoch())
                                              .count(),
                                          clock_.offset()};
    HostConnection::Delegate& delegate = *this;
    hosts_.push_back(std::make_shared<HostConnection>(name, model_, configuration, delegate, launch));
}

void ScreenServer::started(const std::string& name, pid_t pid) {
    std::lock_guard lock(mutex_);
    if (auto started = host(name)) started->setPid(pid);
}

void ScreenServer::disconnect(const std::string& name) {
    std::shared_ptr<HostConnection> gone;
    {
        std::lock_guard lock(mutex_);
        gone = host(name);
        if (!gone) return;
        std::erase(hosts_, gone);
        bars_.erase(name);
        // No cancel is sent, since the process is gone; a later "moved" or "ended" finds no touch
        // and gets 409.
        if (touchHost_ == gone) touchHost_.reset();
        // An application that ends leaves the home screen in front.
        if (foreground_ == name && name != "SpringBoard") {
            foreground_ = "SpringBoard";
            events_.post("foreground", {{"process", foreground_}});
            screenChanged();
        }
    }
    // Outside the lock: it waits for its reading thread.
    gone->close();
}

std::shared_ptr<HostConnection> ScreenServer::host(const std::string& name) const {
    auto found = std::find_if(hosts_.begin(), hosts_.end(), [&](const auto& h) { return h->name() == name; });
    return found == hosts_.end() ? nullptr : *found;
}

// Gives a copy, so callers can wait on slow hosts without holding the lock, and the shared
// pointers keep a host that disconnects meanwhile alive.
std::vector<std::shared_ptr<HostConnection>> ScreenServer::allHosts() const {
    std::lock_guard lock(mutex_);
    return hosts_;
}

std::string ScreenServer::foreground() const {
    std::lock_guard lock(mutex_);
    return foreground_;
}

void ScreenServer::bringToFront(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!host(name)) throw ApiError(404, "no process named \"" + name + "\" runs");
    if (foreground_ == name) return;
    // The cancel goes out before the switch, so the window leaving the front is not left with a
    // finger down.
    cancelTouch();
    foreground_ = name;
    events_.post("foreground", {{"process", foreground_}});
    screenChanged();
}

void ScreenServer::cancelTouch() {
    if (!touchHost_) return;
    touchHost_->notify(HostMessages::Touch{0, TouchPhase::cancelled, 0, 0});
    touchHost_.reset();
}

void ScreenServer::screenChanged() {
    auto front = host(foreground_);
    // Sequence 0 means the host has not drawn yet. The previous picture and version then stay, and
    // the host's first frame brings control back here through hostFrameChanged().
    if (!front || front->frameSequence() == 0) return;
    shown_ = front;
    ++screenVersion_;
    events_.post("screen", {{"version", screenVersion_}, {"process", foreground_}});
}

nlohmann::json ScreenServer::touch(TouchPhase phase, double x, double y) {
    // Comparisons with NaN are false, so it needs the isfinite() test. The far edges count as
    // inside: on a screen 320 wide, x = 320 is accepted and 320.5 is not.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0 || x > model_.width || y > model_.height)
        throw ApiError(400, "the touch lies outside the screen of " + std::to_string(int(model_.width)) + " x " +
                                std::to_string(int(model_.height)) + " points");
    std::shared_ptr<HostConnection> target;
    {
        std::lock_guard lock(mutex_);
        if (phase == TouchPhase::began) {
            // A "began" while another touch is down cancels the first, so at most one touch is
            // open.
            cancelTouch();
            target = host(foreground_);
            if (!target) throw ApiError(503, foreground_ + " is starting; touch again in a moment");
            touchHost_ = target;
        } else {
            target = touchHost_;
            if (!target) throw ApiError(409, "no touch is down: a touch sequence starts with \"began\"");
            // "ended" and "cancelled" close the sequence before the request is sent, so it is over
            // even when the host fails to answer.
            if (phase != TouchPhase::moved) touchHost_.reset();
        }
    }
    return resultOf(target->request(HostMessages::Touch{0, phase, x, y}, replyTimeout), 503);
}

double ScreenServer::advanceClock(double seconds) {
    std::vector<std::shared_ptr<HostConnection>> hosts;
    double offset;
    {
        // Under the lock, so a host that connects now gets either the new offset
        // in its configuration or this message after it.
        std::lock_guard lock(mutex_);
        offset = clock_.advance(seconds);
        hosts = hosts_;
    }
    // Each host is asked on its own thread, so three silent hosts cost about one 60-second
    // timeout, not three in a row.
    std::vector<std::future<HostMessages::Reply>> replies;
    for (const auto& h : hosts)
        replies.push_back(std::async(std::launch::async, [h, offset] {
            return h->request(HostMessages::Clock{0, offset}, clockTimeout);
        }));
    std::string failures;
    // Every reply is collected before anything is thrown, so one failing host does not hide
    // another's error.
    for (auto& reply : replies)
        if (auto answer = reply.get(); !answer.error.empty()) failures += (failures.empty() ? "" : "; ") + answer.error;
    // Posted even when a host failed, because the device clock has already moved.
    events_.post("clock", {{"clock", clock_.now()}});
    if (!failures.empty()) throw ApiError(503, "the clock moved, but " + failures);
    return clock_.now();
}

void ScreenServer::powerSourcesChanged() {
    std::vector<std::future<HostMessages::Reply>> replies;
    for (const auto& h : allHosts())
        replies.push_back(std::async(std::launch::async, [h] {
            return h->request(HostMessages::PowerSourcesChanged{}, replyTimeout);
        }));
    // Errors in the replies are left unread: a host that fails can delay the caller but does not
    // make the change fail.
    for (auto& reply : replies) reply.wait();
}

nlohmann::json ScreenServer::views(const std::string& name) {
    std::shared_ptr<HostConnection> target;
    {
        std::lock_guard lock(mutex_);
        target = host(name);
    }
    if (!target) throw ApiError(404, "no process named \"" + name + "\" runs");
    return resultOf(target->request(HostMessages::Views{}, replyTimeout), 503);
}

std::string ScreenServer::screenPNG() {
    std::shared_ptr<HostConnection> source;
    {
        std::lock_guard lock(mutex_);
        source = shown_;
        if (!source) throw ApiError(503, "the screen has no picture yet");
        // Both the host and its frame number must match, as two hosts can have reached the same
        // number.
        if (source == pngSource_ && source->frameSequence() == pngSequence_) return png_;
    }
    std::uint32_t sequence = 0;
    // Copying and encoding run without the lock, so other calls are not held up. The number stored
    // with the PNG comes from this copy, because a newer frame may have arrived since the check
    // above.
    cairo_surface_t* image = source->copyFrame(&sequence);
    std::string png = PngEncoder::encode(image);
    cairo_surface_destroy(image);
    // An empty result throws before the cache is touched, so the last good PNG stays.
    if (png.empty()) throw ApiError(500, "cannot encode the screen as PNG");
    std::lock_guard lock(mutex_);
    pngSource_ = source;
    pngSequence_ = sequence;
    png_ = png;
    return png;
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
        // The version is read before the frame is copied. A frame arriving in between makes the
        // picture newer than its number, so a watcher may fetch it twice but does not miss it.
        picture.sequence = screenVersion_;
        source = shown_;
    }
    // Before any host has drawn, the image stays null and the sequence 0.
    if (source) picture.image.reset(source->copyFrame(nullptr), cairo_surface_destroy);
    return picture;
}

void ScreenServer::hostFrameChanged(HostConnection& changed) {
    std::lock_guard lock(mutex_);
    // Frames of a host in the background change nothing on the screen; bringToFront() shows the
    // latest one later.
    if (changed.name() == foreground_) screenChanged();
}

void ScreenServer::hostAskedToOpen(HostConnection& asking, const std::string& application) {
    OpenHandler open;
    {
        std::lock_guard lock(mutex_);
        // The handler is copied and called outside the lock, so it can call back into the server,
        // for example bringToFront(), without deadlock.
        open = open_;
    }
    if (open) open(application);
}

void ScreenServer::hostWrote(HostConnection& writer, const std::string& line) {
    events_.log(writer.name(), writer.pid(), line);
}

nlohmann::json ScreenServer::bars() const {
    std::lock_guard lock(mutex_);
    nlohmann::json bars = nlohmann::json::array();
    // Walking the hosts rather than the map gives start order; the map is sorted by name.
    for (const auto& host : hosts_)
        if (auto bar = bars_.find(host->name()); bar != bars_.end()) bars.push_back(barJson(host->name(), host->pid(), bar->second));
    return bars;
}

void ScreenServer::hostBarChanged(HostConnection& host, const HostMessages::Bar& bar) {
    {
        std::lock_guard lock(mutex_);
        bars_[host.name()] = bar;
    }
    events_.post("bar", barJson(host.name(), host.pid(), bar));
}
