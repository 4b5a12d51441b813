/*
 * Wraps a Core Graphics colour in an object and converts between its components and hue form. The
 * named colours and the hue factory go through colorWithRed or colorWithWhite, and these end in
 * colorWithCGColor, which takes the reference that the destructor gives back. Reading runs the
 * other way: getHue starts from the channels that getRed extracts.
 */
#include "uikit/UIColor.h"

#include <algorithm>
#include <cmath>

OBJC_IMPLEMENTATION(UIColor, NSObject)

namespace {

// Consumes the caller's reference. colorWithCGColor retains the colour for the new object, so
// without the release here each created colour would leak.
std::shared_ptr<UIColor> takeColor(CGColorRef color) {
    auto result = UIColor::colorWithCGColor(color);
    CGColorRelease(color);
    return result;
}

std::shared_ptr<UIColor> makeColor(CGColorSpaceRef space, const CGFloat* components) {
    auto result = takeColor(CGColorCreate(space, components));
    // The colour holds its own reference to the space, so the one from the Create call can go.
    CGColorSpaceRelease(space);
    return result;
}

}  // namespace

UIColor::~UIColor() { CGColorRelease(color_); }

std::shared_ptr<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    const CGFloat components[] = {red, green, blue, alpha};
    return makeColor(CGColorSpaceCreateDeviceRGB(), components);
}

std::shared_ptr<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    const CGFloat components[] = {white, alpha};
    return makeColor(CGColorSpaceCreateDeviceGray(), components);
}

std::shared_ptr<UIColor> UIColor::colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha) {
    // Converting a NaN or infinite sector to int below would be undefined.
    if (!std::isfinite(hue)) hue = 0;
    // Wraps the hue round the colour circle: 1.25 and -0.75 both become 0.25.
    hue = hue - std::floor(hue);
    saturation = std::clamp<CGFloat>(saturation, 0, 1);
    brightness = std::clamp<CGFloat>(brightness, 0, 1);
    // The circle has six sectors, and f is the position within one. Hue 0.25 at full saturation
    // and brightness gives sector 1.5, so i is 1, f is 0.5, p is 0 and q is 0.5, which makes red
    // 0.5, green 1, blue 0.
    const CGFloat sector = hue * 6.0;
    // A tiny negative hue can round to exactly 1 when wrapped, giving sector 6; the remainder
    // brings it back to 0.
    const int i = static_cast<int>(sector) % 6;
    const CGFloat f = sector - std::floor(sector);
    const CGFloat p = brightness * (1 - saturation);
    const CGFloat q = brightness * (1 - saturation * f);
    const CGFloat t = brightness * (1 - saturation * (1 - f));
    const CGFloat v = brightness;
    switch (i) {
    case 0: return colorWithRed(v, t, p, alpha);
    case 1: return colorWithRed(q, v, p, alpha);
    case 2: return colorWithRed(p, v, t, alpha);
    case 3: return colorWithRed(p, q, v, alpha);
    case 4: return colorWithRed(t, p, v, alpha);
    default: return colorWithRed(v, p, q, alpha);
    }
}

std::shared_ptr<UIColor> UIColor::colorWithCGColor(CGColorRef color) {
    if (!color) return nullptr;
    auto result = UIColor::alloc();
    result->color_ = CGColorRetain(color);
    return result;
}

std::shared_ptr<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }
std::shared_ptr<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
std::shared_ptr<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
std::shared_ptr<UIColor> UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
std::shared_ptr<UIColor> UIColor::orangeColor() { return colorWithRed(1, 0.5, 0, 1); }
std::shared_ptr<UIColor> UIColor::greenColor() { return colorWithRed(0, 1, 0, 1); }
std::shared_ptr<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }
std::shared_ptr<UIColor> UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
std::shared_ptr<UIColor> UIColor::systemBlueColor() { return colorWithRed(0, 122 / 255.0, 1, 1); }
std::shared_ptr<UIColor> UIColor::systemGreenColor() { return colorWithRed(52 / 255.0, 199 / 255.0, 89 / 255.0, 1); }
std::shared_ptr<UIColor> UIColor::groupTableViewBackgroundColor() {
    return colorWithRed(239 / 255.0, 239 / 255.0, 244 / 255.0, 1);
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    const CGFloat* c = CGColorGetComponents(color_);
    CGFloat r, g, b, a;
    // Two components are read as grey and alpha, four as red, green, blue and alpha. Other counts
    // give false and leave the outputs untouched.
    switch (CGColorGetNumberOfComponents(color_)) {
    case 2: r = g = b = c[0]; a = c[1]; break;
    case 4: r = c[0]; g = c[1]; b = c[2]; a = c[3]; break;
    default: return false;
    }
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = b;
    if (alpha) *alpha = a;
    return true;
}

bool UIColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const {
    CGFloat r, g, b, a;
    if (!getRed(&r, &g, &b, &a)) return false;
    const CGFloat max = std::max({r, g, b});
    const CGFloat min = std::min({r, g, b});
    const CGFloat delta = max - min;
    // Greys have no spread between channels, so their hue stays 0 and the division by delta is
    // avoided.
    CGFloat h = 0;
    if (delta > 0) {
        // The strongest channel picks the base, 0 for red, 2 for green or 4 for blue, and the
        // other two shift it by up to one sector. Red 0.5, green 1, blue 0 gives 2 - 0.5 = 1.5,
        // and a sixth of that is hue 0.25.
        if (max == r) h = (g - b) / delta;
        else if (max == g) h = 2 + (b - r) / delta;
        else h = 4 + (r - g) / delta;
        h /= 6;
        // Reds leaning to blue come out negative: red 1, green 0, blue 0.5 gives about -0.083,
        // which becomes 0.917.
        if (h < 0) h += 1;
    }
    if (hue) *hue = h;
    // Black has a maximum of 0, so its saturation is set to 0 without dividing.
    if (saturation) *saturation = max > 0 ? delta / max : 0;
    if (brightness) *brightness = max;
    if (alpha) *alpha = a;
    return true;
}
