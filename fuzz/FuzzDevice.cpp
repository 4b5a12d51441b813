/*
 * Makes a fresh folder and points the process-wide DeviceRoot at it, so path() and write() turn
 * device paths into files beneath it. The constructor must run before either is used.
 */
#include "FuzzDevice.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "foundation/DeviceRoot.h"

namespace {

// In memory where the machine offers it: every input writes files, and flushing
// them to a disk would set the pace.
std::filesystem::path temporaryFolder() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

}  // namespace

FuzzDevice::FuzzDevice() {
    std::string pattern = (temporaryFolder() / "quorvel-fuzz-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so root_ is taken from the pattern
    // only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
    DeviceRoot::set(root_);
}

FuzzDevice::~FuzzDevice() {
    std::error_code error;
    // With an error code a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(root_, error);
}

std::filesystem::path FuzzDevice::path(std::string_view devicePath) const { return DeviceRoot::resolve(devicePath); }

void FuzzDevice::write(std::string_view devicePath, std::string_view content) const {
    const std::filesystem::path file = path(devicePath);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}
