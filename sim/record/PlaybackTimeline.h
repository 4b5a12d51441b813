#pragma once
#include <cstdint>
#include <optional>

// Where each picture of a screen recording falls in its video: held for the
// device time it was shown, divided by a playback rate. The rate is the
// clock's own while it runs, so a recording plays as the device ran (a day at
// 3600x in 24 s); a manual clock has none, and plays its moves at
// manualPlaybackRate (a five-minute move is 83 ms of video, a day 24 s).
//
// While a manual clock stands still, device time gives a picture no time at
// all; what it gets instead depends on how the recording was paced:
//  - watched (a person at the page): the real time it was on the screen, as
//    they saw it;
//  - stepped (a flow, which takes one picture after each of its steps): a
//    fixed stillHold, so each step can be seen and the video is the same on
//    every run.
//
// Times in the video are whole milliseconds from the first picture. Only the
// sum of the holds is rounded, so rounding never adds up over a long
// recording; a picture that rounds to no time at all starts where the next one
// does (WebmWriter then keeps only the next).
class PlaybackTimeline {
public:
    enum class Pace { watched, stepped };
    static constexpr double manualPlaybackRate = 3600;
    static constexpr double stillHold = 0.25;  // seconds of video

    // A moment a picture was shown from: the device's clock then (its reading
    // in device seconds and its rate, 0 for manual) and the real time in seconds.
    struct Moment {
        double deviceTime = 0;
        double clockRate = 0;
        double realTime = 0;
    };

    explicit PlaybackTimeline(Pace pace) : pace_(pace) {}

    // The picture shown from `moment` on: where it starts in the video, in
    // milliseconds. The first picture starts at 0.
    std::int64_t place(const Moment& moment);
    // Where the last picture placed ends, were the recording to stop at
    // `moment`: the video's length in milliseconds.
    std::int64_t end(const Moment& moment) const;

private:
    // Seconds of video from the first picture to one shown from `moment` on.
    double positionAt(const Moment& moment) const;

    const Pace pace_;
    std::optional<Moment> last_;  // when the last picture placed was shown from
    double position_ = 0;         // where it starts, in seconds of video
};
