// Colour texts through every reader and writer of the colour category, with
// the round trips that must hold: a text that reads as a colour gives its
// canonical text back, and that text reads as the same colour. Colours with
// any components (not numbers, infinite, negative, huge) go through every
// instance operation.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "UIColor+Additions.h"

namespace {

// Aborts instead of returning a failure, so the fuzzer stops on the input that broke the property.
void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// Any bit pattern, not numbers and infinities included.
double anyDouble(FuzzedDataProvider& input) {
    // Near the end of the input fewer than eight bytes may come back; the missing ones stay zero,
    // so an exhausted input gives 0.0.
    double value = 0;
    const auto bytes = input.ConsumeBytes<uint8_t>(sizeof value);
    if (!bytes.empty()) std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

// Writes no padding, so 0x0000ff gives "ff" and 0 gives "0", the same form the canonical text must
// have.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

bool sameComponents(const UIColor& a, const UIColor& b) {
    const std::size_t n = CGColorGetNumberOfComponents(a.CGColor());
    if (n != CGColorGetNumberOfComponents(b.CGColor())) return false;
    // Compares bits, not numbers: a NaN matches an identical NaN, while 0.0 and -0.0 differ. The
    // equal counts checked above keep memcmp within both arrays.
    return std::memcmp(CGColorGetComponents(a.CGColor()), CGColorGetComponents(b.CGColor()), n * sizeof(CGFloat)) == 0;
}

void readText(const std::string& text) {
    const auto argb = add_colorWithRGBAHexString(text);
    const auto rgb = add_colorWithRGBHexString(text);
    check(!argb == !rgb, "both text readers find the same number");
    // Both readers have agreed by now, so this one test also guards the later uses of rgb.
    if (!argb) return;

    const auto canonical = add_RGBAHexString(*argb);
    check(canonical && !canonical->empty() && canonical->size() <= 8, "a read colour has ARGB hex text");
    check(canonical->find_first_not_of("0123456789abcdef") == std::string::npos, "lower-case hex digits only");
    // Alpha is the top byte, so 0x00ff0000 is written "ff0000"; zero is the one value whose text
    // starts with 0.
    check(*canonical == "0" || (*canonical)[0] != '0', "no leading zeros");
    const auto again = add_colorWithRGBAHexString(canonical);
    check(again && sameComponents(*again, *argb), "the canonical text reads as the same colour");
    check(add_RGBAHexString(*again) == canonical, "the canonical text is a fixed point");

    uint32_t value = 0;
    check(add_getRGBAHexValue(*argb, &value) && hex(value) == *canonical, "the value and the text agree");
    // The mask drops alpha before the text is made: 0x80000a0b leaves 0xa0b, so "a0b" is expected.
    check(add_RGBHexString(*rgb) == hex(value & 0xffffff), "the RGB reader keeps red, green and blue");
    check(add_RGBHexString(*argb) == add_RGBHexString(*rgb), "the RGB text ignores alpha");
    check(add_RGBAHexValue(*rgb) >> 24 == 0xff, "the RGB reader makes opaque colours");
}

// Makes one colour by a route the input picks, then runs every operation on it. The routes from
// raw doubles have no expected value and need only get through; the two hex routes know the number
// they started from, so they also check that it comes back.
void writeColour(FuzzedDataProvider& input) {
    std::shared_ptr<UIColor> colour;
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        colour = UIColor::colorWithWhite(anyDouble(input), anyDouble(input));
        break;
    case 1:
        colour = UIColor::colorWithRed(anyDouble(input), anyDouble(input), anyDouble(input), anyDouble(input));
        break;
    case 2:
        colour = add_colorWithRed255(anyDouble(input), anyDouble(input), anyDouble(input), anyDouble(input));
        break;
    case 3: {
        const uint32_t value = input.ConsumeIntegral<uint32_t>();
        colour = add_colorWithRGBAHexValue(value);
        check(add_RGBAHexValue(*colour) == value, "an ARGB value comes back whole");
        break;
    }
    default: {
        const uint32_t value = input.ConsumeIntegral<uint32_t>();
        colour = add_colorWithRGBHexValue(value);
        check(add_RGBHexValue(*colour) == (value & 0xffffff), "an RGB value comes back without its top byte");
        break;
    }
    }
    (void)add_RGBHexString(*colour);
    (void)add_RGBAHexString(*colour);
    (void)add_grayColor(*colour);
    (void)add_colorWithSaturation(*colour, anyDouble(input));
    (void)add_colorWithBrightness(*colour, anyDouble(input));
    (void)add_lighterColorWithValue(*colour, anyDouble(input));
    (void)add_darkerColorWithValue(*colour, anyDouble(input));
    check(add_isDarkColor(*colour) == !add_isLightColor(*colour), "dark is not light");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The text takes at most 80 characters, and a backslash followed by another character ends it
    // sooner, which leaves bytes for the colour. With nothing left, the choice falls to case 0
    // with both components zero.
    readText(input.ConsumeRandomLengthString(80));
    writeColour(input);
    return 0;
}
