// Preferences: the Settings app of the live device, a process of its own.
// `quorvel-sim run` starts it when the user opens Settings on the home screen,
// with the screen server's channel and the shared frame as descriptors 3 and 4,
// and DEVICE_ROOT naming the device (and the device's usr/bin first on PATH, so
// a respring's killall is the device's own).
//
// It loads the injected libraries, shows the root list of settings panes in its
// window, and runs the main run loop until the server goes away. A flow's
// Settings app steps are played here by the same player as the settings
// verb's, through the window's own hit-testing and touches.

#include "HostApplication.h"
#include "SettingsHost.h"
#include "SettingsScript.h"

int main() {
    return HostApplication::main(Device::settingsApp, [](HostApplication& application, const Device& device) {
        SettingsHost host(device, application.screenSize());
        application.setWindow(std::static_pointer_cast<UIView>(host.window().shared_from_this()),
                              [&host](CGSize size) { host.setScreenSize(size); });
        SettingsScript script(host);
        application.setStepPlayer([&script](const std::string& word, const std::vector<std::string>& arguments) {
            try {
                script.play(SettingsStep::make(word, arguments));
            } catch (const SettingsScript::Error& e) {
                return nlohmann::json{{"error", e.what()}};
            }
            return nlohmann::json{{"action", script.lastAction()}, {"warnings", script.takeWarnings()}};
        });
        return application.run();
    });
}
