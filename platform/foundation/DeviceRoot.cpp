#include "foundation/DeviceRoot.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
    // the root. Split on "/" by hand: the path class's own iteration makes a
    // path object per part, and every settings read resolves a path.
    std::vector<std::string_view> parts;
    parts.reserve(devicePath.size() / 2 + 1);
    std::string result = explicitRoot() ? explicitRoot()->native() : get().native();
    result.reserve(result.size() + devicePath.size() + 1);
    while (!devicePath.empty()) {
        const std::size_t slash = devicePath.find('/');
        const std::string_view part = devicePath.substr(0, slash);
        devicePath.remove_prefix(slash == std::string_view::npos ? devicePath.size() : slash + 1);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != "." && !part.empty()) {
            parts.push_back(part);
        }
    }
    for (std::string_view part : parts) {
        if (result.empty() || result.back() != '/') result += '/';
        result += part;
    }
    return result;
}
