/*
 * Checks that a property list read from the device, changed and written back keeps the entries
 * nobody touched, with their types, and that a key holds one value. The first test goes through a
 * file under a temporary device; the second stays in memory.
 */
#include "foundation/NSMutableDictionary.h"

#include <gtest/gtest.h>

#include "support/TemporaryDevice.h"

namespace {

const char* const path = "/var/mobile/Library/Preferences/test.plist";

TEST(NSMutableDictionaryTest, ReadModifyWriteKeepsUntouchedKeysOfEveryType) {
    TemporaryDevice device;
    device.write(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>data</key><data>AAEC</data>
<key>date</key><date>2020-01-02T03:04:05Z</date>
<key>nested</key><dict><key>list</key><array><integer>-3</integer></array></dict>
<key>gone</key><string>x</string>
</dict></plist>)");
    auto dictionary = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(dictionary, nullptr);
    dictionary->setObject(NSNumber::numberWithDouble(2.9), "barHeight");
    dictionary->setObject(NSNumber::numberWithBool(true), "enabled");
    dictionary->setObject(NSNumber::numberWithInt(-1), "vertPos");
    dictionary->setObject("ffff0000", "fullColor");
    dictionary->removeObjectForKey("gone");
    // Removing a key that is not there changes nothing.
    dictionary->removeObjectForKey("never there");
    ASSERT_TRUE(dictionary->writeToFile(path, true));

    // Reading the same path again shows what reached the file, not what the first dictionary still
    // holds in memory.
    auto reread = NSDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->objectForKey("barHeight").number()->doubleValue(), 2.9);
    // 2.9 has to come back as a real, not as text or a rounded integer.
    EXPECT_EQ(reread->objectForKey("barHeight").type(), PLIST_REAL);
    EXPECT_EQ(reread->objectForKey("enabled").type(), PLIST_BOOLEAN);
    EXPECT_EQ(reread->objectForKey("vertPos").number()->integerValue(), -1);
    EXPECT_EQ(reread->objectForKey("fullColor").string(), "ffff0000");
    // An absent key gives a value that tests false.
    EXPECT_FALSE(reread->objectForKey("gone"));
    EXPECT_EQ(reread->objectForKey("data").type(), PLIST_DATA);
    EXPECT_EQ(reread->objectForKey("date").type(), PLIST_DATE);
    auto list = reread->objectForKey("nested").objectForKey("list").items();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].number()->intValue(), -3);
}

TEST(NSMutableDictionaryTest, SettingAKeyTwiceKeepsTheLaterValue) {
    NSMutableDictionary dictionary;
    dictionary.setObject("first", "42");
    dictionary.setObject("second", "42");
    // The key is text, digits or not, and the second value takes the first one's place, so one
    // entry is left.
    EXPECT_EQ(dictionary.count(), 1u);
    EXPECT_EQ(dictionary.objectForKey("42").string(), "second");
}

}  // namespace
