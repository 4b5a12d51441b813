#include "coregraphics/CGGradient.h"

#include <algorithm>
#include <array>
#include <cmath>

struct CGGradient {
    CGColorSpaceRef space;
    std::vector<CGColorRef> colors;
    std::vector<CGFloat> locations;
    long retainCount = 1;
};

CGGradientRef CGGradientCreateWithColors(CGColorSpaceRef space, const std::vector<CGColorRef>& colors,
                                         const CGFloat* locations) {
    if (colors.empty() || std::find(colors.begin(), colors.end(), nullptr) != colors.end()) return nullptr;
    auto gradient = new CGGradient{CGColorSpaceRetain(space), {}, {}};
    const std::size_t count = colors.size();
    for (std::size_t i = 0; i < count; ++i) {
        gradient->colors.push_back(CGColorRetain(colors[i]));
        const CGFloat evenly = count == 1 ? 0.0 : static_cast<CGFloat>(i) / static_cast<CGFloat>(count - 1);
        gradient->locations.push_back(locations ? locations[i] : evenly);
    }
    return gradient;
}

CGGradientRef CGGradientRetain(CGGradientRef gradient) {
    if (gradient) ++gradient->retainCount;
    return gradient;
}

void CGGradientRelease(CGGradientRef gradient) {
    if (!gradient || --gradient->retainCount > 0) return;
    for (CGColorRef color : gradient->colors) CGColorRelease(color);
    CGColorSpaceRelease(gradient->space);
    delete gradient;
}

cairo_pattern_t* CGGradientCreateCairoPattern(CGGradientRef gradient, CGPoint start, CGPoint end) {
    if (!gradient) return nullptr;
    // Check every stop before making the pattern, so a bad one leaves nothing half made.
    std::vector<std::array<double, 4>> rgba(gradient->colors.size());
    for (std::size_t i = 0; i < rgba.size(); ++i)
        if (!CGColorGetCairoRGBA(gradient->colors[i], rgba[i].data()) || !std::isfinite(gradient->locations[i]))
            return nullptr;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const auto& [r, g, b, a] = rgba[i];
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(gradient->locations[i], 0.0, 1.0), r, g, b, a);
    }
    return pattern;
}
