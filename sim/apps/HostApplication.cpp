#include "HostApplication.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ViewTree.h"
#include "foundation/DeviceRoot.h"
#include "foundation/NSDate.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIStatusBar.h"
#include "uikit/UITouchDriver.h"

namespace {

FileDescriptor inherited(int fd) {
    if (fcntl(fd, F_GETFD) < 0)
        throw HostApplication::Error("descriptor " + std::to_string(fd) +
                                     " is not open: a host process is started by `quorvel-sim run`, not by hand");
    // Not passed on to anything this process might start (the shell of `respring`).
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return FileDescriptor(fd);
}

// The configuration, which the server writes before the process starts; the
// requests that came with it stay in `messages`.
HostMessages::Configure readConfiguration(MessageChannel& channel, std::vector<nlohmann::json>& messages) {
    while (messages.empty())
        if (!channel.receive(messages)) throw HostApplication::Error("the screen server closed the channel");
    auto message = HostMessages::decodeToHost(messages.front());
    auto* configuration = message ? std::get_if<HostMessages::Configure>(&*message) : nullptr;
    if (!configuration) throw HostApplication::Error("the screen server sent no configuration first");
    messages.erase(messages.begin());
    return *configuration;
}

// The level bar is the view that keeps a last reading; its frame in the
// window's coordinates, found on the way down.
const UIView* findBar(const UIView& view, CGPoint origin, CGRect* frame) {
    const CGRect own = view.frame();
    if (object_getIvar<double>(&view, "lastReading")) {
        *frame = {origin, own.size};
        return &view;
    }
    for (const auto& child : view.subviews()) {
        const CGPoint at{origin.x + child->frame().origin.x, origin.y + child->frame().origin.y};
        if (const UIView* bar = findBar(*child, at, frame)) return bar;
    }
    return nullptr;
}

void findStatusBars(UIView& view, std::vector<UIStatusBar*>& bars) {
    if (auto* bar = dynamic_cast<UIStatusBar*>(&view)) bars.push_back(bar);
    for (const auto& child : view.subviews()) findStatusBars(*child, bars);
}

std::vector<UIStatusBar*> statusBarsOf(UIView& window) {
    std::vector<UIStatusBar*> bars;
    findStatusBars(window, bars);
    return bars;
}

}  // namespace

int HostApplication::main(const char* program, const std::function<int(HostApplication&, const Device&)>& run) {
    // A host does not outlive the supervisor's thread that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        HostApplication application;
        return run(application, Device::open(DeviceRoot::get()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
}

HostApplication::HostApplication()
    : channel_(inherited(channelDescriptor)), frameFile_(inherited(frameDescriptor)) {
    configuration_ = readConfiguration(channel_, early_);
    const CGSize size = CGSizeMake(configuration_.width, configuration_.height);
    int width = 0, height = 0;
    if (!UIView::backingStorePixelSize(size, configuration_.scale, &width, &height))
        throw Error("the screen server configured a screen that cannot be drawn");
    frame_ = SharedFrame::map(frameFile_.get(), width, height, true);
    if (!frame_) throw Error("the shared frame does not fit the screen");
    // A manual clock stands exactly where the server's does, so a timer and a
    // change of the battery at the same device time fall in the same order here.
    if (configuration_.manualClock) {
        NSRunLoop::mainRunLoop().useVirtualClock(configuration_.clockOffset);
        clockOffset_ = configuration_.clockOffset;
    } else {
        followClock(configuration_.clockRate, configuration_.clockStart, configuration_.clockOffset);
    }
    // Set before any status bar is made: each then shows the device's time of day.
    NSDate::setEpoch(configuration_.dateEpoch, configuration_.utcOffset);
}

void HostApplication::followClock(double rate, std::int64_t start, double offset) {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    if (rate > 0) {
        loop.useRealClock(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(start)), rate);
        loop.advanceClock(offset);
    } else {
        // It stands at the server's reading; the timers due by then fire now,
        // as on a move. A clock that read a little further stays there.
        const double now = loop.now();
        loop.useVirtualClock(now);
        if (offset > now) loop.advanceClock(offset - now);
    }
    clockOffset_ = offset;
}

void HostApplication::setWindow(std::shared_ptr<UIView> window, std::function<void(CGSize)> resize) {
    window_ = std::move(window);
    resize_ = std::move(resize);
}

void HostApplication::openApplication(const std::string& application) {
    channel_.send(HostMessages::encode(HostMessages::Open{application}));
}

int HostApplication::run() {
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.addInputSource(channel_.fd(), [this] { receive(); });
    loop.addObserver([this] { endTurn(); });
    loop.addTimerObserver([this](const NSTimer& timer) { timerFired(timer); });
    // The window is laid out and drawn as the application finishes starting,
    // before any request that came with the configuration.
    publishFrame();
    reportBar();
    for (const auto& json : std::exchange(early_, {}))
        if (auto message = HostMessages::decodeToHost(json)) handle(*message);
    loop.run();
    return 0;
}

void HostApplication::receive() {
    std::vector<nlohmann::json> messages;
    const bool open = channel_.receive(messages);
    for (const auto& json : messages)
        if (auto message = HostMessages::decodeToHost(json)) handle(*message);
    // The server went away: so does the process.
    if (!open) NSRunLoop::mainRunLoop().stop();
}

void HostApplication::handle(const HostMessages::ToHost& message) {
    using namespace HostMessages;
    if (const auto* request = std::get_if<Touch>(&message)) {
        if (std::isfinite(request->x) && std::isfinite(request->y) && request->x >= 0 && request->y >= 0 &&
            request->x <= configuration_.width && request->y <= configuration_.height)
            replyAfterFrame(request->id, touch(*request));
        else
            replyAfterFrame(request->id, nullptr, "the touch lies outside the screen");
    } else if (const auto* request = std::get_if<Clock>(&message)) {
        if (request->offset > clockOffset_) {
            NSRunLoop::mainRunLoop().advanceClock(request->offset - clockOffset_);
            clockOffset_ = request->offset;
        }
        replyAfterFrame(request->id, NSRunLoop::mainRunLoop().now());
    } else if (const auto* request = std::get_if<Sleep>(&message)) {
        if (request->offset > clockOffset_) {
            NSRunLoop::mainRunLoop().sleepFor(request->offset - clockOffset_);
            clockOffset_ = request->offset;
        }
        replyAfterFrame(request->id, NSRunLoop::mainRunLoop().now());
    } else if (const auto* request = std::get_if<ClockRate>(&message)) {
        followClock(request->rate, request->start, request->offset);
        replyAfterFrame(request->id, NSRunLoop::mainRunLoop().now());
    } else if (const auto* request = std::get_if<Date>(&message)) {
        setDate(*request);
        replyAfterFrame(request->id);
    } else if (const auto* request = std::get_if<PowerSourcesChanged>(&message)) {
        refreshBatteryIcons();
        replyAfterFrame(request->id);
    } else if (const auto* request = std::get_if<Rotate>(&message)) {
        if (rotate(*request)) replyAfterFrame(request->id, {{"width", request->width}, {"height", request->height}});
        else replyAfterFrame(request->id, nullptr, "the screen cannot turn to that size");
    } else if (const auto* request = std::get_if<Views>(&message)) {
        replies_.push_back({{request->id, nullptr, {}}, true});
    } else if (const auto* request = std::get_if<PlayStep>(&message)) {
        if (stepPlayer_) replyAfterFrame(request->id, stepPlayer_(request->word, request->arguments));
        else replyAfterFrame(request->id, nullptr, "this application plays no Settings app steps");
    }
}

void HostApplication::replyAfterFrame(std::uint64_t id, nlohmann::json result, std::string error) {
    replies_.push_back({{id, std::move(result), std::move(error)}});
}

void HostApplication::endTurn() {
    publishFrame();
    for (const HostMessages::Sample& sample : std::exchange(samples_, {}))
        channel_.send(HostMessages::encode(sample));
    reportBar();
    // After what the turn left to its end (a settings row's value being
    // stored): an answered request has had its whole effect.
    if (!replies_.empty()) NSRunLoop::mainRunLoop().performAtEndOfTurn([this] { sendReplies(); });
}

void HostApplication::sendReplies() {
    for (PendingReply& pending : std::exchange(replies_, {})) {
        if (pending.viewTree) pending.reply.result = viewTree();
        channel_.send(HostMessages::encode(pending.reply));
    }
}

void HostApplication::publishFrame() {
    if (!window_) return;
    std::string error;
    const auto repainted = renderer_.render(*window_, configuration_.scale, &error);
    if (!repainted || repainted->empty()) return;
    std::vector<FrameRect> rects;
    for (const UIPixelRect& rect : *repainted) rects.push_back({rect.x, rect.y, rect.width, rect.height});
    rects = frame_->publish(renderer_.image(), rects);
    if (!rects.empty()) channel_.send(HostMessages::encode(HostMessages::Frame{frame_->sequence(), std::move(rects)}));
}

nlohmann::json HostApplication::touch(const HostMessages::Touch& touch) {
    if (!window_) return nullptr;
    const CGPoint point = CGPointMake(touch.x, touch.y);
    UIView* view = nullptr;
    switch (touch.phase) {
    case TouchPhase::began: view = UITouchDriver::touchDown(*window_, point); break;
    case TouchPhase::moved: UITouchDriver::touchMove(*window_, point); break;
    case TouchPhase::ended: UITouchDriver::touchUp(*window_, point); break;
    case TouchPhase::cancelled: UITouchDriver::touchCancel(*window_); break;
    }
    if (!view) return nullptr;
    return {{"view", class_getName(object_getClass(view))}};
}

bool HostApplication::rotate(const HostMessages::Rotate& rotate) {
    const CGSize size = CGSizeMake(rotate.width, rotate.height);
    int width = 0, height = 0;
    if (!UIView::backingStorePixelSize(size, configuration_.scale, &width, &height)) return false;
    auto frame = SharedFrame::map(frameFile_.get(), width, height, true);
    if (!frame) return false;
    frame_ = std::move(frame);
    configuration_.width = rotate.width;
    configuration_.height = rotate.height;
    if (!window_) return true;
    // The size changes; the layout pass runs as the frame is published at the
    // end of this turn, so every status bar's hook sees its new bounds.
    if (resize_) resize_(size);
    else window_->setFrame(CGRect{{0, 0}, size});
    return true;
}

nlohmann::json HostApplication::viewTree() const {
    if (!window_) return nullptr;
    window_->layoutIfNeeded();
    return ViewTree::json(*window_, {.screenFrames = true, .drawing = true});
}

void HostApplication::refreshBatteryIcons() {
    if (!window_) return;
    for (UIStatusBar* bar : statusBarsOf(*window_)) bar->powerSourcesChanged();
}

void HostApplication::setDate(const HostMessages::Date& date) {
    NSDate::setEpoch(date.dateEpoch, date.utcOffset);
    if (!window_) return;
    for (UIStatusBar* bar : statusBarsOf(*window_)) bar->significantTimeChange();
}

void HostApplication::timerFired(const NSTimer& timer) {
    // The level bar is the view that keeps a last reading.
    const double* reading = object_getIvar<double>(timer.target(), "lastReading");
    if (!reading) return;
    samples_.push_back({NSRunLoop::mainRunLoop().now(), std::isfinite(*reading) ? *reading : 0});
}

void HostApplication::reportBar() {
    if (!window_) return;
    HostMessages::Bar bar;
    CGRect frame{};
    if (const UIView* view = findBar(*window_, {0, 0}, &frame)) {
        const double reading = *object_getIvar<double>(view, "lastReading");
        bar = {true, std::isfinite(reading) ? reading : 0, view->drawCount(), frame.origin.x, frame.origin.y,
               frame.size.width, frame.size.height};
    }
    if (reportedBar_ == bar) return;
    reportedBar_ = bar;
    bar.time = NSRunLoop::mainRunLoop().now();
    channel_.send(HostMessages::encode(bar));
}
