#pragma once
#include <filesystem>
#include <string_view>

// Where the simulator finds what was built or installed with it. Everything is
// found relative to the running program, so a build folder and an installed
// prefix both work and no build path is compiled in:
//
//     bin/quorvel-sim                                the user's command
//     libexec/quorvel-sim/SpringBoard, Preferences   the host programs that `run` starts
//     libexec/quorvel-sim/killall                    the tool `init` copies into each device
//     lib/Quorvel.dylib, lib/libQuorvelSettings.so   the tweak library and the settings bundle
//     share/quorvel-sim/settings/                    the settings bundle's resources
//     share/quorvel-sim/web/                         the live device's page
//     share/quorvel-sim/recordings/                  example battery histories for a replay
class InstallLayout {
public:
    // The folder of the helper programs: the hosts and the device's killall.
    // They are started by the simulator, not by the user, so they stay off bin/.
    static std::filesystem::path helperFolder();
    static std::filesystem::path helperProgram(std::string_view name);
    static std::filesystem::path tweakLibrary();
    static std::filesystem::path settingsBundleLibrary();
    static std::filesystem::path settingsResources();
    static std::filesystem::path webFolder();
    static std::filesystem::path recordingsFolder();

private:
    // The folder above bin/ or libexec/quorvel-sim/, whichever the running program is in.
    static std::filesystem::path prefix();
};
