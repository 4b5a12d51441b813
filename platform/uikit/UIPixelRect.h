#pragma once
#include <algorithm>
#include <cstdint>

// A rectangle of whole pixels in an image: its top-left corner, counted from
// the image's top-left pixel, and its size. Empty when either side is 0 or less.
struct UIPixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const UIPixelRect&) const = default;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    // In 64 bits: the pixels of a 32-bit build's largest image overflow a long.
    std::int64_t area() const { return isEmpty() ? 0 : std::int64_t(width) * height; }

    // Whether the two share a pixel; never for an empty one.
    bool intersects(const UIPixelRect& other) const {
        return !isEmpty() && !other.isEmpty() && x < other.right() && other.x < right() && y < other.bottom() &&
               other.y < bottom();
    }
    // The pixels both hold; the empty rectangle when they share none.
    UIPixelRect intersection(const UIPixelRect& other) const {
        if (!intersects(other)) return {};
        const int left = std::max(x, other.x), top = std::max(y, other.y);
        return {left, top, std::min(right(), other.right()) - left, std::min(bottom(), other.bottom()) - top};
    }
    // The smallest rectangle holding both; an empty one counts for nothing.
    UIPixelRect boundingBox(const UIPixelRect& other) const {
        if (isEmpty()) return other.isEmpty() ? UIPixelRect{} : other;
        if (other.isEmpty()) return *this;
        const int left = std::min(x, other.x), top = std::min(y, other.y);
        return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
    }
};
