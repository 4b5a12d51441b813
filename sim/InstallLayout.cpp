/*
 * Builds each path from the location of the running executable, looked up anew on every call, and
 * does not check that the result exists.
 */
#include "InstallLayout.h"

namespace fs = std::filesystem;

fs::path InstallLayout::programFolder() {
    std::error_code error;
    // The link names the executable whatever the working directory is; when it cannot be read, the
    // working directory stands in for the program's folder.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

fs::path InstallLayout::prefix() { return programFolder().parent_path(); }

fs::path InstallLayout::program(std::string_view name) { return programFolder() / name; }

fs::path InstallLayout::deviceTool(std::string_view name) { return prefix() / "libexec/quorvel-sim" / name; }

fs::path InstallLayout::tweakLibrary() { return prefix() / "lib/Quorvel.dylib"; }

fs::path InstallLayout::settingsBundleLibrary() { return prefix() / "lib/libQuorvelSettings.so"; }

fs::path InstallLayout::settingsResources() { return prefix() / "share/quorvel-sim/settings"; }

fs::path InstallLayout::webFolder() { return prefix() / "share/quorvel-sim/web"; }
