#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "Device.h"

// Where a running device can be reached, for its owner's scripts and tools:
// the address `run` prints, with its token ("http://127.0.0.1:PORT/?token=…"),
// one line in <device>/.live-address, a file only its owner may read or write
// (0600). It is there while the device runs: written when the device starts
// serving, removed when it ends, unless another run of the same device wrote
// its own since.
class AddressFile {
public:
    static constexpr const char* name = ".live-address";

    static std::filesystem::path path(const Device& device) { return device.root() / name; }
    // The address the running device wrote; nothing when none runs.
    static std::optional<std::string> read(const Device& device);

    // Writes the address: a new file, 0600 whatever the umask, renamed over
    // any old one. DeviceError when it cannot.
    AddressFile(const Device& device, std::string address);
    // Removes the file if it still holds this address.
    ~AddressFile();
    AddressFile(const AddressFile&) = delete;
    AddressFile& operator=(const AddressFile&) = delete;

private:
    std::filesystem::path file_;
    std::string address_;
};
