#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uikit/UIPixelRect.h"

// What changed in a picture, as a short list of rectangles of whole pixels
// inside the picture's bounds, no two of them sharing a pixel. A rectangle
// added is clipped to the bounds and merged with each one it overlaps or lies
// near, so that several small changes close together come out as one: two
// rectangles merge when they overlap or when their bounding box holds at most
// mergeAllowance pixels that neither covers. A list that grows beyond
// maximumRects becomes its bounding box.
class UIDamageRegion {
public:
    static constexpr std::size_t maximumRects = 16;
    static constexpr std::int64_t mergeAllowance = 1024;

    explicit UIDamageRegion(UIPixelRect bounds) : bounds_(bounds) {}

    UIPixelRect bounds() const { return bounds_; }
    void add(UIPixelRect rect);
    bool isEmpty() const { return rects_.empty(); }
    const std::vector<UIPixelRect>& rects() const { return rects_; }

private:
    UIPixelRect bounds_;
    std::vector<UIPixelRect> rects_;
};
