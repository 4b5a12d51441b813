// How the tweak library reads each key of the settings file: the stored value,
// and the fixed reading of a missing key or of a value of another type.

#include "QuorvelSettingsFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/PropertyLists.h"

namespace {

namespace keys = QuorvelSettingsFile;
using keys::BarPosition;

// The body is the XML inside the file's dictionary; the other fields are what each key must read
// as, where an empty fullColor means that no colour was read.
struct Reading {
    const char* name;
    std::string body;
    bool enabled;
    float barHeight;
    BarPosition position;
    std::optional<std::string> fullColor;
};

class KeyReadingTest : public ::testing::TestWithParam<Reading> {};

TEST_P(KeyReadingTest, ReadsEachKeyAsItsTypeOrAsAbsent) {
    // The node is made from a raw pointer, so settings keeps the list alive until the last read.
    PlistPtr settings = plistDictionary(GetParam().body);
    ASSERT_NE(settings, nullptr);
    const PlistNode root(settings.get());
    EXPECT_EQ(keys::enabled.read(root), GetParam().enabled);
    // An exact comparison in single precision. For a stored 2.9 it holds only if the reading is
    // narrowed to float, because 2.9 as a double does not equal 2.9f.
    EXPECT_EQ(keys::barHeight.read(root), GetParam().barHeight);
    EXPECT_EQ(keys::vertPos.read(root), GetParam().position);
    EXPECT_EQ(keys::fullColor.read(root), GetParam().fullColor);
}

// A missing key reads as off, height 2, top and no colour, and each case lists all four so that a
// key leaking into another would show. Numbers convert between types: 1 reads as true, and 1.7 is
// cut to 1, the middle, where rounding would give 2, the bottom. Texts are not converted to
// numbers or booleans, nor is an integer to a colour text. A position outside 0 to 2 falls back to
// top.
INSTANTIATE_TEST_SUITE_P(
    Files, KeyReadingTest,
    ::testing::Values(
        Reading{"empty", "", false, 2.0f, BarPosition::top, std::nullopt},
        Reading{"typed_values",
                "<key>enabled</key><true/><key>barHeight</key><real>7</real><key>vertPos</key><integer>2</integer>"
                "<key>fullColor</key><string>ff00ff00</string>",
                true, 7.0f, BarPosition::bottom, "ff00ff00"},
        Reading{"middle", "<key>vertPos</key><integer>1</integer>", false, 2.0f, BarPosition::middle, std::nullopt},
        Reading{"other_positions_are_top", "<key>vertPos</key><integer>3</integer>", false, 2.0f, BarPosition::top,
                std::nullopt},
        Reading{"negative_position_is_top", "<key>vertPos</key><integer>-1</integer>", false, 2.0f, BarPosition::top,
                std::nullopt},
        Reading{"single_precision_height", "<key>barHeight</key><real>2.9</real>", false, 2.9f, BarPosition::top,
                std::nullopt},
        Reading{"numbers_for_booleans_and_reals_for_integers",
                "<key>enabled</key><integer>1</integer><key>vertPos</key><real>1.7</real>", true, 2.0f,
                BarPosition::middle, std::nullopt},
        Reading{"enabled_off", "<key>enabled</key><false/>", false, 2.0f, BarPosition::top, std::nullopt},
        Reading{"wrong_types_read_as_absent",
                "<key>enabled</key><string>YES</string><key>barHeight</key><string>3</string>"
                "<key>vertPos</key><dict/><key>fullColor</key><integer>4278255360</integer>",
                false, 2.0f, BarPosition::top, std::nullopt},
        Reading{"keys_are_case_sensitive", "<key>Enabled</key><true/><key>barheight</key><real>3</real>", false, 2.0f,
                BarPosition::top, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A default-made PlistNode stands for a file without a dictionary. The reads must cope with it and
// give the same results as for missing keys.
TEST(QuorvelSettingsFileTest, NoDictionaryReadsEveryKeyAsAbsent) {
    EXPECT_FALSE(keys::enabled.read(PlistNode()));
    EXPECT_EQ(keys::barHeight.read(PlistNode()), keys::defaultBarHeight);
    EXPECT_EQ(keys::vertPos.read(PlistNode()), BarPosition::top);
    EXPECT_EQ(keys::emptyColor.read(PlistNode()), std::nullopt);
}

// Percentage keys share the dictionary with named keys such as "enabled", so anything that is not
// exactly a number from 1 to 100 must be refused. Signs, leading zeros, spaces and trailing
// letters are refused too, which leaves each percentage a single spelling: 5 is "5" and never "05"
// or "+5".
TEST(QuorvelSettingsFileTest, PercentageKeysAreTheCanonicalNumbersOneToAHundred) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1", 1},
        {"57", 57},
        {"100", 100},
        {"0", std::nullopt},
        {"101", std::nullopt},
        {"1000", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"05", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5a", std::nullopt},
        {"", std::nullopt},
        {"enabled", std::nullopt},
    };
    // The quotes make a leading or trailing space, or an empty key, visible in a failure message.
    for (const auto& [key, percentage] : cases) EXPECT_EQ(keys::percentageOfKey(key), percentage) << '"' << key << '"';
}

}  // namespace
