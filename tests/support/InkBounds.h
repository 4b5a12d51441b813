#pragma once
// Where the ink of a kind lies in a picture read back: how many pixels hold it,
// and the first and last columns that do.

#include <algorithm>

#include "support/PngImage.h"

struct InkBounds {
    int pixels = 0;
    int left = 1 << 30, right = -1;  // columns; right < left when there is no ink
};

// The pixels that `isInk` picks, in the columns from `fromX` up to `toX`
// (exclusive; the whole width when negative).
template <class IsInk>
InkBounds inkIn(const PngImage& image, IsInk isInk, int fromX = 0, int toX = -1) {
    InkBounds ink;
    if (toX < 0) toX = image.width();
    for (int x = fromX; x < toX; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (isInk(image.at(x, y))) {
                ++ink.pixels;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}
