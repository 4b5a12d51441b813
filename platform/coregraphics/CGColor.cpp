#include "coregraphics/CGColor.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct CGColor {
    CGColorSpaceRef space;
    std::vector<CGFloat> components;
    long retainCount = 1;
};

CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components) {
    if (!space || !components) return nullptr;
    std::size_t count = CGColorSpaceGetNumberOfComponents(space) + 1;
    return new CGColor{CGColorSpaceRetain(space), std::vector<CGFloat>(components, components + count)};
}

CGColorRef CGColorRetain(CGColorRef color) {
    if (color) ++color->retainCount;
    return color;
}

void CGColorRelease(CGColorRef color) {
    if (color && --color->retainCount == 0) {
        CGColorSpaceRelease(color->space);
        delete color;
    }
}

std::size_t CGColorGetNumberOfComponents(CGColorRef color) { return color ? color->components.size() : 0; }
const CGFloat* CGColorGetComponents(CGColorRef color) { return color ? color->components.data() : nullptr; }
CGFloat CGColorGetAlpha(CGColorRef color) { return color ? color->components.back() : 0; }
CGColorSpaceRef CGColorGetColorSpace(CGColorRef color) { return color ? color->space : nullptr; }

bool CGColorEqualToColor(CGColorRef a, CGColorRef b) {
    if (!a || !b) return a == b;
    return CGColorSpaceGetModel(a->space) == CGColorSpaceGetModel(b->space) && a->components == b->components;
}

bool CGColorGetCairoRGBA(CGColorRef color, double rgba[4]) {
    if (!color) return false;
    const std::vector<CGFloat>& c = color->components;
    double r, g, b, a;
    switch (c.size()) {
    case 2: r = g = b = c[0]; a = c[1]; break;
    case 4: r = c[0]; g = c[1]; b = c[2]; a = c[3]; break;
    default: return false;
    }
    for (double value : {r, g, b, a})
        if (!std::isfinite(value)) return false;
    rgba[0] = std::clamp(r, 0.0, 1.0);
    rgba[1] = std::clamp(g, 0.0, 1.0);
    rgba[2] = std::clamp(b, 0.0, 1.0);
    rgba[3] = std::clamp(a, 0.0, 1.0);
    return true;
}
