#include "foundation/DeviceRoot.h"

#include <cstdlib>
#include <optional>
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

std::filesystem::path DeviceRoot::resolve(std::string_view devicePath) {
    // Normalise lexically, dropping ".." at the top, so the result stays inside the root.
    std::vector<std::filesystem::path> parts;
    for (const auto& part : std::filesystem::path(devicePath).relative_path()) {
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != "." && !part.empty()) {
            parts.push_back(part);
        }
    }
    std::filesystem::path result = get();
    for (const auto& part : parts) result /= part;
    return result;
}
