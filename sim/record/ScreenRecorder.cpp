/*
 * Takes the device's screen pictures into a WebmWriter at the times a PlaybackTimeline gives. In
 * the watched pace the listener queues a mark for a screen event and the follower thread wakes to
 * take the picture; in the stepped pace step() takes it on the caller's thread. Both go through
 * takePicture(), which matches the picture to its mark and drops it if nothing changed. Locks nest
 * in one order: controlMutex_, recordingMutex_, marksMutex_.
 */
#include "ScreenRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "LiveDevice.h"

namespace fs = std::filesystem;

namespace {

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    const int height = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    // Equal sizes and strides keep memcmp inside both buffers.
    if (cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) ||
        height != cairo_image_surface_get_height(b) || stride != cairo_image_surface_get_stride(b))
        return false;
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), std::size_t(stride) * height) ==
           0;
}

}  // namespace

ScreenRecorder::ScreenRecorder(LiveDevice& device) : device_(device) {}

ScreenRecorder::~ScreenRecorder() {
    try {
        if (current()) stop();
    } catch (const RecordingError&) {
        // The file stays as far as it was written; nobody is left to tell.
    }
}

fs::path ScreenRecorder::start(const std::string& name, const fs::path& folder, Pace pace) {
    std::lock_guard control(controlMutex_);
    if (current())
        throw RecordingError(RecordingError::Kind::alreadyRecording,
                             "a recording runs already (\"" + *current() + "\"): stop it first");
    if (!RecordingName::isPlain(name))
        throw RecordingError(RecordingError::Kind::badName,
                             "a recording's name is 1 to " + std::to_string(RecordingName::longest) +
                                 " letters, digits, '-', '_' and '.', not starting with '.'");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw RecordingError(RecordingError::Kind::cannotWrite,
                             "cannot make the folder " + folder.string() + ": " + error.message());
    const DeviceModel screen = device_.screen();
    const fs::path file = folder / (name + RecordingName::extension);
    // The writer opens its file here, so a failure throws before recording_ is set and no
    // recording is left running.
    auto recording = std::unique_ptr<Recording>(new Recording{
        name, file, pace, std::make_unique<WebmWriter>(file, screen.pixelWidth(), screen.pixelHeight()),
        PlaybackTimeline(pace), nullptr, std::nullopt});
    {
        std::lock_guard lock(recordingMutex_);
        recording_ = std::move(recording);
    }
    // Listening before the first picture is taken, so no picture falls between.
    if (pace == Pace::watched)
        listener_ = device_.events().addListener([this](const DeviceEvent& event) {
            if (const auto* screen = std::get_if<ScreenEvent>(&event.data)) screenChanged(screen->version);
        });
    {
        std::lock_guard lock(recordingMutex_);
        takePicture();
    }
    // Marks that came since the listener was added wait in the queue; follow() checks it before
    // sleeping, so none needs a new notification.
    if (pace == Pace::watched) follower_ = std::thread([this] { follow(); });
    return file;
}

void ScreenRecorder::step() {
    std::lock_guard lock(recordingMutex_);
    takePicture();
}

fs::path ScreenRecorder::stop() {
    std::lock_guard control(controlMutex_);
    if (!current()) throw RecordingError(RecordingError::Kind::notRecording, "no recording runs");
    if (listener_) device_.events().removeListener(*std::exchange(listener_, std::nullopt));
    if (follower_.joinable()) {
        {
            // Set under the lock, so the follower cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard lock(marksMutex_);
            ending_ = true;
        }
        marked_.notify_all();
        // Joined without recordingMutex_, which the follower may need to finish its picture.
        follower_.join();
    }
    std::unique_ptr<Recording> ended;
    {
        std::lock_guard lock(recordingMutex_);
        // The follower quits even with marks waiting, so the screen's final state is taken here.
        takePicture();
        ended = std::move(recording_);
    }
    {
        std::lock_guard lock(marksMutex_);
        // A leftover ending_ would make the next recording's follower quit at once.
        marks_.clear();
        ending_ = false;
    }
    if (!ended->failure) {
        try {
            // The recording is out of recording_ by now, so encoding its end needs no
            // recordingMutex_; controlMutex_ still keeps a new start waiting.
            ended->writer->finish(ended->timeline.end(now()));
        } catch (const RecordingError& e) {
            ended->failure = e.what();
        }
    }
    if (ended->failure) throw RecordingError(RecordingError::Kind::cannotWrite, *ended->failure);
    return ended->file;
}

std::optional<std::string> ScreenRecorder::current() const {
    std::lock_guard lock(recordingMutex_);
    if (!recording_) return std::nullopt;
    return recording_->name;
}

void ScreenRecorder::screenChanged(std::uint64_t sequence) {
    {
        std::lock_guard lock(marksMutex_);
        marks_.push_back({sequence, now()});
        if (marks_.size() > keptMarks) marks_.pop_front();
    }
    marked_.notify_one();
}

void ScreenRecorder::follow() {
    for (;;) {
        {
            std::unique_lock lock(marksMutex_);
            marked_.wait(lock, [this] { return ending_ || !marks_.empty(); });
            if (ending_) return;
        }
        // marksMutex_ is released by now: takePicture() locks it again through momentOf().
        std::lock_guard lock(recordingMutex_);
        takePicture();
    }
}

void ScreenRecorder::takePicture() {
    if (!recording_) return;
    const ScreenPicture picture = device_.screenPicture();
    // Comes before the early returns because it takes marks off the queue: after a failure, marks
    // left there would keep the follower looping without a wait.
    const Moment shownFrom = momentOf(picture.sequence);
    Recording& recording = *recording_;
    if (!picture.image || recording.failure) return;
    // An unchanged picture is not placed, so the one before simply lasts longer.
    if (recording.last && samePixels(recording.last.get(), picture.image.get())) return;
    try {
        recording.writer->add(picture.image.get(), recording.timeline.place(shownFrom));
    } catch (const RecordingError& e) {
        // Kept rather than thrown, as this may run on the follower thread; stop() reports it.
        recording.failure = e.what();
        return;
    }
    recording.last = picture.image;
}

ScreenRecorder::Moment ScreenRecorder::momentOf(std::uint64_t sequence) {
    std::lock_guard lock(marksMutex_);
    // Marks come in the order of their sequences: the picture's own is the
    // last one not after it.
    auto after = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& mark) { return mark.sequence > sequence; });
    // No mark is old enough, as in the stepped pace, which has no listener.
    if (after == marks_.begin()) return now();
    const Moment moment = std::prev(after)->moment;
    // With marks 5, 6 and 7, picture 6 gets mark 6's moment; 5 and 6 go, and 7 stays for the next
    // picture.
    marks_.erase(marks_.begin(), after);
    return moment;
}

ScreenRecorder::Moment ScreenRecorder::now() const {
    // A steady clock, so setting the system's time does not change how long a picture is held.
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return {device_.clock(), device_.clockRate(), real};
}
