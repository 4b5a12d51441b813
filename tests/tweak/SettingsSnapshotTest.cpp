/*
 * Checks that settings come from the file only when the snapshot is loaded, and that barSettings()
 * reports a disabled bar when there is no snapshot. Writing the file directly changes nothing
 * until loadSettingsSnapshot() runs again.
 */
#include <gtest/gtest.h>

#include "SettingsFixture.h"

namespace {

namespace keys = QuorvelSettingsFile;

TEST_F(SettingsFixture, NoFileMeansNoSnapshotAndEveryKeyAbsent) {
    loadSettingsSnapshot();
    EXPECT_EQ(settingsSnapshot(), nullptr);
    EXPECT_FALSE(barSettings().enabled());
    EXPECT_EQ(barSettings().height(), keys::defaultBarHeight);
}

TEST_F(SettingsFixture, TheSnapshotAndItsReadingsAreNotReReadWhenTheFileChanges) {
    loadSettings("<key>enabled</key><true/><key>barHeight</key><real>7</real>");
    // Empties the file behind the snapshot; a reading that went back to the disk would lose the
    // height of 7.
    device.write(settingsPath, "");
    ASSERT_NE(settingsSnapshot(), nullptr);
    EXPECT_TRUE(settingsSnapshot()->objectForKey(keys::enabled.name));
    EXPECT_TRUE(barSettings().enabled());
    EXPECT_EQ(barSettings().height(), 7.0);
}

TEST_F(SettingsFixture, ArrayRootMeansNoSnapshot) {
    device.write(settingsPath, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>");
    loadSettingsSnapshot();
    EXPECT_EQ(settingsSnapshot(), nullptr);
    EXPECT_FALSE(barSettings().enabled());
}

}  // namespace
