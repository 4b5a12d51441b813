// The bar's two decisions, asked of settings made in memory: no file, no status
// bar, no drawing.

#include "BarSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "UIColor+Additions.h"
#include "support/BinaryPlist.h"
#include "support/PropertyLists.h"
#include "support/SettingsBodies.h"

namespace {

// One row of the frame table: the settings as plist dictionary entries, the status bar's bounds
// and the frame expected for them. The name becomes part of the test's name, so it is kept to
// letters, digits and underscores.
struct FrameCase {
    const char* name;
    std::string settings;
    CGRect statusBarBounds;
    CGRect frame;
};

class BarFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BarFrameTest, LiesOverTheFullWidthAtTheConfiguredHeightAndPosition) {
    // The PlistPtr owns the parsed tree while PlistNode is given a raw pointer, so it stays in
    // scope until the frame has been computed.
    PlistPtr settings = plistDictionary(GetParam().settings);
    EXPECT_EQ(BarSettings(PlistNode(settings.get())).frameIn(GetParam().statusBarBounds), GetParam().frame);
}

// For a status bar 20 high, position 2 gives y = 20 - 3 = 17 and position 1 gives (20 - 3) / 2 =
// 8.5, left unrounded. A bar of 30 at the bottom gives 20 - 30 = -10 and so starts above the
// status bar. Position 3 is expected to behave as the top.
INSTANTIATE_TEST_SUITE_P(
    Settings, BarFrameTest,
    ::testing::Values(
        FrameCase{"defaults", "", CGRectMake(0, 0, 320, 20), CGRectMake(0, 0, 320, 2)},
        FrameCase{"bottom", "<key>barHeight</key><real>3</real><key>vertPos</key><integer>2</integer>",
                  CGRectMake(0, 0, 320, 20), CGRectMake(0, 17, 320, 3)},
        FrameCase{"middle_is_not_rounded", "<key>barHeight</key><real>3</real><key>vertPos</key><integer>1</integer>",
                  CGRectMake(0, 0, 320, 20), CGRectMake(0, 8.5, 320, 3)},
        FrameCase{"thicker_than_the_status_bar_is_not_clamped",
                  "<key>barHeight</key><real>30</real><key>vertPos</key><integer>2</integer>",
                  CGRectMake(0, 0, 320, 20), CGRectMake(0, -10, 320, 30)},
        FrameCase{"height_in_single_precision", "<key>barHeight</key><real>2.9</real>", CGRectMake(0, 0, 480, 24),
                  CGRectMake(0, 0, 480, static_cast<CGFloat>(2.9f))},
        FrameCase{"other_positions_are_top", "<key>vertPos</key><integer>3</integer>", CGRectMake(0, 0, 320, 20),
                  CGRectMake(0, 0, 320, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame is computed in the platform's coordinate type: a 32-bit device
// holds a width or height that float cannot, and each result, in float. The
// height is read in single precision on both kinds.
TEST(BarSettingsTest, FramesOnEachKindOfDevice) {
    struct KindCase {
        const char* name;
        std::string settings;
        double statusBarWidth, statusBarHeight;
        // Written with enough digits to name one exact value, since the comparison below allows no
        // tolerance.
        double on64[4];  // x, y, width, height on a 64-bit device
        double on32[4];  // and on a 32-bit one
    };
    // Take the height 20.3 in the middle with a bar of 2. In double, (20.3 - 2) / 2 is 9.15. In
    // float, 20.3 is already 20.299999237060547, so the result is 9.149999618530273. The 3.3 row
    // differs at y alone: its height is the same float value on both kinds, but 20 minus it is
    // rounded again on a 32-bit device.
    const KindCase cases[] = {
        {"exact_in_float", "<key>barHeight</key><real>2.5</real><key>vertPos</key><integer>1</integer>", 375.5, 20.5,
         {0, 9, 375.5, 2.5}, {0, 9, 375.5, 2.5}},
        {"width_321.3", "", 321.3, 20, {0, 0, 321.3, 2}, {0, 0, 321.29998779296875, 2}},
        {"tenth_of_a_point_in_the_middle", "<key>barHeight</key><real>0.1</real><key>vertPos</key><integer>1</integer>",
         320, 20.5, {0, 10.199999999254942, 320, 0.10000000149011612},
         {0, 10.199999809265137, 320, 0.10000000149011612}},
        {"3.3_at_the_bottom", "<key>barHeight</key><real>3.3</real><key>vertPos</key><integer>2</integer>", 320, 20,
         {0, 16.700000047683716, 320, 3.299999952316284}, {0, 16.700000762939453, 320, 3.299999952316284}},
        {"height_20.3_middle", "<key>vertPos</key><integer>1</integer>", 320, 20.3, {0, 9.15, 320, 2},
         {0, 9.149999618530273, 320, 2}},
        {"height_20.3_bottom", "<key>barHeight</key><real>2.5</real><key>vertPos</key><integer>2</integer>", 320, 20.3,
         {0, 17.8, 320, 2.5}, {0, 17.799999237060547, 320, 2.5}},
    };
    const bool floatCoordinates = sizeof(CGFloat) == sizeof(float);
    for (const KindCase& c : cases) {
        PlistPtr settings = plistDictionary(c.settings);
        // On a 32-bit device CGRectMake already narrows the bounds to float, so frameIn starts
        // from 321.29998779296875 when the row says 321.3.
        const CGRect frame = BarSettings(PlistNode(settings.get()))
                                 .frameIn(CGRectMake(0, 0, c.statusBarWidth, c.statusBarHeight));
        // The coordinate type is fixed when the tests are built, so one build checks one of the
        // two columns.
        const double* expected = floatCoordinates ? c.on32 : c.on64;
        // Widening float to double loses nothing, so exact equality holds for both kinds of
        // device.
        EXPECT_EQ(static_cast<double>(frame.origin.x), expected[0]) << c.name;
        EXPECT_EQ(static_cast<double>(frame.origin.y), expected[1]) << c.name;
        EXPECT_EQ(static_cast<double>(frame.size.width), expected[2]) << c.name;
        EXPECT_EQ(static_cast<double>(frame.size.height), expected[3]) << c.name;
    }
}

// One row of the colour table. The level is a fraction, 1 being full, and may lie outside 0 to 1
// or be no number at all. For a single colour, first and second are the same.
struct PaintCase {
    const char* name;
    std::string settings;
    double level;
    std::string first, second;  // ARGB hex text of the pair
};

class BarPaintTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(BarPaintTest, ChoosesTheColourPairForTheLevel) {
    PlistPtr settings = plistDictionary(GetParam().settings);
    // Kept as a named object because the paint below is held by reference and may refer into it.
    const BarSettings readings{PlistNode(settings.get())};
    const BarPaint& paint = readings.paintFor(GetParam().level);
    // The text has alpha first, whatever the function's name suggests: opaque red is ffff0000 and
    // opaque blue ff0000ff. It is compared as text, so lower case matters too.
    EXPECT_EQ(add_RGBAHexString(paint.first()), GetParam().first);
    EXPECT_EQ(add_RGBAHexString(paint.second()), GetParam().second);
    // A gradient is expected for single colours as well, so drawing has one to use in either mode.
    EXPECT_NE(paint.gradient(), nullptr);
}

using SettingsBodies::gradient;
using SettingsBodies::staticColors;
const std::string red = "ffff0000", orange = "ffff8000", green = "ff00ff00", blue = "ff0000ff", white = "ffffffff";
// Ordered comparisons with it are false, so it is not found to be at or below 0.3 or 0.65, in line
// with the green expected for it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A static colour is looked for from the level's percentage upwards: 0.57 passes 57, 58 and 59 and
// finds key 60, while 0.81 finds nothing up to 100 and falls back to green. The fallback is red up
// to 0.3, orange up to 0.65 and green above. In double, 0.07 * 100 comes out just above 7, which
// is why key 7 is missed there. A key that is present but gives no colour ends the search, so at
// 0.57 the answer is orange and not the white of key 80.
INSTANTIATE_TEST_SUITE_P(
    Settings, BarPaintTest,
    ::testing::Values(
        // The full colour goes first, to the right edge; the empty colour to the left.
        PaintCase{"gradient", gradient, 0.5, green, red},
        PaintCase{"gradient_whatever_the_level", gradient, 1.05, green, red},
        PaintCase{"gradient_with_a_missing_colour_uses_the_built_in_colour",
                  "<key>useGradient</key><true/><key>fullColor</key><string>ff00ff00</string>", 0.2, red, red},
        PaintCase{"gradient_off_ignores_the_gradient_colours",
                  "<key>fullColor</key><string>ff00ff00</string><key>emptyColor</key><string>ffff0000</string>", 0.5,
                  orange, orange},
        PaintCase{"static_colour_at_or_above", staticColors, 0.57, blue, blue},
        PaintCase{"static_colour_next_one_up", staticColors, 0.61, white, white},
        PaintCase{"the_search_only_goes_up", staticColors, 0.4, "ff123456", "ff123456"},
        PaintCase{"no_static_colour_above", staticColors, 0.81, green, green},
        PaintCase{"seven_percent_starts_the_search_at_8", "<key>7</key><string>ff0000ff</string>", 0.07, red, red},
        PaintCase{"the_first_present_key_ends_the_search",
                  "<key>60</key><string>#0000ff</string><key>80</key><string>ffffffff</string>", 0.57, orange, orange},
        PaintCase{"a_key_that_is_no_text_ends_the_search",
                  "<key>60</key><integer>255</integer><key>80</key><string>ffffffff</string>", 0.57, orange, orange},
        PaintCase{"red_up_to_0_3", "", 0.3, red, red},
        PaintCase{"orange_up_to_0_65", "", 0.65, orange, orange},
        PaintCase{"green_above", "", 0.66, green, green},
        PaintCase{"above_full_skips_the_search", "<key>100</key><string>ff0000ff</string>", 1.05, green, green},
        PaintCase{"not_a_number_is_green", "", notANumber, green, green},
        PaintCase{"keys_outside_1_to_100_are_never_searched",
                  "<key>0</key><string>ff0000ff</string><key>-5</key><string>ff0000ff</string>"
                  "<key>101</key><string>ff0000ff</string><key>05</key><string>ff0000ff</string>",
                  0.05, red, red},
        // Nothing is painted at or below 0; the answer costs no longer search.
        PaintCase{"a_failed_reading_starts_the_search_at_1",
                  "<key>-100</key><string>ff0000ff</string><key>1</key><string>ffffffff</string>", -1.0, white, white},
        PaintCase{"a_hugely_negative_reading", "", -2147483648.0, red, red}),
    [](const auto& info) { return std::string(info.param.name); });

// A binary file can hold a key twice; the readings take its first entry, the
// one a lookup finds, for a percentage key as for any other.
TEST(BarSettingsTest, APercentageKeyHeldTwiceReadsAsItsFirstEntry) {
    // The dictionary names its members by object index: key 1, the text 60, stands twice, first
    // with value 2 (blue) and then with value 3 (white).
    PlistPtr settings = PropertyListFile::parse(
        binary_plist::file({binary_plist::dict({1, 1}, {2, 3}), binary_plist::ascii("60"),
                            binary_plist::ascii("ff0000ff"), binary_plist::ascii("ffffffff")}));
    // Tells a file the parser refused apart from a wrong choice between the two entries.
    ASSERT_NE(settings, nullptr);
    const BarSettings readings{PlistNode(settings.get())};
    EXPECT_EQ(add_RGBAHexString(readings.paintFor(0.57).first()), blue);
}

TEST(BarSettingsTest, NoSettingsReadAsAllAbsent) {
    const BarSettings readings;
    EXPECT_FALSE(readings.enabled());
    EXPECT_FALSE(readings.useGradient());
    EXPECT_EQ(readings.height(), 2.0);
    EXPECT_EQ(readings.position(), BarSettings::BarPosition::top);
    EXPECT_EQ(add_RGBAHexString(readings.paintFor(0.5).first()), orange);
}

}  // namespace
