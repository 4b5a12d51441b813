#pragma once
// A colour: a colour space and its components, alpha last. A grey colour has 2
// components (white, alpha), an RGB colour 4 (red, green, blue, alpha).

#include <cstddef>

#include "coregraphics/CGColorSpace.h"
#include "coregraphics/CGGeometry.h"

struct CGColor;
using CGColorRef = CGColor*;

// Reads the colour space's component count plus one from `components`. The
// colour keeps its own reference to the space.
CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components);
CGColorRef CGColorRetain(CGColorRef color);
void CGColorRelease(CGColorRef color);
std::size_t CGColorGetNumberOfComponents(CGColorRef color);
const CGFloat* CGColorGetComponents(CGColorRef color);
CGFloat CGColorGetAlpha(CGColorRef color);
CGColorSpaceRef CGColorGetColorSpace(CGColorRef color);
bool CGColorEqualToColor(CGColorRef a, CGColorRef b);

// The stand-in's own bridge to Cairo: the colour as red, green, blue and alpha
// for painting, each limited to 0..1; a grey colour paints with red = green =
// blue. False for a null colour, a colour of another space, or a component
// that is not finite.
bool CGColorGetCairoRGBA(CGColorRef color, double rgba[4]);
