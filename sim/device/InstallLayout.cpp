/*
 * Works out where companion programs, libraries and resources lie from the location of the running
 * executable. The accessors append fixed relative paths to prefix(), which is computed anew on
 * each call, and none of them checks that the result exists.
 */
#include "InstallLayout.h"

namespace fs = std::filesystem;

namespace {
fs::path programFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current folder stands in for the program's folder, and
    // prefix() then starts from there.
    return error ? fs::current_path() : self.parent_path();
}
}  // namespace

fs::path InstallLayout::prefix() {
    const fs::path folder = programFolder();
    // /opt/q/libexec/quorvel-sim needs two steps up to reach /opt/q, while /opt/q/bin needs one.
    if (folder.filename() == "quorvel-sim" && folder.parent_path().filename() == "libexec")
        return folder.parent_path().parent_path();
    return folder.parent_path();
}

fs::path InstallLayout::helperFolder() { return prefix() / "libexec/quorvel-sim"; }

fs::path InstallLayout::helperProgram(std::string_view name) { return helperFolder() / name; }

fs::path InstallLayout::tweakLibrary() { return prefix() / "lib/Quorvel.dylib"; }

fs::path InstallLayout::settingsBundleLibrary() { return prefix() / "lib/libQuorvelSettings.so"; }

fs::path InstallLayout::settingsResources() { return prefix() / "share/quorvel-sim/settings"; }

fs::path InstallLayout::webFolder() { return prefix() / "share/quorvel-sim/web"; }

fs::path InstallLayout::recordingsFolder() { return prefix() / "share/quorvel-sim/recordings"; }
