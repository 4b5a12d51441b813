#pragma once
#include <filesystem>
#include <string_view>

// Where the simulator finds what was built or installed with it. Everything is
// found relative to the running program, so a build folder and an installed
// prefix both work and no build path is compiled in:
//
//     bin/quorvel-sim, bin/SpringBoard, ...          the programs
//     libexec/quorvel-sim/killall                    tools installed into each device
//     lib/Quorvel.dylib, lib/libQuorvelSettings.so   the tweak library and the settings bundle
//     share/quorvel-sim/settings/                    the settings bundle's resources
//     share/quorvel-sim/web/                         the live device's page
class InstallLayout {
public:
    // The folder of the running program.
    static std::filesystem::path programFolder();
    // Another program installed beside the running one.
    static std::filesystem::path program(std::string_view name);
    // A tool that `init` copies into each device (not for the machine's PATH).
    static std::filesystem::path deviceTool(std::string_view name);
    static std::filesystem::path tweakLibrary();
    static std::filesystem::path settingsBundleLibrary();
    static std::filesystem::path settingsResources();
    static std::filesystem::path webFolder();

private:
    static std::filesystem::path prefix();
};
