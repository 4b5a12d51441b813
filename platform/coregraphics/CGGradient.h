#pragma once
// A linear gradient: colours at locations along an axis from 0 to 1. Drawn with
// CGContextDrawLinearGradient.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "coregraphics/CGColor.h"
#include "coregraphics/CGColorSpace.h"
#include "coregraphics/CGGeometry.h"

struct CGGradient;
using CGGradientRef = CGGradient*;

// Whether a drawn gradient carries its end colours on past its end points.
using CGGradientDrawingOptions = std::uint32_t;
enum : CGGradientDrawingOptions {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2,
};

// `locations` holds one entry per colour, or is null for colours spaced evenly
// from 0 to 1. The gradient keeps its own references to the colours and the
// space. Null when there is no colour or a colour is null.
CGGradientRef CGGradientCreateWithColors(CGColorSpaceRef space, const std::vector<CGColorRef>& colors,
                                         const CGFloat* locations);
CGGradientRef CGGradientRetain(CGGradientRef gradient);
void CGGradientRelease(CGGradientRef gradient);

// The stand-in's own bridge to Cairo: a linear pattern from `start` to `end`
// with the gradient's stops, not extended. Null when a colour or a location
// cannot be painted (see CGColorGetCairoRGBA; locations must be finite). The
// caller destroys it.
cairo_pattern_t* CGGradientCreateCairoPattern(CGGradientRef gradient, CGPoint start, CGPoint end);
// The stand-in's own bridge to Cairo: the one colour that every stop paints
// (see CGColorGetCairoRGBA) when the stops also span the whole axis, so the
// gradient has that colour everywhere from 0 to 1, and when Cairo paints that
// colour as a solid fill to exactly the pixels of the gradient. False when the
// stops differ, one cannot be painted, they leave part of the axis to padding,
// or the solid fill would round the colour differently.
bool CGGradientGetSolidCairoRGBA(CGGradientRef gradient, double rgba[4]);
// The stand-in's own bridge to Cairo: whether two stops differ in colour by
// more than a byte's step. Cairo paints a gradient whose ends are carried on
// as a solid fill when its stops are of one colour (rounding some colours
// differently); one that varies it always paints as a gradient.
bool CGGradientVariesInColor(CGGradientRef gradient);
