// Where the pictures of a recording fall in its video: held for the device
// time they were shown over the clock's rate (manualPlaybackRate for a manual
// clock's moves); on a still manual clock, the real time a person watched
// them or a fixed hold for each step of a flow; rounded once.

#include <gtest/gtest.h>

#include <vector>

#include "PlaybackTimeline.h"

namespace {

using Pace = PlaybackTimeline::Pace;
using Moment = PlaybackTimeline::Moment;

struct Case {
    const char* what;
    Pace pace;
    std::vector<Moment> pictures;  // device time, clock rate, real time
    Moment end;
    std::vector<std::int64_t> starts;
    std::int64_t endMs;
};

class PlaybackTimelineTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlaybackTimelineTest, PlacesEachPictureAndTheEnd) {
    const Case& c = GetParam();
    PlaybackTimeline timeline(c.pace);
    std::vector<std::int64_t> starts;
    for (const Moment& shown : c.pictures) starts.push_back(timeline.place(shown));
    EXPECT_EQ(starts, c.starts) << c.what;
    EXPECT_EQ(timeline.end(c.end), c.endMs) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Holds, PlaybackTimelineTest,
    ::testing::Values(
        Case{"the first picture starts the video, wherever the clock stands",
             Pace::watched, {{5000, 1, 70}}, {5002, 1, 72}, {0}, 2000},
        Case{"a real-time clock plays as it ran",
             Pace::watched, {{0, 1, 0}, {0.5, 1, 0.5}, {3, 1, 3}}, {4, 1, 4}, {0, 500, 3000}, 4000},
        Case{"a day at 3600x: a picture a device minute, 24 s in all",
             Pace::watched, {{0, 3600, 0}, {60, 3600, 1}, {120, 3600, 2}}, {86400, 3600, 24}, {0, 17, 33}, 24000},
        Case{"each hold at the rate the clock ran at when it ended",
             Pace::watched, {{0, 1, 0}, {2, 1, 2}, {3602, 3600, 3}}, {3602, 3600, 3}, {0, 2000, 3000}, 3000},
        Case{"a watched manual clock: the real time each picture was seen, and its moves at an hour a second",
             Pace::watched, {{0, 0, 10}, {0, 0, 12}, {1800, 0, 12.25}}, {1800, 0, 13}, {0, 2000, 2750}, 3500},
        Case{"a stepped manual clock: a quarter second for each still step, whatever the real time",
             Pace::stepped, {{10, 0, 0}, {10, 0, 0.001}, {10, 0, 7}}, {10, 0, 9}, {0, 250, 500}, 750},
        Case{"a stepped manual clock's moves play at an hour a second",
             Pace::stepped, {{0, 0, 0}, {300, 0, 0}, {300, 0, 0}, {3900, 0, 0}}, {3900, 0, 0}, {0, 83, 333, 1333},
             1583},
        Case{"a picture too short for a millisecond starts where the next does",
             Pace::watched, {{0, 1, 0}, {0.0004, 1, 0}, {0.0008, 1, 0}}, {1, 1, 1}, {0, 0, 1}, 1000}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// A thousand pictures 1.4 ms of video apart: only the sum is rounded, so the
// video is 1.4 s long, not 1 s (each rounded down) nor 2 s (each up).
TEST(PlaybackTimeline, RoundingDoesNotAddUp) {
    PlaybackTimeline timeline(Pace::watched);
    std::int64_t last = 0;
    for (int i = 0; i <= 1000; ++i) last = timeline.place({i * 1.4 * 3.6, 3600, 0});
    EXPECT_EQ(last, 1400);
}

}  // namespace
