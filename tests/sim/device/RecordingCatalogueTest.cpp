// The recordings a replay may play: the examples beside the build and this
// machine's UPower histories, found in real folders.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "RecordingCatalogue.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;

// Lays out small folder trees on disk and checks which files are offered as recordings, under
// which names and in which order. RecordingCatalogue::hostFiles lists the charge histories of a
// single folder, while a catalogue object joins an examples folder with such a host folder and
// answers through all() and fileNamed(). The recordings written here share this one text, so only
// their names, places and file times tell them apart.
constexpr const char* history = "1000\t80.000\tdischarging\n2000\t70.000\tdischarging\n";

TEST(RecordingCatalogueTest, HostFilesAreTheChargeHistoriesNewestFirst) {
    TemporaryDevice folder;
    auto write = [&](const std::string& name) {
        folder.write("/var/lib/upower/" + name, history);
        return folder.path("/var/lib/upower/" + name);
    };
    const fs::path older = write("history-charge-OLD_BATTERY-1.dat");
    const fs::path newer = write("history-charge-BAT0-17.dat");
    // These come close to a match: two have another prefix, one has another ending, and the folder
    // made below them fits the name pattern but is no file.
    write("history-rate-BAT0-17.dat");
    write("history-time-full-BAT0-17.dat");
    write("history-charge-BAT0-17.dat.old");
    fs::create_directories(folder.path("/var/lib/upower/history-charge-folder.dat"));
    const auto now = fs::file_time_type::clock::now();
    // Files written moments apart could carry nearly the same time, so the times are set far
    // apart: 48 hours against 10 minutes. The older file was written first, so the order of
    // writing does not give the expected list.
    fs::last_write_time(older, now - std::chrono::hours(48));
    fs::last_write_time(newer, now - std::chrono::minutes(10));

    EXPECT_EQ(RecordingCatalogue::hostFiles(folder.path("/var/lib/upower")), (std::vector<fs::path>{newer, older}));
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(RecordingCatalogue::hostFiles(folder.path("/var/lib/no-upower")).empty());
}

TEST(RecordingCatalogueTest, OffersTheExamplesByNameThenTheHostsHistoriesAndNothingElse) {
    TemporaryDevice folder;
    folder.write("/examples/working-day.dat", history);
    folder.write("/examples/calibration-jump.dat", history);
    folder.write("/examples/notes.txt", "not a recording");
    folder.write("/upower/history-charge-BAT0.dat", history);
    const RecordingCatalogue catalogue(folder.path("/examples"), folder.path("/upower"));

    // The examples were written with working-day first, yet come back sorted by name. The host's
    // file is offered under the prefix "host/", which keeps it apart from an example with the same
    // file name.
    std::vector<std::pair<std::string, std::string>> offered;
    for (const auto& recording : catalogue.all()) offered.emplace_back(recording.name, recording.source);
    EXPECT_EQ(offered, (std::vector<std::pair<std::string, std::string>>{{"calibration-jump.dat", "example"},
                                                                         {"working-day.dat", "example"},
                                                                         {"host/history-charge-BAT0.dat", "host"}}));
    // fileNamed answers with a pointer that is null for a name not offered, so this check has to
    // stop the test before the next line dereferences it.
    ASSERT_NE(catalogue.fileNamed("host/history-charge-BAT0.dat"), nullptr);
    EXPECT_EQ(*catalogue.fileNamed("host/history-charge-BAT0.dat"), folder.path("/upower/history-charge-BAT0.dat"));
    // Only the names offered: never a path, nor a file beside them.
    for (const std::string& name : {folder.path("/examples/working-day.dat").string(), std::string("notes.txt"),
                                   std::string("../examples/working-day.dat"), std::string("")})
        EXPECT_EQ(catalogue.fileNamed(name), nullptr) << name;
}

}  // namespace
