#pragma once
// What a test needs to know of the kind of device it runs as: a 32-bit device
// holds coordinates and colour components as float, a 64-bit one as double.

#include <algorithm>
#include <limits>

#include "coregraphics/CGGeometry.h"

inline constexpr bool floatCoordinates = sizeof(CGFloat) == sizeof(float);

// A tolerance for a value computed in the coordinate type: as given on a
// 64-bit device; on a 32-bit one at least a few steps of float at the value's
// magnitude.
constexpr double inCoordinateType(double tolerance, double magnitude = 1) {
    return floatCoordinates ? std::max(tolerance, 8 * std::numeric_limits<float>::epsilon() * magnitude) : tolerance;
}
