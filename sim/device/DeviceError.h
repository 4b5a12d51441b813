#pragma once
#include <stdexcept>

// The device folder, or a file in it, stands in the way of what was asked:
// no device there, a folder that cannot be made, a library that was not built.
// The message says why, naming the file as it lies on the machine.
struct DeviceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
