#include "coregraphics/CGColor.h"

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
