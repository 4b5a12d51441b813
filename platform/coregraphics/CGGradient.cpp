#include "coregraphics/CGGradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

struct CGGradient {
    CGColorSpaceRef space;
    std::vector<CGColorRef> colors{};
    std::vector<CGFloat> locations{};
    // The colour every stop paints, when they all paint the same one.
    std::optional<std::array<double, 4>> solid{};
    // Whether two stops differ in colour by more than a byte's step.
    bool varies = false;
    // Whether Cairo paints that colour as a solid fill exactly as the gradient:
    // found out when first asked.
    enum class SolidFill { unchecked, alike, different } solidFill = SolidFill::unchecked;
    long retainCount = 1;
};

namespace {

// The one colour of a gradient whose stops all paint the same colour and span
// the whole axis, so that every point from 0 to 1 has exactly that colour; and
// whether two stops differ in colour by more than a byte's step. Each colour is
// read once.
void findSolidColourAndVariation(CGGradient& gradient) {
    const auto& locations = gradient.locations;
    bool spansTheAxis = std::all_of(locations.begin(), locations.end(), [](CGFloat l) { return std::isfinite(l); }) &&
                        *std::min_element(locations.begin(), locations.end()) <= 0 &&
                        *std::max_element(locations.begin(), locations.end()) >= 1;
    std::array<double, 4> first;
    if (!CGColorGetCairoRGBA(gradient.colors.front(), first.data())) return;
    bool allAlike = true;
    for (CGColorRef color : gradient.colors) {
        std::array<double, 4> rgba;
        if (!CGColorGetCairoRGBA(color, rgba.data())) return;
        allAlike = allAlike && rgba == first;
        for (int i = 0; i < 4; ++i)
            if (std::abs(rgba[i] - first[i]) > 1.0 / 255) gradient.varies = true;
    }
    if (allAlike && spansTheAxis) gradient.solid = first;
}

// The one pixel that a source paints over a transparent 1 x 1 image.
uint32_t paintedPixel(cairo_pattern_t* source) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(image);
    cairo_set_source(cr, source);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    uint32_t pixel = 0;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS)
        pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
    cairo_surface_destroy(image);
    return pixel;
}

// Cairo rounds a colour one way for a solid fill and another way for a
// gradient: grey 0.3 paints as 76 solid but 77 in a gradient, and so do many
// translucent colours. One pixel painted both ways tells whether this colour
// comes out the same; the gradient's axis reaches past the pixel on both sides,
// as it does where a solid fill stands in for it.
bool solidPaintsLikeGradient(const std::array<double, 4>& c) {
    cairo_pattern_t* solid = cairo_pattern_create_rgba(c[0], c[1], c[2], c[3]);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(2, 0.5, -1, 0.5);
    cairo_pattern_set_extend(gradient, CAIRO_EXTEND_NONE);
    cairo_pattern_add_color_stop_rgba(gradient, 0, c[0], c[1], c[2], c[3]);
    cairo_pattern_add_color_stop_rgba(gradient, 1, c[0], c[1], c[2], c[3]);
    const bool alike = paintedPixel(solid) == paintedPixel(gradient);
    cairo_pattern_destroy(solid);
    cairo_pattern_destroy(gradient);
    return alike;
}

}  // namespace

CGGradientRef CGGradientCreateWithColors(CGColorSpaceRef space, const std::vector<CGColorRef>& colors,
                                         const CGFloat* locations) {
    if (colors.empty() || std::find(colors.begin(), colors.end(), nullptr) != colors.end()) return nullptr;
    auto gradient = new CGGradient{CGColorSpaceRetain(space)};
    const std::size_t count = colors.size();
    gradient->colors.reserve(count);
    gradient->locations.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        gradient->colors.push_back(CGColorRetain(colors[i]));
        const CGFloat evenly = count == 1 ? 0.0 : static_cast<CGFloat>(i) / static_cast<CGFloat>(count - 1);
        gradient->locations.push_back(locations ? locations[i] : evenly);
    }
    findSolidColourAndVariation(*gradient);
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
    const std::size_t count = gradient->colors.size();
    double rgba[4];
    for (std::size_t i = 0; i < count; ++i)
        if (!CGColorGetCairoRGBA(gradient->colors[i], rgba) || !std::isfinite(gradient->locations[i])) return nullptr;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    for (std::size_t i = 0; i < count; ++i) {
        CGColorGetCairoRGBA(gradient->colors[i], rgba);
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp<CGFloat>(gradient->locations[i], 0, 1), rgba[0], rgba[1],
                                          rgba[2], rgba[3]);
    }
    return pattern;
}

bool CGGradientGetSolidCairoRGBA(CGGradientRef gradient, double rgba[4]) {
    if (!gradient || !gradient->solid) return false;
    using SolidFill = CGGradient::SolidFill;
    if (gradient->solidFill == SolidFill::unchecked)
        gradient->solidFill = solidPaintsLikeGradient(*gradient->solid) ? SolidFill::alike : SolidFill::different;
    if (gradient->solidFill == SolidFill::different) return false;
    std::copy(gradient->solid->begin(), gradient->solid->end(), rgba);
    return true;
}

bool CGGradientVariesInColor(CGGradientRef gradient) { return gradient && gradient->varies; }
