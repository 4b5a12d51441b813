#pragma once
// A drawing context: where drawing goes (a Cairo context underneath), with a
// stack of graphics states holding the clip, the transform and the fill colour.
// Contexts are reference-counted: Create gives a reference owned by the caller.
//
// Drawing never trusts its numbers: a rectangle or point that is not finite, a
// colour that cannot be painted, or a transform that would leave the context
// unusable skips the operation and leaves the context as it was.

#include <cairo.h>

#include "coregraphics/CGColor.h"
#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGGradient.h"

struct CGContext;
using CGContextRef = CGContext*;

// The stand-in's own bridge to Cairo: a context that draws through `cr` and
// keeps its own reference to it. Null for a null or failed Cairo context. The
// fill colour starts as opaque black. While the context is in use, draw on `cr`
// only as CGContextGetCairo hands it out: until then the context may keep part
// of its state (a rectangular clip, a save) to itself. Its release leaves `cr`
// in the outermost state.
CGContextRef CGCairoContextCreate(cairo_t* cr);
// The Cairo context underneath, owned by the context; for drawing that the
// context itself does not offer (paths, text). From then on the context keeps
// all of its state in Cairo, so a save, a clip and a restore through the
// context take effect on the Cairo context at once.
cairo_t* CGContextGetCairo(CGContextRef context);
CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);

// Pushes a copy of the graphics state; RestoreGState pops it. A restore without
// a matching save changes nothing.
void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);

// Narrows the clip to its intersection with the rectangle, standardised first
// (a negative width or height covers the same area).
void CGContextClipToRect(CGContextRef context, CGRect rect);
// The smallest rectangle holding the clip, in the current coordinates.
CGRect CGContextGetClipBoundingBox(CGContextRef context);

// Grey and RGB colours; components outside 0..1 are limited to it when painting.
void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color);
// Fills the rectangle, standardised, with the fill colour, within the clip.
void CGContextFillRect(CGContextRef context, CGRect rect);

// Fills the clip with the gradient along the axis from `start` to `end`: colour
// is constant across the axis. Without options nothing is painted before
// `start` or after `end`; the options carry the end colours on past them.
void CGContextDrawLinearGradient(CGContextRef context, CGGradientRef gradient, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options);
