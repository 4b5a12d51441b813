/*
 * Turns device and real time into a place in the video: place() moves the running position on,
 * while end() only reads it.
 */
#include "PlaybackTimeline.h"

#include <algorithm>
#include <cmath>

double PlaybackTimeline::positionAt(const Moment& moment) const {
    if (!last_) return 0;
    const double moved = std::max(0.0, moment.deviceTime - last_->deviceTime);
    // The new moment's rate covers the whole gap: 120 device seconds at rate 60 add 2 s of video.
    if (moment.clockRate > 0) return position_ + moved / moment.clockRate;
    const double still = pace_ == Pace::watched ? std::max(0.0, moment.realTime - last_->realTime)
                         : moved > 0            ? 0
                                                : stillHold;
    return position_ + still + moved / manualPlaybackRate;
}

std::int64_t PlaybackTimeline::place(const Moment& moment) {
    position_ = positionAt(moment);
    last_ = moment;
    return std::llround(position_ * 1000);
}

std::int64_t PlaybackTimeline::end(const Moment& moment) const { return std::llround(positionAt(moment) * 1000); }
