#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The battery recordings a replay may play, by name, found once when the
// catalogue is made: the examples that come with the build
// (InstallLayout::recordingsFolder, "working-day.dat"), then this machine's
// own UPower histories ("host/history-charge-….dat"). A client of the live
// device names a recording, never a path.
class RecordingCatalogue {
public:
    struct Recording {
        std::string name;
        std::string source;  // "example" or "host"
        std::filesystem::path file;
    };

    // The examples in `examples` (*.dat, by name), then the histories in `host`.
    explicit RecordingCatalogue(const std::filesystem::path& examples,
                                const std::filesystem::path& host = hostFolder);

    const std::vector<Recording>& all() const { return recordings_; }
    // The file of an offered recording; nothing for a name not offered.
    const std::filesystem::path* fileNamed(const std::string& name) const;

    // Where this machine's UPower keeps its histories.
    static constexpr const char* hostFolder = "/var/lib/upower";
    // The history files in a UPower folder (history-charge-*.dat, regular
    // files only), the most recently written first; none when the folder is missing.
    static std::vector<std::filesystem::path> hostFiles(const std::filesystem::path& folder = hostFolder);

private:
    std::vector<Recording> recordings_;
};
