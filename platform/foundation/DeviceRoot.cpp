#include "foundation/DeviceRoot.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::optional<std::filesystem::path>& explicitRoot() {
    static std::optional<std::filesystem::path> root;
    return root;
}

}  // namespace

void DeviceRoot::set(const std::filesystem::path& root) { explicitRoot() = std::filesystem::absolute(root); }

std::filesystem::path DeviceRoot::get() {
    if (explicitRoot()) return *explicitRoot();
    if (const char* env = std::getenv(environmentVariable); env && *env)
        return std::filesystem::absolute(env);
    return std::filesystem::current_path();
}

std::filesystem::path DeviceRoot::resolve(std::string_view devicePath) { return resolveToText(devicePath); }

std::string DeviceRoot::resolveToText(std::string_view devicePath) {
    // Normalise lexically, dropping ".." at the top, so the result stays inside
    // the root. The parts go onto the root as they come, split on "/" by hand:
    // the path class's own iteration makes a path object per part, and every
    // settings read and battery sample resolves a path. ".." takes the last
    // part off again, back to the "/" before it, but never into the root.
    const std::filesystem::path fromEnvironment = explicitRoot() ? std::filesystem::path() : get();
    const std::string& root = explicitRoot() ? explicitRoot()->native() : fromEnvironment.native();
    const std::size_t rootLength = root.size();
    std::string result;
    result.reserve(rootLength + devicePath.size() + 1);
    result += root;
    while (!devicePath.empty()) {
        const std::size_t slash = devicePath.find('/');
        const std::string_view part = devicePath.substr(0, slash);
        devicePath.remove_prefix(slash == std::string_view::npos ? devicePath.size() : slash + 1);
        if (part == "..") {
            if (result.size() > rootLength) result.resize(std::max(result.rfind('/'), rootLength));
        } else if (part != "." && !part.empty()) {
            if (result.empty() || result.back() != '/') result += '/';
            result += part;
        }
    }
    return result;
}
