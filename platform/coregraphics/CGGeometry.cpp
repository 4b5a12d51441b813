/*
 * Rectangle arithmetic in which a negative width or height covers the same area, so the edge
 * getters and the hit test give equal answers for either spelling.
 */
#include "coregraphics/CGGeometry.h"

CGRect CGRectStandardize(CGRect rect) {
    if (rect.size.width < 0) {
        // The origin moves before the sign flips: x 10 with width -4 becomes x 6 with width 4.
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

CGFloat CGRectGetMinX(CGRect rect) { return CGRectStandardize(rect).origin.x; }
CGFloat CGRectGetMinY(CGRect rect) { return CGRectStandardize(rect).origin.y; }
CGFloat CGRectGetMaxX(CGRect rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect); }
CGFloat CGRectGetMaxY(CGRect rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect); }
CGFloat CGRectGetWidth(CGRect rect) { return rect.size.width < 0 ? -rect.size.width : rect.size.width; }
CGFloat CGRectGetHeight(CGRect rect) { return rect.size.height < 0 ? -rect.size.height : rect.size.height; }

// Minimum edges are inside and maximum edges outside, so an empty rectangle contains no point.
bool CGRectContainsPoint(CGRect rect, CGPoint point) {
    return point.x >= CGRectGetMinX(rect) && point.x < CGRectGetMaxX(rect) && point.y >= CGRectGetMinY(rect) &&
           point.y < CGRectGetMaxY(rect);
}
