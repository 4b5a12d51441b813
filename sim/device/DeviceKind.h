#pragma once
#include <nlohmann/json.hpp>

#include <string>

// The kind of device this build is: its processor, how wide its pointers are,
// and so in which type the platform computes coordinates and colours (float on
// a 32-bit device, double on a 64-bit one). The host programs are built with
// the simulator, so they are of the same kind.
struct DeviceKind {
    std::string arch;         // "x86_64", "armhf", "arm64"
    int pointerBits = 0;      // 32 or 64
    std::string cgfloat;      // "float" or "double"

    static DeviceKind ofThisBuild();
};

// {"arch": "armhf", "pointerBits": 32, "cgfloat": "float"}
void to_json(nlohmann::json& out, const DeviceKind& kind);
