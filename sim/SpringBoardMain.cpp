// SpringBoard: the home screen of the live device, a process of its own so that
// "killall -9 SpringBoard" ends it as on the phone. `quorvel-sim run` starts it
// (and starts it again whenever it ends) with the screen server's channel and
// the shared frame as descriptors 3 and 4, and DEVICE_ROOT naming the device.
//
// It loads the injected libraries, shows the home screen with its status bar,
// and runs the main run loop until the server goes away.

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>

#include "Device.h"
#include "HomeScreenHost.h"
#include "HostApplication.h"
#include "foundation/DeviceRoot.h"

int main() {
    // A home screen does not outlive the supervisor's thread that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        HostApplication application;
        HomeScreenHost host(Device::open(DeviceRoot::get()));
        application.setWindow(host.makeWindow(application.screenSize(), [&](const std::string& program) {
            application.openApplication(program);
        }));
        return application.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "SpringBoard: %s\n", e.what());
        return 1;
    }
}
