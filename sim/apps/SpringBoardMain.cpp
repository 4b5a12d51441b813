// SpringBoard: the home screen of the live device, a process of its own so that
// "killall -9 SpringBoard" ends it as on the phone. `quorvel-sim run` starts it
// (and starts it again whenever it ends) with the screen server's channel and
// the shared frame as descriptors 3 and 4, and DEVICE_ROOT naming the device.
//
// It loads the injected libraries, shows the home screen with its status bar,
// and runs the main run loop until the server goes away.

#include "HomeScreenHost.h"
#include "HostApplication.h"

int main() {
    return HostApplication::main(Device::homeScreen, [](HostApplication& application, const Device& device) {
        HomeScreenHost host(device);
        application.setWindow(host.makeWindow(application.screenSize(), [&](const std::string& program) {
            application.openApplication(program);
        }));
        return application.run();
    });
}
