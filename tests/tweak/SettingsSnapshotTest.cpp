#include <gtest/gtest.h>

#include <optional>

#include "SettingsFixture.h"

namespace keys = QuorvelSettingsFile;

namespace {

struct Reading {
    const char* name;
    std::string body;
    bool enabled;
    std::optional<CGFloat> barHeight;
    std::optional<long> vertPos;
};

class SettingsReadingTest : public SettingsFixture, public ::testing::WithParamInterface<Reading> {};

TEST_P(SettingsReadingTest, ReadsEachKeyAsItsReadingOrAsAbsent) {
    loadSettings(GetParam().body);
    EXPECT_EQ(settingsBoolean(keys::enabled.name), GetParam().enabled);
    EXPECT_EQ(settingsSinglePrecision(keys::barHeight.name), GetParam().barHeight);
    EXPECT_EQ(settingsInteger(keys::vertPos.name), GetParam().vertPos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsReadingTest,
    ::testing::Values(
        Reading{"empty", "", false, std::nullopt, std::nullopt},
        Reading{"typed_values", "<key>enabled</key><true/><key>barHeight</key><real>7</real><key>vertPos</key><integer>2</integer>",
                true, 7.0, 2},
        Reading{"single_precision_height", "<key>barHeight</key><real>2.9</real>", false,
                static_cast<CGFloat>(2.9f), std::nullopt},
        Reading{"numbers_for_booleans", "<key>enabled</key><integer>1</integer><key>vertPos</key><real>1.7</real>", true,
                std::nullopt, 1},
        Reading{"enabled_off", "<key>enabled</key><false/>", false, std::nullopt, std::nullopt},
        Reading{"wrong_types_read_as_absent",
                "<key>enabled</key><string>YES</string><key>barHeight</key><string>3</string>"
                "<key>vertPos</key><dict/>",
                false, std::nullopt, std::nullopt},
        Reading{"keys_are_case_sensitive", "<key>Enabled</key><true/><key>barheight</key><real>3</real>", false,
                std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFixture, NoFileMeansNoSnapshot) {
    loadSettingsSnapshot();
    EXPECT_FALSE(settingsLookup(keys::enabled.name));
    EXPECT_FALSE(settingsBoolean(keys::enabled.name));
}

TEST_F(SettingsFixture, TheSnapshotIsNotReReadWhenTheFileChanges) {
    loadSettings("<key>enabled</key><true/>");
    device.write(settingsPath, "");
    EXPECT_TRUE(settingsBoolean(keys::enabled.name));
}

TEST_F(SettingsFixture, ArrayRootMeansNoSnapshot) {
    device.write(settingsPath, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>");
    loadSettingsSnapshot();
    EXPECT_FALSE(settingsLookup(keys::enabled.name));
}

}  // namespace
