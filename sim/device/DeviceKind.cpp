/*
 * Describes the build from facts fixed at compile time, the target's macros and the sizes of
 * types; the running machine is not asked.
 */
#include "DeviceKind.h"

#include "coregraphics/CGGeometry.h"

namespace {

const char* processor() {
#if defined(__aarch64__)
    return "arm64";
#elif defined(__arm__)
    return "armhf";
#elif defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "i386";
#else
    return "unknown";
#endif
}

}  // namespace

DeviceKind DeviceKind::ofThisBuild() {
    // A pointer of 4 bytes gives 32, one of 8 gives 64.
    return {processor(), int(sizeof(void*) * 8), sizeof(CGFloat) == sizeof(float) ? "float" : "double"};
}

void to_json(nlohmann::json& out, const DeviceKind& kind) {
    out = {{"arch", kind.arch}, {"pointerBits", kind.pointerBits}, {"cgfloat", kind.cgfloat}};
}
