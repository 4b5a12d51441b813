/*
 * Converts colours to and from packed integers and hex text, and derives gray, lighter, darker or
 * re-saturated variants. The text functions parse to an integer and hand it to the integer
 * functions; the way back packs the components first and formats them last. Code that reads raw
 * components branches on their count: two means gray and alpha, four means red, green, blue and
 * alpha, and any other count yields null, false, zero or no text.
 */
#include "UIColor+Additions.h"

#include <cmath>

#include "foundation/NSScanner.h"
#include "foundation/NSString.h"

namespace {

constexpr CGFloat redWeight = 0.2989;
constexpr CGFloat greenWeight = 0.587;
constexpr CGFloat blueWeight = 0.114;
constexpr float lightnessThreshold = 0.8f;

struct Components {
    std::size_t count;
    const CGFloat* c;
};

// The component pointer is borrowed from the colour's CGColor, so the result must not outlive the
// colour.
Components componentsOf(const UIColor& color) {
    return {CGColorGetNumberOfComponents(color.CGColor()), CGColorGetComponents(color.CGColor())};
}

// The component times 255 in single precision, rounded half away from zero; a
// negative result (or not a number) gives 0.
uint32_t byteOf(CGFloat component) {
    const float rounded = std::round(static_cast<float>(component * 255));
    // Written as a negated comparison so that not-a-number, which fails every comparison, also
    // ends here.
    if (!(rounded > 0)) return 0;
    // The float literal rounds to 2^32, so values too large for the cast below are caught here;
    // converting them would be undefined.
    if (rounded >= 4294967295.0f) return UINT32_MAX;
    return static_cast<uint32_t>(rounded);
}

// Picks out one byte and scales it to 0 to 1: for 0x336699 and shift 8 it takes 0x66, which gives
// 102 / 255 = 0.4.
CGFloat componentOf(uint32_t value, int shift) { return ((value >> shift) & 0xff) / 255.0; }

// The scanner lives on the stack over the caller's text: reading a colour text
// allocates nothing.
std::optional<uint32_t> scanHex(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    NSScanner scanner(*text);
    unsigned value = 0;
    if (!scanner.scanHexInt(&value)) return std::nullopt;
    return value;
}

std::optional<std::string> hexText(bool ok, uint32_t value) {
    if (!ok) return std::nullopt;
    // No zero padding: 0x0000ff becomes "ff", which still scans back to the same number.
    return NSString::stringWithFormat("%x", value);
}

std::shared_ptr<UIColor> deviceRGBColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    const CGFloat components[] = {red, green, blue, alpha};
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGColorRef color = CGColorCreate(space, components);
    auto result = UIColor::colorWithCGColor(color);
    // Balances the Create call once the UIColor has been made from the colour; the colour space is
    // released likewise.
    CGColorRelease(color);
    CGColorSpaceRelease(space);
    return result;
}

// Applies the function to the colour channels and passes alpha through unchanged. A gray colour
// comes back as RGB with its mapped white in all three channels.
template <class Channel>
std::shared_ptr<UIColor> mapChannels(const UIColor& color, Channel channel) {
    auto [n, c] = componentsOf(color);
    if (n == 2) return deviceRGBColor(channel(c[0]), channel(c[0]), channel(c[0]), c[1]);
    if (n != 4) return nullptr;
    return deviceRGBColor(channel(c[0]), channel(c[1]), channel(c[2]), c[3]);
}

}  // namespace

std::shared_ptr<UIColor> add_colorWithRGBHexValue(uint32_t value) {
    return UIColor::colorWithRed(componentOf(value, 16), componentOf(value, 8), componentOf(value, 0), 1.0);
}

// Alpha sits in the top byte, above red: 0x80ff0000 is red with alpha 128 / 255, about 0.5. A
// value of only six hex digits, such as ff0000, therefore has alpha 0.
std::shared_ptr<UIColor> add_colorWithRGBAHexValue(uint32_t value) {
    return UIColor::colorWithRed(componentOf(value, 16), componentOf(value, 8), componentOf(value, 0),
                                 componentOf(value, 24));
}

std::shared_ptr<UIColor> add_colorWithRGBHexString(const std::optional<std::string>& text) {
    auto value = scanHex(text);
    return value ? add_colorWithRGBHexValue(*value) : nullptr;
}

std::shared_ptr<UIColor> add_colorWithRGBAHexString(const std::optional<std::string>& text) {
    auto value = scanHex(text);
    return value ? add_colorWithRGBAHexValue(*value) : nullptr;
}

std::shared_ptr<UIColor> add_colorWithRed255(CGFloat red, CGFloat green, CGFloat blue) {
    // An alpha of 255 becomes 1.0 after the division in the overload below, hence opaque.
    return add_colorWithRed255(red, green, blue, 255.0);
}

std::shared_ptr<UIColor> add_colorWithRed255(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

// Writes to value only on success; on false the caller's variable keeps what it held.
bool add_getRGBHexValue(const UIColor& color, uint32_t* value) {
    auto [n, c] = componentsOf(color);
    uint32_t result;
    if (n == 2)
        result = byteOf(c[0]) * 0x010101u;
    else if (n == 4)
        result = (byteOf(c[0]) << 16) + (byteOf(c[1]) << 8) + byteOf(c[2]);
    else
        return false;
    *value = result;
    return true;
}

bool add_getRGBAHexValue(const UIColor& color, uint32_t* value) {
    auto [n, c] = componentsOf(color);
    uint32_t result;
    if (n == 2)
        result = byteOf(c[0]) * 0x010101u + (byteOf(c[1]) << 24);
    else if (n == 4)
        result = (byteOf(c[0]) << 16) + (byteOf(c[1]) << 8) + byteOf(c[2]) + (byteOf(c[3]) << 24);
    else
        return false;
    *value = result;
    return true;
}

// Returns 0 both for black and for a colour that cannot be converted; add_getRGBHexValue tells the
// two apart.
uint32_t add_RGBHexValue(const UIColor& color) {
    uint32_t value = 0;
    return add_getRGBHexValue(color, &value) ? value : 0;
}

uint32_t add_RGBAHexValue(const UIColor& color) {
    uint32_t value = 0;
    return add_getRGBAHexValue(color, &value) ? value : 0;
}

std::optional<std::string> add_RGBHexString(const UIColor& color) {
    uint32_t value = 0;
    const bool ok = add_getRGBHexValue(color, &value);
    return hexText(ok, value);
}

std::optional<std::string> add_RGBAHexString(const UIColor& color) {
    uint32_t value = 0;
    const bool ok = add_getRGBAHexValue(color, &value);
    return hexText(ok, value);
}

std::shared_ptr<UIColor> add_grayColor(const UIColor& color) {
    auto [n, c] = componentsOf(color);
    if (n == 2) return UIColor::colorWithWhite(c[0], c[1]);
    if (n != 4) return nullptr;
    // A weighted sum of the channels, with alpha kept: pure red gives a white level of 0.2989,
    // pure green 0.587.
    return UIColor::colorWithWhite(c[0] * redWeight + c[1] * greenWeight + c[2] * blueWeight, c[3]);
}

// Replaces the saturation outright rather than scaling it; hue, brightness and alpha are carried
// over.
std::shared_ptr<UIColor> add_colorWithSaturation(const UIColor& color, CGFloat saturation) {
    CGFloat hue = 0, oldSaturation = 0, brightness = 0, alpha = 0;
    color.getHue(&hue, &oldSaturation, &brightness, &alpha);
    return UIColor::colorWithHue(hue, saturation, brightness, alpha);
}

std::shared_ptr<UIColor> add_colorWithBrightness(const UIColor& color, CGFloat brightness) {
    CGFloat hue = 0, saturation = 0, oldBrightness = 0, alpha = 0;
    color.getHue(&hue, &saturation, &oldBrightness, &alpha);
    return UIColor::colorWithHue(hue, saturation, brightness, alpha);
}

std::shared_ptr<UIColor> add_lighterColorWithValue(const UIColor& color, CGFloat value) {
    // Moves each channel the given part of the way to 1: with value 0.5, 0.4 becomes 0.4 + 0.6 *
    // 0.5 = 0.7. A value of 0 changes nothing and 1 gives white.
    return mapChannels(color, [value](CGFloat x) { return x + (1 - x) * value; });
}

std::shared_ptr<UIColor> add_darkerColorWithValue(const UIColor& color, CGFloat value) {
    const CGFloat factor = 1 - value;
    // Scales each channel towards 0: with value 0.25, 0.8 becomes 0.75 * 0.8 = 0.6.
    return mapChannels(color, [factor](CGFloat x) { return factor * x; });
}

bool add_isLightColor(const UIColor& color) {
    auto [n, c] = componentsOf(color);
    CGFloat lightness;
    if (n == 2)
        lightness = c[0];
    else if (n == 4)
        lightness = c[0] * redWeight + c[1] * greenWeight + c[2] * blueWeight;
    else
        return false;
    // Strictly above the threshold: a gray of 0.8 is not light. Full yellow, at 0.2989 + 0.587 =
    // 0.8859, is. Alpha plays no part.
    return lightness > lightnessThreshold;
}

// The plain negation, so a colour with an unsupported component count is reported as dark.
bool add_isDarkColor(const UIColor& color) { return !add_isLightColor(color); }
