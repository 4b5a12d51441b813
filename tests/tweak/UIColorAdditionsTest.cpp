/*
 * Checks the conversions between colours and hex numbers or text, the constructors on a 0 to 255
 * scale, and the helpers that derive one colour from another. A hex text stands for a 32-bit
 * number with alpha in the top byte, even in the functions named RGBA; the RGB forms ignore that
 * byte when reading and leave it out when writing. Components are CGFloat, which is a float or a
 * double depending on the device, so some tables carry an expected result for each.
 */
#include "UIColor+Additions.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/DeviceKind.h"

namespace {

struct Rgba {
    CGFloat r, g, b, a;
};

// The length follows the colour space: a grey gives white and alpha, an RGB colour four values.
// They are copied, so the result does not depend on the colour staying alive.
std::vector<CGFloat> components(const UIColor& color) {
    const CGFloat* c = CGColorGetComponents(color.CGColor());
    return std::vector<CGFloat>(c, c + CGColorGetNumberOfComponents(color.CGColor()));
}

// A fatal failure ends only this helper, and the calling test goes on. The size check keeps a
// two-component grey from being indexed past its end.
void expectRgba(const std::shared_ptr<UIColor>& color, Rgba expected) {
    ASSERT_NE(color, nullptr);
    const auto c = components(*color);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[0], expected.r, inCoordinateType(1e-12));
    EXPECT_NEAR(c[1], expected.g, inCoordinateType(1e-12));
    EXPECT_NEAR(c[2], expected.b, inCoordinateType(1e-12));
    EXPECT_NEAR(c[3], expected.a, inCoordinateType(1e-12));
}

// One text is read both ways: "ff0000" has a zero top byte, so it is transparent as ARGB but
// opaque red as RGB.
struct TextCase {
    const char* name;
    std::optional<std::string> text;
    std::optional<Rgba> argb;  // read as ARGB hex text; none: no colour
    std::optional<Rgba> rgb;   // read as RGB hex text
};

class HexTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(HexTextTest, ReadsTheLeadingNumberAsAColour) {
    auto argb = add_colorWithRGBAHexString(GetParam().text);
    auto rgb = add_colorWithRGBHexString(GetParam().text);
    if (GetParam().argb)
        expectRgba(argb, *GetParam().argb);
    else
        EXPECT_EQ(argb, nullptr);
    if (GetParam().rgb)
        expectRgba(rgb, *GetParam().rgb);
    else
        EXPECT_EQ(rgb, nullptr);
}

// Reading skips the leading space and stops at the first character that is no hex digit, here "z".
// "123456789" does not fit 32 bits and becomes ffffffff, opaque white. "#" leaves no number to
// read, so there is no colour at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexTextTest,
    ::testing::Values(TextCase{"opaque_blue", "ff0000ff", Rgba{0, 0, 1, 1}, Rgba{0, 0, 1, 1}},
                      TextCase{"prefixed_half_red", "0x80ff0000", Rgba{1, 0, 0, 128 / 255.0}, Rgba{1, 0, 0, 1}},
                      TextCase{"upper_case_green", "FF00FF00", Rgba{0, 1, 0, 1}, Rgba{0, 1, 0, 1}},
                      TextCase{"space_and_tail", " ff00ff00zz", Rgba{0, 1, 0, 1}, Rgba{0, 1, 0, 1}},
                      TextCase{"six_digits_are_transparent_argb", "ff0000", Rgba{1, 0, 0, 0}, Rgba{1, 0, 0, 1}},
                      TextCase{"zero", "0", Rgba{0, 0, 0, 0}, Rgba{0, 0, 0, 1}},
                      TextCase{"too_many_digits_saturate", "123456789", Rgba{1, 1, 1, 1}, Rgba{1, 1, 1, 1}},
                      TextCase{"hash", "#ff0000", std::nullopt, std::nullopt},
                      TextCase{"empty", "", std::nullopt, std::nullopt},
                      TextCase{"missing", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    std::shared_ptr<UIColor> color;
    std::string argb;
    std::string rgb;
};

TEST(UIColorAdditionsTest, WritesColoursAsHexText) {
    // Numbers are written without leading zeros, so opaque black is "ff000000" as ARGB but "0" as
    // RGB. An alpha of 0.4 gives 0.4 * 255 = 102, which is 66 in hex.
    const std::vector<WriteCase> cases = {
        {"grey_white", UIColor::colorWithWhite(1, 1), "ffffffff", "ffffff"},
        {"rgb_white", UIColor::colorWithRed(1, 1, 1, 1), "ffffffff", "ffffff"},
        {"transparent_black", UIColor::colorWithRed(0, 0, 0, 0), "0", "0"},
        {"orange", UIColor::colorWithRed(1, 0.5, 0, 1), "ffff8000", "ff8000"},
        {"half_transparent_red", UIColor::colorWithRed(1, 0, 0, 0.5), "80ff0000", "ff0000"},
        {"opaque_red", UIColor::redColor(), "ffff0000", "ff0000"},
        {"grey_keeps_alpha", UIColor::colorWithWhite(0.2, 0.4), "66333333", "333333"},
        {"negative_is_zero", UIColor::colorWithRed(-0.5, 0, 0, 1), "ff000000", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(add_RGBAHexString(*c.color), c.argb) << c.name;
        EXPECT_EQ(add_RGBHexString(*c.color), c.rgb) << c.name;
        uint32_t value = 0;
        // Fatal, because after a failed call the variable would not hold a value worth comparing
        // with.
        ASSERT_TRUE(add_getRGBAHexValue(*c.color, &value)) << c.name;
        EXPECT_EQ(add_RGBAHexValue(*c.color), value) << c.name;
        ASSERT_TRUE(add_getRGBHexValue(*c.color, &value)) << c.name;
        EXPECT_EQ(add_RGBHexValue(*c.color), value) << c.name;
    }
}

TEST(UIColorAdditionsTest, CanonicalTextsRoundTrip) {
    // Canonical means lower case, without prefix or leading zeros. "abc" has alpha 0, yet its
    // green 0a and blue bc must survive.
    for (const char* text : {"ffffffff", "0", "ff", "80ff0000", "1", "7f7f7f7f", "fedcba98", "ff123456", "abc"})
        EXPECT_EQ(add_RGBAHexString(*add_colorWithRGBAHexString(std::string(text))), text);
    EXPECT_EQ(add_RGBAHexString(*add_colorWithRGBAHexString(std::string("0xFF00FF00"))), "ff00ff00");
    // The multiplication copies one byte into all four places, 0x7f to 0x7f7f7f7f, so each byte
    // value is tried in each component. 255 gives 0xffffffff and does not overflow.
    for (uint32_t byte = 0; byte < 256; ++byte)
        EXPECT_EQ(add_RGBAHexValue(*add_colorWithRGBAHexValue(byte * 0x01010101u)), byte * 0x01010101u);
}

TEST(UIColorAdditionsTest, BytesRoundInSinglePrecisionHalfAwayFromZero) {
    EXPECT_EQ(add_RGBHexValue(*UIColor::colorWithWhite(0.5, 1)), 0x808080u);
    // 1.5 becomes 2, 2.49 becomes 2 and 254.5 becomes 255; rounding halves to even would give 254
    // for the last.
    EXPECT_EQ(add_RGBHexValue(*add_colorWithRed255(1.5, 2.49, 254.5)), 0x0202ffu);
}

// A component becomes a byte in single precision on both kinds of device, but
// reaches that step as a double on a 64-bit device and as a float on a 32-bit
// one. Just below a half step, the double times 255 rounds to the half in
// single precision, and so up; the float lands on either side of it. Colours
// from the wheel meet this through the hue, which a 32-bit device holds as a
// float too.
TEST(UIColorAdditionsTest, BytesNearAHalfStepDependOnTheKindOfDevice) {
    struct ByteCase {
        const char* name;
        std::shared_ptr<UIColor> color;
        const char* on64;  // ARGB hex text on a 64-bit device
        const char* on32;  // and on a 32-bit one
    };
    // 1e-9 below 8.5 / 255 is about 2.6e-7 below 8.5 after scaling, less than half a float step
    // there, so the double case rounds up to 9. 3e-8 below 136.5 / 255 is about 7.65e-6 after
    // scaling, just over half a step, so it falls to 136, hex 88.
    const ByteCase cases[] = {
        {"exactly_half", UIColor::colorWithRed(0.5, 0, 0, 1), "ff800000", "ff800000"},
        {"made_from_a_byte", UIColor::colorWithRed(137 / 255.0, 0, 0, 1), "ff890000", "ff890000"},
        {"a_billionth_below_8.5", UIColor::colorWithRed(8.5 / 255 - 1e-9, 0, 0, 1), "ff090000", "ff080000"},
        {"3e-8_below_136.5", UIColor::colorWithRed(136.5 / 255 - 3e-8, 0, 0, 1), "ff880000", "ff890000"},
        {"alpha_too", UIColor::colorWithRed(0, 0, 0, 64.5 / 255 - 1e-9), "41000000", "40000000"},
        {"hue_0.35", UIColor::colorWithHue(0.35, 1, 1, 1), "ff00ff1a", "ff00ff19"},
        {"hue_0.7_half_bright", UIColor::colorWithHue(0.7, 1, 0.5, 1), "ff1a0080", "ff190080"},
    };
    // Picks the column for the device this build targets; the other column is not checked in the
    // same run.
    const bool floatCoordinates = sizeof(CGFloat) == sizeof(float);
    for (const ByteCase& c : cases)
        EXPECT_EQ(add_RGBAHexString(*c.color), floatCoordinates ? c.on32 : c.on64) << c.name;
}

TEST(UIColorAdditionsTest, Constructors255) {
    expectRgba(add_colorWithRed255(255, 127.5, 0), {1, 0.5, 0, 1});
    // Alpha uses the same scale, 51 / 255 = 0.2, and 510 / 255 = 2 shows that components are not
    // clamped here.
    expectRgba(add_colorWithRed255(510, 0, 0, 51), {2, 0, 0, 0.2});
    // The top byte 0x12 is ignored and the colour is opaque.
    expectRgba(add_colorWithRGBHexValue(0x12ff8000), {1, 128 / 255.0, 0, 1});
}

TEST(UIColorAdditionsTest, LighterDarkerAndGrey) {
    // Lightening moves a component towards 1 by the given share: 0.2 + 0.8 * 0.5 = 0.6. Darkening
    // takes that share off: 0.5 - 0.5 * 0.5 = 0.25. Alpha stays as it was.
    expectRgba(add_lighterColorWithValue(*UIColor::colorWithWhite(0.2, 0.4), 0.5), {0.6, 0.6, 0.6, 0.4});
    expectRgba(add_darkerColorWithValue(*UIColor::colorWithRed(1, 0.5, 0, 1), 0.5), {0.5, 0.25, 0, 1});
    // Shares outside 0 to 1 are not limited: 0.5 + 0.5 * 2 = 1.5, and darkening by -1 doubles each
    // component.
    expectRgba(add_lighterColorWithValue(*UIColor::colorWithRed(0.5, 0, 1, 1), 2), {1.5, 2, 1, 1});
    expectRgba(add_darkerColorWithValue(*UIColor::colorWithRed(0.5, 0, 1, 1), -1), {1, 0, 2, 1});

    auto grey = add_grayColor(*UIColor::colorWithRed(1, 1, 0, 0.5));
    ASSERT_EQ(components(*grey).size(), 2u);
    // Summed in the coordinate type: in float on a 32-bit device.
    EXPECT_NEAR(components(*grey)[0], 0.2989 + 0.587, 2 * std::numeric_limits<CGFloat>::epsilon());
    EXPECT_DOUBLE_EQ(components(*grey)[1], 0.5);
    // A colour that is already grey keeps its white value exactly, without going through the
    // weights.
    EXPECT_EQ(components(*add_grayColor(*UIColor::colorWithWhite(0.3, 0.7))), (std::vector<CGFloat>{0.3, 0.7}));
}

TEST(UIColorAdditionsTest, SaturationAndBrightnessVariantsKeepHueAndAlpha) {
    // Pure red at half saturation keeps its red at 1 while green and blue rise to 0.5.
    expectRgba(add_colorWithSaturation(*UIColor::colorWithRed(1, 0, 0, 0.5), 0.5), {1, 0.5, 0.5, 0.5});
    expectRgba(add_colorWithBrightness(*UIColor::colorWithRed(0, 1, 0, 1), 0.5), {0, 0.5, 0, 1});
}

// The threshold is the float nearest 0.8. A 32-bit device holds a grey just
// above it as that same float, so the grey is not light there.
TEST(UIColorAdditionsTest, LightnessThresholdIsStrictInSinglePrecision) {
    struct LightCase {
        std::shared_ptr<UIColor> color;
        bool on64, on32;  // light on a 64-bit device, on a 32-bit one
    };
    // 0.800000011920929 is the threshold itself and is not light, since the comparison is strict.
    // 0.8000001 lies beyond it even as a float. By the grey weights tested above, yellow comes to
    // 0.8859 and green to 0.587.
    const LightCase cases[] = {
        {UIColor::whiteColor(), true, true},
        {UIColor::colorWithWhite(0.8, 1), false, false},
        {UIColor::colorWithWhite(0.800000011920929, 1), false, false},
        {UIColor::colorWithWhite(0.80000002, 1), true, false},
        {UIColor::colorWithWhite(0.8000001, 1), true, true},
        {UIColor::colorWithRed(1, 1, 0, 1), true, true},
        {UIColor::greenColor(), false, false},
        {UIColor::blackColor(), false, false},
    };
    const bool floatCoordinates = sizeof(CGFloat) == sizeof(float);
    for (const LightCase& c : cases) {
        const bool light = floatCoordinates ? c.on32 : c.on64;
        // The greys around the threshold all print as ffcccccc, so the message does not tell which
        // of them failed.
        EXPECT_EQ(add_isLightColor(*c.color), light) << *add_RGBAHexString(*c.color);
        EXPECT_EQ(add_isDarkColor(*c.color), !light);
    }
}

}  // namespace
