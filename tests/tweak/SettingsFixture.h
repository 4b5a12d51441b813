#pragma once
#include <gtest/gtest.h>

#include <string>

#include "QuorvelSettingsFile.h"
#include "SettingsSnapshot.h"
#include "foundation/NSRunLoop.h"
#include "support/TemporaryDevice.h"

// A temporary device with a virtual clock; settings written here are loaded into
// the tweak library's snapshot as if the library had just been loaded.
class SettingsFixture : public ::testing::Test {
protected:
    static constexpr std::string_view settingsPath = QuorvelSettingsFile::path;

    void SetUp() override {
        NSRunLoop::mainRunLoop().reset();
        NSRunLoop::mainRunLoop().useVirtualClock();
        loadSettingsSnapshot();
    }
    void TearDown() override { NSRunLoop::mainRunLoop().reset(); }

    // Writes the settings file with the given dictionary body and reloads the snapshot.
    void loadSettings(const std::string& dictionaryBody) {
        device.write(settingsPath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                                       dictionaryBody + "</dict></plist>\n");
        loadSettingsSnapshot();
    }

    TemporaryDevice device;
};
