// SpringBoard: the home screen of a simulated device as a process of its own, so
// that "killall -9 SpringBoard" ends it as on the phone.
//
//   SpringBoard [DEVICE]      (the device folder; else $DEVICE_ROOT)
//
// It loads the injected libraries, lays out a status bar, writes it as PNG to
// /var/mobile/Media/statusbar.png on the device, and then runs the main run
// loop until it is killed.

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Device.h"
#include "HomeScreenHost.h"
#include "foundation/DeviceRoot.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIRenderer.h"

namespace {

constexpr const char* statusBarImage = "/var/mobile/Media/statusbar.png";
constexpr CGFloat screenWidth = 320, statusBarHeight = 20, scale = 2;

// Through a temporary file and a rename, so a reader never sees half an image.
void writeStatusBar(UIView& statusBar) {
    const std::filesystem::path image = DeviceRoot::resolve(statusBarImage);
    std::filesystem::create_directories(image.parent_path());
    const std::filesystem::path temporary = image.string() + ".new";
    std::string error;
    if (!UIRenderer::writePNG(statusBar, scale, temporary, &error))
        throw Device::Error("cannot write " + image.string() + ": " + error);
    std::filesystem::rename(temporary, image);
}

}  // namespace

int main(int argc, char** argv) {
    // A home screen does not outlive what started it (a supervisor's thread, a shell).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* folder = argc > 1 ? argv[1] : std::getenv(DeviceRoot::environmentVariable);
    if (!folder || !*folder) {
        std::fprintf(stderr, "usage: SpringBoard DEVICE (or set %s)\n", DeviceRoot::environmentVariable);
        return 2;
    }
    try {
        HomeScreenHost host(Device::open(folder));
        auto statusBar = host.makeStatusBar(CGSizeMake(screenWidth, statusBarHeight), false);
        HomeScreenHost::layoutPass(*statusBar);
        writeStatusBar(*statusBar);
        std::printf("SpringBoard: status bar written to %s\n", DeviceRoot::resolve(statusBarImage).c_str());
        std::fflush(stdout);
        for (;;) NSRunLoop::mainRunLoop().runForSeconds(3600);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "SpringBoard: %s\n", e.what());
        return 1;
    }
}
