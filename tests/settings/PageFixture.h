/*
 * Gives settings tests a temporary device, a fresh run loop and helpers to open a page and to
 * write and read the settings file. SetUp() installs the lists, so a test that needs another list
 * overwrites it afterwards, before openPage(). No settings file exists until writeSettings() is
 * called.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "QuorvelSettingsFile.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSRunLoop.h"
#include "preferences/PSListController.h"
#include "support/TemporaryDevice.h"

// A device with the settings bundle's specifier lists installed, and a way to
// open a page of it as the Settings app does: made by class name, its view loaded.
class PageFixture : public ::testing::Test {
protected:
    static constexpr std::string_view settingsPath = QuorvelSettingsFile::path;
    static constexpr const char* bundlePath = "/Library/PreferenceBundles/Quorvel.bundle";

    void SetUp() override {
        NSRunLoop::mainRunLoop().reset();
        // With a virtual clock, timers do not depend on real time.
        NSRunLoop::mainRunLoop().useVirtualClock();
        for (const char* list : {"Quorvel.plist", "BarColorController.plist"}) {
            std::ifstream in(std::string(SETTINGS_RESOURCES) + "/" + list);
            device.write(std::string(bundlePath) + "/" + list, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        std::filesystem::create_directories(device.path("/var/mobile/Library/Preferences"));
    }
    void TearDown() override { NSRunLoop::mainRunLoop().reset(); }

    std::shared_ptr<PSListController> openPage(const char* className) {
        auto page = std::static_pointer_cast<PSListController>(class_createInstance(objc_getClass(className)));
        EXPECT_NE(page, nullptr) << className;
        page->init();
        // The bundle path comes before the first call of view(), because loading the view needs
        // the rows, and their list lies in that bundle.
        page->setBundlePath(bundlePath);
        page->view();
        page->view()->layoutIfNeeded();
        return page;
    }

    // The body goes in as raw XML, unchecked, so a test can also write a broken file, such as a
    // key without a value.
    void writeSettings(const std::string& body) {
        device.write(settingsPath, "<plist version=\"1.0\"><dict>" + body + "</dict></plist>");
    }
    // Reads the file anew on each call, so a result kept from earlier does not show later writes.
    std::shared_ptr<NSDictionary> settings() { return NSDictionary::dictionaryWithContentsOfFile(settingsPath); }

    TemporaryDevice device;
};
