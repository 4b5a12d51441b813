// Specifier lists of any content, as both settings pages load them: the bytes
// are the bundle's "Quorvel" and "BarColorController" lists; each page is
// opened on a navigation stack (viewDidLoad runs), laid out, and every row is
// tapped at both ends, as a finger would. Nothing may crash.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/TemporaryDevice.h"
#include "foundation/NSRunLoop.h"
#include "preferences/PSListController.h"
#include "preferences/PSRootController.h"
#include "uikit/UITableView.h"
#include "uikit/UITouchDriver.h"

namespace {

constexpr const char* bundlePath = "/Library/PreferenceBundles/Quorvel.bundle";
constexpr const char* settingsPath = "/var/mobile/Library/Preferences/com.veskarin.quorvel.plist";
constexpr const char* settings =
    "<plist version=\"1.0\"><dict><key>enabled</key><true/><key>barHeight</key><real>3</real>"
    "<key>50</key><string>ff00ff00</string></dict></plist>";

// The device, and a PATH without programs: the respring action runs
// "killall -9 SpringBoard", which must reach nothing on this machine.
struct Setup {
    Setup() {
        const auto noPrograms = device.root() / "no-programs";
        std::filesystem::create_directories(noPrograms);
        setenv("PATH", noPrograms.c_str(), 1);
        NSRunLoop::mainRunLoop().useVirtualClock();
    }
    TemporaryDevice device{TemporaryDevice::memoryBackedFolder()};
};

void tapEveryRow(PSListController& page) {
    UITableView& table = *page.table();
    UIView& root = *page.view();
    for (NSInteger section = 0; section < table.numberOfSections(); ++section)
        for (NSInteger item = 0; item < table.numberOfRowsInSection(section); ++item) {
            const NSIndexPath indexPath = NSIndexPath::indexPathForRow(item, section);
            const PSSpecifier* row = page.specifierAtIndexPath(indexPath);
            // Restarting the home screen is no part of reading a list.
            if (row && row->actionName() == "respring") continue;
            table.setContentOffset(CGPointMake(0, table.rectForRowAtIndexPath(indexPath).origin.y));
            root.layoutIfNeeded();
            for (const bool leftEnd : {true, false}) {
                UITableViewCell* cell = table.cellForRowAtIndexPath(indexPath);
                if (!cell) break;
                const CGSize size = cell->bounds().size;
                const CGPoint point = CGPointMake(leftEnd ? 5 : size.width - 30, size.height / 2);
                UITouchDriver::tap(root, cell->convertPoint(point, &root));
            }
        }
}

void openAndTap(const char* className) {
    auto navigation = PSRootController::alloc();
    navigation->initWithFrame(CGRectMake(0, 0, 320, 568));
    auto page = std::dynamic_pointer_cast<PSListController>(class_createInstance(objc_getClass(className)));
    if (!page || !page->init()) return;
    page->setBundlePath(bundlePath);
    navigation->pushController(page);
    page->view()->layoutIfNeeded();
    tapEveryRow(*page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    setup.device.write(std::string(bundlePath) + "/Quorvel.plist", list);
    setup.device.write(std::string(bundlePath) + "/BarColorController.plist", list);
    setup.device.write(settingsPath, settings);
    for (const char* page : {"QuorvelListController", "BarColorController"}) openAndTap(page);
    NSRunLoop::mainRunLoop().reset();
    return 0;
}
