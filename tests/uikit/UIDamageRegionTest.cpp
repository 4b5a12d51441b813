/*
 * Tests how UIDamageRegion reduces added rectangles to a short list that still covers them. Table
 * cases fix the exact list for each merging rule; a random test then checks the guarantees that
 * hold for any input: few rectangles, none empty or overlapping, all inside the bounds, and no
 * added pixel lost. The result may cover more than was added, but never less.
 */
#include "uikit/UIDamageRegion.h"

#include <gtest/gtest.h>

#include <random>

#include "support/IncrementalRendering.h"

namespace {

constexpr UIPixelRect screen{0, 0, 640, 1136};

struct MergeCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<UIPixelRect> added;
    std::vector<UIPixelRect> expected;
};

class DamageMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(DamageMergeTest, KeepsAShortListOfRectanglesThatCoverWhatWasAdded) {
    UIDamageRegion damage(screen);
    for (const UIPixelRect& rect : GetParam().added) damage.add(rect);
    // Compares the order of the rectangles as well as their values.
    EXPECT_EQ(damage.rects(), GetParam().expected);
}

// Eighteen 10 x 10 squares 110 pixels apart: too far apart to merge, too many to keep.
std::vector<UIPixelRect> scatteredSquares() {
    std::vector<UIPixelRect> squares;
    // Six columns and three rows: the last square starts at (600, 240), so the bounding box is 610
    // by 250.
    for (int i = 0; i < 18; ++i) squares.push_back({(i % 6) * 120, (i / 6) * 120, 10, 10});
    return squares;
}

// Clipping keeps x 0 to 90 and y 1100 to 1136 of the second case. The bridge spans x 5 to 305 and
// touches both squares, so all three become one box from 0 to 310.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamageMergeTest,
    ::testing::Values(
        MergeCase{"empty_rectangles_add_nothing", {{10, 10, 0, 5}, {10, 10, 5, -1}}, {}},
        MergeCase{"clipped_to_the_bounds", {{-10, 1100, 100, 100}}, {{0, 1100, 90, 36}}},
        MergeCase{"outside_the_bounds_adds_nothing", {{640, 0, 10, 10}, {-20, -20, 20, 20}}, {}},
        MergeCase{"overlapping_ones_become_their_bounding_box", {{0, 0, 100, 10}, {50, 5, 100, 10}}, {{0, 0, 150, 15}}},
        MergeCase{"a_contained_one_is_absorbed", {{0, 0, 100, 100}, {10, 10, 5, 5}}, {{0, 0, 100, 100}}},
        MergeCase{"neighbours_edge_to_edge_merge", {{0, 0, 320, 88}, {0, 88, 320, 88}}, {{0, 0, 320, 176}}},
        // 10 x 40 pixels between two 40-pixel-high labels: 400 pixels wasted.
        MergeCase{"near_ones_merge", {{30, 0, 100, 40}, {140, 0, 60, 40}}, {{30, 0, 170, 40}}},
        // Two full-width rows 200 pixels apart: 128,000 pixels between them.
        MergeCase{"far_ones_stay_apart", {{0, 0, 640, 88}, {0, 288, 640, 88}}, {{0, 0, 640, 88}, {0, 288, 640, 88}}},
        MergeCase{"a_bridge_joins_what_it_reaches",
                  {{0, 0, 10, 10}, {300, 0, 10, 10}, {5, 0, 300, 10}},
                  {{0, 0, 310, 10}}},
        MergeCase{"too_many_become_their_bounding_box", scatteredSquares(), {{0, 0, 610, 250}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UIDamageRegion, RandomAdditionsStayCoveredInFewRectanglesThatNeverOverlap) {
    // A fixed random start: the same rectangles on every run.
    std::mt19937 random(15);
    constexpr UIPixelRect bounds{0, 0, 200, 150};
    for (int round = 0; round < 200; ++round) {
        UIDamageRegion damage(bounds);
        std::vector<std::vector<bool>> added(bounds.height, std::vector<bool>(bounds.width));
        const int count = std::uniform_int_distribution(1, 30)(random);
        for (int i = 0; i < count; ++i) {
            // The ranges reach past the bounds and below zero, so some rectangles are clipped,
            // outside or empty.
            std::uniform_int_distribution<int> position(-40, 220), side(-5, 60);
            const UIPixelRect rect{position(random), position(random), side(random), side(random)};
            damage.add(rect);
            // Marks each added pixel in a plain grid, a slow but simple record to compare the
            // region with.
            const UIPixelRect inside = rect.intersection(bounds);
            for (int y = inside.y; y < inside.bottom(); ++y)
                for (int x = inside.x; x < inside.right(); ++x) added[y][x] = true;
        }
        const auto& rects = damage.rects();
        ASSERT_LE(rects.size(), UIDamageRegion::maximumRects) << "round " << round;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            // Clipping changes nothing, so the rectangle lies within the bounds.
            EXPECT_EQ(rects[i].intersection(bounds), rects[i]) << "round " << round;
            EXPECT_FALSE(rects[i].isEmpty()) << "round " << round;
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << "round " << round << ": " << i << " and " << j;
        }
        for (int y = 0; y < bounds.height; ++y)
            for (int x = 0; x < bounds.width; ++x) {
                if (!added[y][x]) continue;
                bool covered = false;
                for (const UIPixelRect& rect : rects) covered = covered || rect.intersects({x, y, 1, 1});
                ASSERT_TRUE(covered) << "round " << round << ": pixel (" << x << ", " << y << ")";
            }
    }
}

}  // namespace
