// Loads the built Quorvel.dylib the way a device does: the substrate loader reads
// its filter and dlopens it into this process, which plays the host. Each test
// runs in its own process, so every test starts with nothing loaded.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "QuorvelSettingsFile.h"
#include "foundation/NSLog.h"
#include "substrate/InjectionLoader.h"
#include "support/Command.h"
#include "support/TemporaryDevice.h"
#include "uikit/UIStatusBar.h"

namespace {

class InjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = InjectionLoader::folder;
        std::filesystem::create_directories(device.path(folder));
        std::filesystem::copy_file(QUORVEL_TWEAK_LIBRARY, device.path(folder + "/Quorvel.dylib"));
        device.write(folder + "/Quorvel.plist",
                     "<plist version=\"1.0\"><dict><key>Filter</key><dict><key>Executables</key><array>"
                     "<string>SpringBoard</string><string>Preferences</string></array></dict></dict></plist>");
        device.write(QuorvelSettingsFile::path,
                     "<plist version=\"1.0\"><dict><key>enabled</key><true/><key>vertPos</key><integer>1</integer>"
                     "<key>barHeight</key><real>4</real></dict></plist>");
        device.addBattery("BAT0", 57, 100);
    }

    static std::shared_ptr<UIStatusBar> laidOutStatusBar() {
        auto statusBar = UIStatusBar::alloc();
        statusBar->initWithFrame(CGRectMake(0, 0, 320, 20));
        statusBar->layoutIfNeeded();
        return statusBar;
    }

    TemporaryDevice device;
};

TEST_F(InjectionTest, TheHomeScreenGetsTheBarFromTheInjectedLibrary) {
    ASSERT_EQ(objc_getClass("QuorvelView"), nullptr);
    auto report = InjectionLoader::loadLibrariesFor("SpringBoard");
    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    ASSERT_EQ(report.loaded, std::vector<std::string>{"/Library/MobileSubstrate/DynamicLibraries/Quorvel.dylib"});

    auto statusBar = laidOutStatusBar();
    UIView* bar = statusBar->viewWithTag(6891);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(class_getName(object_getClass(bar)), "QuorvelView");
    EXPECT_EQ(bar->frame(), CGRectMake(0, 8, 320, 4));
    EXPECT_EQ(statusBar->subviews().front().get(), bar);
    ASSERT_NE(object_getIvar<double>(bar, "lastReading"), nullptr);
    EXPECT_DOUBLE_EQ(*object_getIvar<double>(bar, "lastReading"), 0.57);
}

TEST_F(InjectionTest, AHostTheFilterDoesNotNameLoadsNothing) {
    auto report = InjectionLoader::loadLibrariesFor("MobileSafari");
    EXPECT_TRUE(report.loaded.empty());
    EXPECT_EQ(objc_getClass("QuorvelView"), nullptr);
    EXPECT_EQ(laidOutStatusBar()->viewWithTag(6891), nullptr);
}

TEST_F(InjectionTest, ALibraryThatCannotBeLoadedIsReported) {
    device.write(std::string(InjectionLoader::folder) + "/Broken.dylib", "not an ELF file");
    device.write(std::string(InjectionLoader::folder) + "/Broken.plist",
                 "<plist version=\"1.0\"><dict><key>Filter</key><dict><key>Executables</key><array>"
                 "<string>SpringBoard</string></array></dict></dict></plist>");
    auto report = InjectionLoader::loadLibrariesFor("SpringBoard");
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_NE(report.errors[0].find("Broken.dylib"), std::string::npos);
    EXPECT_EQ(report.loaded.size(), 1u);
}

// Everything else reaches a host through the runtime (classes by name, the
// status bar hook); the colour category is what the settings bundle finds by
// name at load. The C++ library's own shared-pointer type names, which its
// headers mark visible, are the only other names; built with the asan preset,
// so are the type descriptions of function types, which the function-call
// sanitizer emits visible, and the bounds the linker gives the fuzzer's
// coverage sections (__start___sancov_cntrs and the like).
TEST(TweakLibraryTest, ExportsOnlyTheColourCategory) {
    auto symbols = runCommand({"/usr/bin/nm", "-DC", "--defined-only", QUORVEL_TWEAK_LIBRARY});
    ASSERT_EQ(symbols.exitCode, 0) << symbols.err;
    std::istringstream lines(symbols.out);
    int category = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(line.find(' ', line.find(' ') + 1) + 1);
        if (name.starts_with("add_")) {
            ++category;
            continue;
        }
        const bool functionType = (name.starts_with("typeinfo for ") || name.starts_with("typeinfo name for ")) &&
                                  name.ends_with(")");
        const bool coverageBounds = name.starts_with("__start___sancov_") || name.starts_with("__stop___sancov_");
        if (functionType || coverageBounds) continue;
        EXPECT_NE(name.find("std::"), std::string::npos) << "exported: " << name;
    }
    EXPECT_GE(category, 2) << "add_colorWithRGBAHexString and add_RGBAHexString at least";
}

}  // namespace
