// Preferences: the Settings app of the live device, a process of its own.
// `quorvel-sim run` starts it when the user opens Settings on the home screen,
// with the screen server's channel and the shared frame as descriptors 3 and 4,
// and DEVICE_ROOT naming the device (and the device's usr/bin first on PATH, so
// a respring's killall is the device's own).
//
// It loads the injected libraries, shows the root list of settings panes in its
// window, and runs the main run loop until the server goes away.

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>

#include "Device.h"
#include "HostApplication.h"
#include "SettingsHost.h"
#include "foundation/DeviceRoot.h"

int main() {
    // The Settings app does not outlive the supervisor's thread that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        HostApplication application;
        SettingsHost host(Device::open(DeviceRoot::get()), application.screenSize());
        application.setWindow(std::static_pointer_cast<UIView>(host.window().shared_from_this()));
        return application.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Preferences: %s\n", e.what());
        return 1;
    }
}
