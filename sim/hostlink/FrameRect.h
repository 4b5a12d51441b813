#pragma once
#include <algorithm>

// A rectangle of a shared frame, in pixels from its top-left corner: what a
// host repainted, as the frame message lists it.
struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool operator==(const FrameRect&) const = default;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool intersects(const FrameRect& other) const {
        return !isEmpty() && !other.isEmpty() && x < other.x + other.width && other.x < x + width &&
               y < other.y + other.height && other.y < y + height;
    }
    // The smallest rectangle holding both; an empty one counts for nothing.
    FrameRect boundingBox(const FrameRect& other) const {
        if (isEmpty()) return other;
        if (other.isEmpty()) return *this;
        const int left = std::min(x, other.x), top = std::min(y, other.y);
        return {left, top, std::max(x + width, other.x + other.width) - left,
                std::max(y + height, other.y + other.height) - top};
    }
    // The part of it inside a frame of that size; empty when none is.
    FrameRect clippedTo(int frameWidth, int frameHeight) const {
        const int left = std::max(x, 0), top = std::max(y, 0);
        const int right = std::min(x + width, frameWidth), bottom = std::min(y + height, frameHeight);
        if (isEmpty() || right <= left || bottom <= top) return {};
        return {left, top, right - left, bottom - top};
    }
};
