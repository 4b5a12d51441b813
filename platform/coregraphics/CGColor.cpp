/*
 * Makes reference-counted colours and reads them back for comparison and painting. Creation copies
 * the components, alpha last, and retains the space; the release that brings the count to zero
 * gives up both. Painting code gets red, green, blue and alpha through the Cairo bridge, which
 * leaves the stored values unlimited.
 */
#include "coregraphics/CGColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace {

// The most components a colour has: red, green, blue and alpha.
constexpr std::size_t maximumComponents = 4;

}  // namespace

struct CGColor {
    CGColorSpaceRef space;
    // Held in the colour itself: colours are made often, and one allocation
    // each is enough.
    std::array<CGFloat, maximumComponents> storage{};
    // Components in use, alpha included: 2 for grey, 4 for RGB; the rest of the storage stays 0.
    std::size_t count = 0;
    long retainCount = 1;

    std::span<const CGFloat> components() const { return {storage.data(), count}; }
};

CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components) {
    if (!space || !components) return nullptr;
    // The extra one is alpha, so `components` must hold 4 values for RGB.
    const std::size_t count = CGColorSpaceGetNumberOfComponents(space) + 1;
    if (count > maximumComponents) return nullptr;
    auto color = new CGColor{CGColorSpaceRetain(space)};
    std::copy(components, components + count, color->storage.begin());
    color->count = count;
    return color;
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

std::size_t CGColorGetNumberOfComponents(CGColorRef color) { return color ? color->count : 0; }
const CGFloat* CGColorGetComponents(CGColorRef color) { return color ? color->storage.data() : nullptr; }
CGFloat CGColorGetAlpha(CGColorRef color) { return color ? color->components().back() : 0; }
CGColorSpaceRef CGColorGetColorSpace(CGColorRef color) { return color ? color->space : nullptr; }

// Null equals only null. Alpha counts too, and a NaN component makes a colour unequal even to
// itself.
bool CGColorEqualToColor(CGColorRef a, CGColorRef b) {
    if (!a || !b) return a == b;
    return CGColorSpaceGetModel(a->space) == CGColorSpaceGetModel(b->space) &&
           std::ranges::equal(a->components(), b->components());
}

bool CGColorGetCairoRGBA(CGColorRef color, double rgba[4]) {
    if (!color) return false;
    const std::span<const CGFloat> c = color->components();
    double r, g, b, a;
    switch (c.size()) {
    case 2: r = g = b = c[0]; a = c[1]; break;
    case 4: r = c[0]; g = c[1]; b = c[2]; a = c[3]; break;
    default: return false;
    }
    // Checked before limiting, since clamp would turn infinity into 0 or 1 and let NaN through. On
    // failure `rgba` stays unwritten.
    for (double value : {r, g, b, a})
        if (!std::isfinite(value)) return false;
    rgba[0] = std::clamp(r, 0.0, 1.0);
    rgba[1] = std::clamp(g, 0.0, 1.0);
    rgba[2] = std::clamp(b, 0.0, 1.0);
    rgba[3] = std::clamp(a, 0.0, 1.0);
    return true;
}
