/*
 * Makes the device folder, or refreshes an existing one through Device::initialize. With --fresh,
 * an existing folder is first opened as a device to prove that it is one, then deleted.
 */
#include "InitCommand.h"

#include <filesystem>
#include <ostream>

#include "CommandFailure.h"
#include "Device.h"

InitCommand::InitCommand(CLI::App& app)
    : Command(app, "init", "make or refresh a device folder with the tweak library installed") {
    addDeviceOption();
    command_->add_flag("--fresh", fresh_, "start over: remove the device (its settings too) and make it anew");
}

void InitCommand::run(std::ostream& out, std::ostream& err) {
    // A folder that does not exist skips all this, so --fresh also works the first time.
    if (fresh_ && std::filesystem::exists(device_)) {
        // Only a simulated device is removed, never a folder that merely has its name.
        try {
            Device::open(device_);
        } catch (const DeviceError&) {
            throw CommandFailure(CommandFailure::refused, "--fresh removes only a simulated device, and " + device_ +
                                                              " is none; it is left as it is");
        }
        // A partly failed removal ends the verb here, before initialize() could build on the
        // remains.
        std::error_code error;
        std::filesystem::remove_all(device_, error);
        if (error) throw CommandFailure(CommandFailure::refused, "cannot remove " + device_ + ": " + error.message());
    }
    Device device = Device::initialize(device_);
    out << "device ready at " << device.root().string() << '\n';
}
