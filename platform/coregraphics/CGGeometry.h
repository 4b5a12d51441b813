#pragma once
// Geometry in points.
#include <type_traits>

// The platform's coordinate type: float where pointers are 32 bits wide (a
// 32-bit device), double where they are 64. Frames, colour components and
// gradient locations are computed in it, so the two kinds of device can show
// different results for the same input.
using CGFloat = std::conditional_t<sizeof(void*) == 4, float, double>;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

inline constexpr CGRect CGRectZero{};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return {{x, y}, {width, height}}; }

CGFloat CGRectGetMinX(CGRect rect);
CGFloat CGRectGetMinY(CGRect rect);
CGFloat CGRectGetMaxX(CGRect rect);
CGFloat CGRectGetMaxY(CGRect rect);
CGFloat CGRectGetWidth(CGRect rect);
CGFloat CGRectGetHeight(CGRect rect);
// A rectangle with a negative width or height is the same area, standardised.
CGRect CGRectStandardize(CGRect rect);
bool CGRectContainsPoint(CGRect rect, CGPoint point);
