#pragma once
// Room sim/record: the live device's screen recorded as a video. It uses the
// live room's public operations only (the screen's events, its pictures, its
// clock) and FFmpeg's libraries; the web side and the flows start and stop
// recordings through ScreenRecorder. Its failures are RecordingError.

#include <cairo.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "PlaybackTimeline.h"
#include "RecordingError.h"
#include "RecordingName.h"
#include "WebmWriter.h"

class LiveDevice;

// Records a live device's screen into a WebM video (WebmWriter), one
// recording at a time, each picture held as PlaybackTimeline says. A picture
// that equals the one before adds nothing.
//
// Paced as a person watches (the page), the recorder follows the device's
// "screen" events on a thread of its own and takes each new picture through
// the device's public operations. A picture that the screen replaces before
// the recorder takes it is not in the video, as with any screen recorder.
//
// Paced in steps (a flow), it takes a picture when the recording starts,
// after each step (step()) and when it stops, and no other: a step's passing
// pictures never race it, so the same steps on a manual clock give the same
// file, byte for byte.
class ScreenRecorder {
public:
    using Pace = PlaybackTimeline::Pace;

    explicit ScreenRecorder(LiveDevice& device);
    // A recording that runs is stopped, its file complete.
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Starts recording into FOLDER/NAME.webm (the folder made if missing, a
    // file of that name replaced), from the screen as it stands now. Gives the
    // file. RecordingError badName (not RecordingName::isPlain),
    // alreadyRecording, or cannotWrite.
    std::filesystem::path start(const std::string& name, const std::filesystem::path& folder,
                                Pace pace = Pace::watched);
    // A step of a stepped recording ended: takes the picture on the screen
    // now, if it is new, before returning. Nothing when no recording runs.
    void step();
    // Ends the recording: the last picture is held until now, and the file is
    // complete. Gives the file. RecordingError notRecording, or cannotWrite
    // when encoding failed on the way (the file is then left incomplete).
    std::filesystem::path stop();
    // The name of the recording that runs; nothing when none does.
    std::optional<std::string> current() const;

private:
    using Moment = PlaybackTimeline::Moment;
    // A "screen" event: the screen's sequence then, and when it came.
    struct Mark {
        std::uint64_t sequence = 0;
        Moment moment;
    };
    // What one recording holds while it runs.
    struct Recording {
        std::string name;
        std::filesystem::path file;
        Pace pace;
        std::unique_ptr<WebmWriter> writer;
        PlaybackTimeline timeline;
        std::shared_ptr<cairo_surface_t> last;  // the picture taken last
        std::optional<std::string> failure;     // why encoding stopped, when it did
    };

    void screenChanged(std::uint64_t sequence);
    // Follows the marks until the recording ends, taking a picture for each.
    void follow();
    // Takes the screen's picture into the recording, shown from its mark's
    // moment (now, when it has none); with recordingMutex_ held.
    void takePicture();
    Moment momentOf(std::uint64_t sequence);
    Moment now() const;

    LiveDevice& device_;
    // One start or stop at a time.
    std::mutex controlMutex_;
    // Held while a picture is taken and encoded, and while a recording starts or ends.
    mutable std::mutex recordingMutex_;
    std::unique_ptr<Recording> recording_;
    // The marks not taken yet, oldest first (the latest keptMarks), and
    // whether the follower is to end.
    static constexpr std::size_t keptMarks = 1024;
    std::mutex marksMutex_;
    std::condition_variable marked_;
    std::deque<Mark> marks_;
    bool ending_ = false;
    std::optional<std::uint64_t> listener_;
    std::thread follower_;
};
