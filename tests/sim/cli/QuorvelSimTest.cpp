// Runs the quorvel-sim command as a user would, in a child process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "BatteryHistory.h"
#include "QuorvelSettingsFile.h"
#include "support/Command.h"
#include "support/PngImage.h"
#include "support/PropertyLists.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;

// Every command is a new process, so what one call leaves for the next has to be in the device
// folder.
class QuorvelSimTest : public ::testing::Test {
protected:
    // Takes the verb first and its arguments after it. Commands that begin with an option, or that
    // need another device or none, go through runCommand directly.
    CommandResult sim(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QUORVEL_SIM);
        if (arguments.size() > 1) {
            // Position 2 is just after the program and the verb: {"battery", "--none"} becomes the
            // program, battery, --device, the folder, --none.
            arguments.insert(arguments.begin() + 2, "--device");
            arguments.insert(arguments.begin() + 3, folder.root().string() + "/device");
        }
        return runCommand(arguments);
    }

    // Writes the whole file by hand, past the defaults verb, so keys stored earlier are gone
    // unless the body repeats them.
    void writeSettings(const std::string& body) {
        folder.write("/device" + std::string(QuorvelSettingsFile::path),
                     "<plist version=\"1.0\"><dict>" + body + "</dict></plist>");
    }

    TemporaryDevice folder;  // only a temporary folder here; the device lives inside it
};

// A battery model set with the verb is kept in the device folder, and shown;
// a fixed charge ends it. A recording that cannot be replayed is refused with
// one line naming the file and, where one is at fault, the line.
TEST_F(QuorvelSimTest, BatteryModelsAreKeptAndBadRecordingsNamed) {
    // The steps follow one another on one device: a replay, a fixed charge that ends it, no
    // battery at all, and then the recordings that are refused.
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    const fs::path recording = folder.root() / "day.dat";
    // Two records 3600 seconds apart, falling from 57 to 45.5 percent, so a time between them
    // needs a value worked out from both.
    std::ofstream(recording) << "1710229272\t57.000\tdischarging\n1710232872\t45.500\tdischarging\n";
    // The start is 1200 seconds in, a third of the way: 57 - 11.5 / 3 is about 53.17 percent,
    // which is 532 of 1000. The large maximum makes the fraction visible.
    auto replay = sim({"battery", "--max", "1000", "--replay", recording.string(), "--from", "1710230472"});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_NE(replay.out.find("battery at 532 of 1000, Discharging; replaying " + recording.string() + " from 1710230472"),
              std::string::npos) << replay.out;
    // A separate process still knows the model, so it was read back from the device folder.
    EXPECT_NE(sim({"battery"}).out.find("model: {\"kind\":\"replay\""), std::string::npos);
    // Second 5 lies long before the first record, so there is no charge to begin with.
    EXPECT_NE(sim({"battery", "--replay", recording.string(), "--from", "5"}).err.find("is outside"), std::string::npos);
    ASSERT_EQ(sim({"battery", "--current", "5", "--max", "10"}).exitCode, 0);
    EXPECT_EQ(sim({"battery"}).out.find("model:"), std::string::npos) << "a fixed charge ends the model";
    ASSERT_EQ(sim({"battery", "--none"}).exitCode, 0);
    // A model needs a battery to run down, and the step before took it away.
    EXPECT_NE(sim({"battery", "--discharge", "5"}).err.find("no simulated battery"), std::string::npos);

    // A recording's whole text and the part of the error message that must name what is wrong with
    // it.
    struct Bad {
        const char* text;
        const char* message;
    };
    for (const Bad& bad : {Bad{"1000\t50.000\tcharging\n900\t40.000\tcharging\n", "day.dat:2: times go backwards"},
                           Bad{"1000\t50.000\n", "day.dat:1: "},
                           Bad{"1000\t150.000\tcharging\n", "day.dat:1: percentage \"150.000\" is out of range"},
                           Bad{"1000\t50.000\tsleeping\n", "day.dat:1: unknown state \"sleeping\""}}) {
        // Opening the stream empties the file first, so each case stands alone.
        std::ofstream(recording) << bad.text;
        const auto result = sim({"battery", "--replay", recording.string()});
        EXPECT_EQ(result.exitCode, 1) << bad.text;
        EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
        // Counting the line breaks proves that the error is a single line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // The file is stretched to one byte over the limit. The complaint must be about its size,
    // although the bad line of the last case still stands at its start.
    fs::resize_file(recording, BatteryHistory::maximumBytes + 1);
    EXPECT_NE(sim({"battery", "--replay", recording.string()}).err.find("larger than"), std::string::npos);
}

// A recorded day played on a device of its own, and its chart as SVG: the
// steps of each bar, a vertex pair a level, as many levels as repaints.
TEST_F(QuorvelSimTest, DayDrawsAReplayedDay) {
    // Two hours of falling charge, then charging from second 7200 on, with the last record at
    // three hours.
    const fs::path recording = folder.root() / "day.dat";
    std::ofstream(recording) << "1710229272\t90.000\tdischarging\n1710236472\t60.000\tcharging\n"
                                "1710240072\t80.000\tcharging\n";
    const fs::path chart = folder.root() / "day.svg";
    // Run without sim, because the verb is given no device folder. Of the 2.5 hours, 2 fall and
    // the last half hour charges, so the chart must hold both kinds of section.
    const auto result = runCommand({QUORVEL_SIM, "day", "--replay", recording.string(), "--hours", "2.5", "--out",
                                    chart.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("2.5 hours of " + recording.string()), std::string::npos) << result.out;
    std::ifstream in(chart);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("class=\"charge\""), std::string::npos);
    EXPECT_NE(svg.find("class=\"charging\""), std::string::npos) << "the last half hour charges";
    // The bar is drawn in two processes, and the chart has to show the steps of each.
    for (const char* process : {"SpringBoard", "Preferences"})
        EXPECT_NE(svg.find("class=\"bar-steps\" data-process=\"" + std::string(process) + "\""), std::string::npos)
            << process;
    // The ending of the output file chooses the format: the same verb writes a PNG here and an SVG
    // above.
    const auto png = runCommand({QUORVEL_SIM, "day", "--replay", recording.string(), "--hours", "0.5", "--out",
                                 (folder.root() / "day.png").string()});
    EXPECT_EQ(png.exitCode, 0) << png.err;
    EXPECT_TRUE(PngImage(folder.root() / "day.png").valid());
    // An ending that is neither is a mistake in the command line, hence 2 and not 1.
    EXPECT_EQ(runCommand({QUORVEL_SIM, "day", "--replay", recording.string(), "--out", "day.txt"}).exitCode, 2);
}

// The same device before and after the setting is written, so the added view can be put down to
// the setting alone.
TEST_F(QuorvelSimTest, ViewsShowsTheBarOfAFreshDeviceOnceEnabled) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    auto before = sim({"views", "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    // With no settings file the tweak adds nothing; these three are the base for the count of four
    // below.
    EXPECT_EQ(nlohmann::json::parse(before.out)["subviews"].size(), 3u) << "only the status bar's own items";

    writeSettings("<key>enabled</key><true/><key>vertPos</key><integer>2</integer>");
    ASSERT_EQ(sim({"battery", "--current", "57", "--max", "100"}).exitCode, 0);
    // Three layout passes must not add three bars, and the new width must reach the bar that is
    // already there.
    auto after = sim({"views", "--json", "--passes", "3", "--resize", "480"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    auto tree = nlohmann::json::parse(after.out);
    EXPECT_EQ(tree["class"], "UIStatusBar");
    // The JSON library compares numbers by value, so it does not matter whether the frame is
    // printed with whole numbers or reals.
    EXPECT_EQ(tree["frame"], nlohmann::json::parse("[0, 0, 480, 20]"));
    ASSERT_EQ(tree["subviews"].size(), 4u);
    // First among the subviews means furthest back, so the status bar's own items are drawn over
    // the bar.
    const auto& bar = tree["subviews"][0];
    EXPECT_EQ(bar["class"], "QuorvelView");
    EXPECT_EQ(bar["tag"], 6891);
    // At the bottom the bar starts at 18, which is the 20 points of the status bar less its own
    // height of 2.
    EXPECT_EQ(bar["frame"], nlohmann::json::parse("[0, 18, 480, 2]"));
    // 57 of 100, set by the battery verb before the views were made.
    EXPECT_DOUBLE_EQ(bar["lastReading"].get<double>(), 0.57);

    auto text = sim({"views"});
    // This run has no --resize, so the width is the default 320. The indent of two spaces marks a
    // view one level down.
    EXPECT_NE(text.out.find("  QuorvelView frame=(0, 18, 320, 2) tag=6891 lastReading=0.57\n"), std::string::npos)
        << text.out;
}

// Without a battery the view is still there and the command succeeds; the failure shows in the
// reading and on the error stream.
TEST_F(QuorvelSimTest, BatteryWithoutPowerSourcesReadsAsFailed) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    writeSettings("<key>enabled</key><true/>");
    ASSERT_EQ(sim({"battery", "--none"}).exitCode, 0);
    auto result = sim({"views", "--json"});
    ASSERT_EQ(result.exitCode, 0);
    // A reading of -1 stands for a failed one, as a real charge lies between 0 and 1.
    EXPECT_EQ(nlohmann::json::parse(result.out)["subviews"][0]["lastReading"], -1.0);
    EXPECT_NE(result.err.find("Error in CFArrayGetCount"), std::string::npos);
}

TEST_F(QuorvelSimTest, ShotDrawsTheBarAlone) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    ASSERT_EQ(sim({"defaults", "write", "enabled", "-bool", "true"}).exitCode, 0);
    ASSERT_EQ(sim({"battery", "--current", "57", "--max", "100"}).exitCode, 0);
    const std::string png = folder.root().string() + "/bar.png";
    // With --bare the status bar's items are left out, so a pixel outside the bar is transparent
    // and its edges can be checked exactly.
    auto result = sim({"shot", "--bare", "--width", "100", "--height", "20", "--out", png});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    PngImage image(png);
    // 100 by 20 points at the default scale of 2.
    ASSERT_EQ(image.width(), 200);
    ASSERT_EQ(image.height(), 40);
    const Pixel orange{255, 128, 0, 255};
    EXPECT_TRUE(near(image.at(0, 0), orange, 3));
    // The bar ends at 57 percent of 200 pixels, column 114. Columns 112 and 116 lie just inside
    // and just outside, clear of the edge itself. Row 3 is the last of its 2 points.
    EXPECT_TRUE(near(image.at(112, 3), orange, 3));
    EXPECT_EQ(image.at(116, 0), transparentPixel);
    // Row 4 is the first below the bar.
    EXPECT_EQ(image.at(0, 4), transparentPixel);
    EXPECT_EQ(image.at(199, 39), transparentPixel);
}

// A charge that reads hugely negative paints no bar, so no colour is looked for:
// the shot ends at once. (It used to search the static colours from the lowest
// integer up, for minutes; the watchdog fails the test instead of letting it hang.)
TEST_F(QuorvelSimTest, AHugelyNegativeChargeDrawsNoBarAndEndsAtOnce) {
    // The order matters: the verb sets up a normal battery first, and its files are then
    // overwritten by hand.
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    ASSERT_EQ(sim({"defaults", "write", "enabled", "-bool", "true"}).exitCode, 0);
    ASSERT_EQ(sim({"battery", "--current", "57", "--max", "100"}).exitCode, 0);
    // Written straight into the file, since the battery verb does not take a negative charge. This
    // is the lowest 32-bit integer, over a maximum of 1.
    folder.write("/device/sys/class/power_supply/BAT0/charge_now", "-2147483648\n");
    folder.write("/device/sys/class/power_supply/BAT0/charge_full", "1\n");
    const std::string png = folder.root().string() + "/negative.png";
    // Killed after 10 seconds, timeout ends with a code other than 0, so a hang fails the next
    // check.
    auto shot = runCommand({"/usr/bin/timeout", "--signal=KILL", "10", QUORVEL_SIM, "shot", "--device",
                            folder.root().string() + "/device", "--bare", "--width", "100", "--out", png});
    ASSERT_EQ(shot.exitCode, 0) << shot.err;

    PngImage image(png);
    ASSERT_TRUE(image.valid());
    // ASSERT stops at the first painted pixel and names it, instead of printing a failure for each
    // one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.at(x, y), transparentPixel) << x << ", " << y;
}

TEST_F(QuorvelSimTest, ShotOfAFullStatusBarShowsItsItemsOverTheBar) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    ASSERT_EQ(sim({"defaults", "write", "enabled", "-bool", "true"}).exitCode, 0);
    // 20 points is the height of the whole status bar, so the bar lies behind the items
    // everywhere.
    ASSERT_EQ(sim({"defaults", "write", "barHeight", "-float", "20"}).exitCode, 0);
    ASSERT_EQ(sim({"battery", "--current", "100", "--max", "100"}).exitCode, 0);
    const std::string png = folder.root().string() + "/full.png";
    // At scale 1 a pixel is a point, so the coordinates below can be read as points.
    ASSERT_EQ(sim({"shot", "--scale", "1", "--out", png}).exitCode, 0);
    PngImage image(png);
    ASSERT_EQ(image.width(), 320);
    // The bar fills the status bar, behind the time, which stays white.
    EXPECT_EQ(image.at(100, 10), greenPixel);
    // Counts white pixels in the middle 40 columns, where the time stands. A count does not depend
    // on the shape of the digits.
    int white = 0;
    for (int x = 140; x < 180; ++x)
        for (int y = 0; y < 20; ++y) white += image.at(x, y) == whitePixel;
    EXPECT_GT(white, 20);
}

// Covers each type the verb can write, then a deletion, then the two forms in which the whole file
// can be printed.
TEST_F(QuorvelSimTest, DefaultsWritesReadsAndDeletesSettings) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    // Checked before the first write, because that write creates the file.
    EXPECT_NE(sim({"defaults", "read"}).exitCode, 0) << "no settings file yet";
    // One setting for each type option. YES is one of the accepted words for true, and it is read
    // back as 1.
    for (auto write : std::vector<std::vector<std::string>>{{"enabled", "-bool", "YES"},
                                                             {"vertPos", "-int", "2"},
                                                             {"barHeight", "-float", "2.9"},
                                                             {"fullColor", "-string", "ff00ff00"}}) {
        // The loop takes each list by value, so the verb and its action can be put in front of it.
        write.insert(write.begin(), {"defaults", "write"});
        ASSERT_EQ(sim(write).exitCode, 0);
    }
    EXPECT_EQ(sim({"defaults", "read", "enabled"}).out, "1\n");
    EXPECT_EQ(sim({"defaults", "read", "vertPos"}).out, "2\n");
    EXPECT_EQ(sim({"defaults", "read", "barHeight"}).out, "2.9\n");
    EXPECT_EQ(sim({"defaults", "read", "fullColor"}).out, "ff00ff00\n");
    ASSERT_EQ(sim({"defaults", "delete", "vertPos"}).exitCode, 0);
    // A key that is gone is an error, not an empty answer.
    EXPECT_NE(sim({"defaults", "read", "vertPos"}).exitCode, 0);
    auto all = sim({"defaults", "read", "--xml"});
    EXPECT_NE(all.out.find("<key>fullColor</key>"), std::string::npos);
    EXPECT_EQ(all.out.find("vertPos"), std::string::npos);
    // The tool's own text form: keys sorted, reals and texts that need it quoted.
    ASSERT_EQ(sim({"defaults", "write", "label text", "-string", "a \"b\""}).exitCode, 0);
    // A text of letters and digits such as ff00ff00 stands bare. The space in "label text" calls
    // for quotes, and the quotes inside its value are escaped with a backslash.
    EXPECT_EQ(sim({"defaults", "read"}).out,
              "{\n"
              "    barHeight = \"2.9\";\n"
              "    enabled = 1;\n"
              "    fullColor = ff00ff00;\n"
              "    \"label text\" = \"a \\\"b\\\"\";\n"
              "}\n");
}

// The array is well-formed property-list XML, but settings need a dictionary at the top, so the
// verb must refuse instead of replacing it.
TEST_F(QuorvelSimTest, DefaultsLeavesAFileItCannotReadAlone) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    const std::string path = "/device" + std::string(QuorvelSettingsFile::path);
    folder.write(path, "<plist><array/></plist>");
    auto result = sim({"defaults", "write", "enabled", "-bool", "true"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("not a readable property-list dictionary"), std::string::npos) << result.err;
    // Compared byte for byte, so even the same content written in another layout would fail.
    EXPECT_EQ(folder.read(path), "<plist><array/></plist>");
}

// A save that would make a file no reader accepts is refused with the reason,
// and the settings stay readable.
TEST_F(QuorvelSimTest, DefaultsRefusesToWriteWhatNoReaderAccepts) {
    // Two ways to pass the limit are tried: one value that is too long, and a file that fits in
    // binary but not once it is rewritten as XML.
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    const std::string path = "/device" + std::string(QuorvelSettingsFile::path);
    ASSERT_EQ(sim({"defaults", "write", "enabled", "-bool", "true"}).exitCode, 0);
    // The exact bytes before the refused write, to show that the file was neither emptied nor cut
    // short.
    const std::string before = folder.read(path);

    // A text of 70000 characters is over the limit of 65536 by itself.
    auto longText = sim({"defaults", "write", "fullColor", "-string", std::string(70000, 'f')});
    EXPECT_EQ(longText.exitCode, 1);
    EXPECT_NE(longText.err.find("more than the 65536 that readers accept"), std::string::npos) << longText.err;
    EXPECT_EQ(folder.read(path), before);
    EXPECT_EQ(sim({"defaults", "read", "enabled"}).out, "1\n");

    // 254 arrays deep: a few hundred bytes in binary, 69 KB as indented XML.
    std::string deep = "<plist><dict><key>enabled</key><true/><key>a</key>";
    // In indented XML each level's two tags stand one step further in, about 254 * 255 = 64770
    // steps altogether, which is why the text grows so much larger than the binary.
    for (int i = 0; i < 254; ++i) deep += "<array>";
    for (int i = 0; i < 254; ++i) deep += "</array>";
    deep += "</dict></plist>";
    // Stored in binary, the file is small enough for readers, so the test starts from settings
    // that are valid.
    folder.write(path, binaryPlist(deep));
    const std::string binary = folder.read(path);

    // The new key is tiny, but saving it turns the whole file into XML, and that is what goes over
    // the limit.
    auto grown = sim({"defaults", "write", "counter", "-int", "1"});
    EXPECT_EQ(grown.exitCode, 1);
    EXPECT_NE(grown.err.find("readers accept; the file is left as it was"), std::string::npos) << grown.err;
    EXPECT_EQ(folder.read(path), binary);
    // The old file is still read, so a refused write costs the user nothing.
    EXPECT_EQ(sim({"defaults", "read", "enabled"}).out, "1\n");
}

TEST_F(QuorvelSimTest, SettingsPlaysStepsAndPrintsThePage) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    // A step may come as separate words, like open Quorvel, or as one quoted argument, like "step
    // height +". Toggling comes first, because it makes the file that the height is then stored
    // in.
    auto result = sim({"settings", "open", "Quorvel", "toggle", "enabled", "step height +", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto page = nlohmann::json::parse(result.out);
    EXPECT_EQ(page["class"], "QuorvelListController");
    bool enabledShown = false, heightShown = false;
    // The rows are searched by id, so the test holds whatever their order or the number of rows
    // beside them.
    for (const auto& row : page["rows"]) {
        enabledShown |= row["id"] == "enabled" && row["value"] == "on";
        // The default of 2 and one step up.
        heightShown |= row["id"] == "height" && row["value"] == "3 pixels";
    }
    EXPECT_TRUE(enabledShown && heightShown) << result.out;
    // Read by another process, so the value is in the settings file and not just on the page.
    EXPECT_EQ(sim({"defaults", "read", "barHeight"}).out, "3\n");

    const std::string png = folder.root().string() + "/page.png";
    // Taking a shot is one of the steps, and the page is still printed as text at the end.
    const auto colours = sim({"settings", "open", "Quorvel", "open", "Bar colours", "shot", png});
    ASSERT_EQ(colours.exitCode, 0) << colours.err;
    // The title comes first, then the rows; 50 percent is where the stepper starts.
    EXPECT_TRUE(colours.out.starts_with("Bar colours\n  Pick a colour\n  Percent: 50 %\n")) << colours.out;
    PngImage image(png);
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 1136);
}

// A folder outside the device that a link inside it points to; whatever a verb
// does to the device, nothing out there changes.
struct LinkCase {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores
    // only.
    const char* name;
    const char* link;  // inside the device, pointing to the outside folder
    std::vector<std::string> outsideFiles;  // made in the outside folder
    std::vector<std::string> verb;
};

// Inherits sim and the temporary folder, and adds the case to run as its parameter.
class QuorvelSimLinkTest : public QuorvelSimTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    // Every file under the folder with its content.
    static std::map<std::string, std::string> contents(const std::filesystem::path& folder) {
        // Keyed by the path within the folder and kept in order, so two snapshots can be compared
        // whole, whatever order the files were found in.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            // Binary mode, so that the content is compared byte for byte.
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), folder).string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
};

// The snapshot is taken before the link exists and compared after the verb, so a file changed,
// removed or added behind the link is noticed.
TEST_P(QuorvelSimLinkTest, RemovesTheLinkAndNothingBehindIt) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    const std::filesystem::path device = folder.root() / "device";
    const std::filesystem::path outside = folder.root() / "outside";
    for (const auto& file : GetParam().outsideFiles) folder.write("/outside/" + file, "precious " + file);
    const auto before = contents(outside);
    const std::filesystem::path link = device / GetParam().link;
    // The device's own folder has to go first, because a link cannot be made where something
    // already stands.
    std::filesystem::remove_all(link);
    std::filesystem::create_directory_symlink(outside, link);

    auto result = sim(GetParam().verb);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(contents(outside), before);
    // The verb must replace the link with a real folder or remove it; leaving it in place fails
    // even if nothing was written through it.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    // The device must still work afterwards, so the verb has put back what it needs in the link's
    // place.
    auto views = sim({"views", "--json"});
    EXPECT_EQ(views.exitCode, 0) << views.err;
}

// The link is either the folder the verb works in or one further up the path. The outside files
// carry the names the verb would write or delete, so following the link would show at once.
INSTANTIATE_TEST_SUITE_P(
    Links, QuorvelSimLinkTest,
    ::testing::Values(
        LinkCase{"battery_under_a_linked_sys",
                 "sys",
                 {"class/power_supply/BAT0/charge_now", "class/power_supply/BAT0/type"},
                 {"battery", "--current", "5", "--max", "10"}},
        LinkCase{"none_over_a_linked_power_supply",
                 "sys/class/power_supply",
                 {"BAT0/charge_now", "AC/online"},
                 {"battery", "--none"}},
        LinkCase{"host_under_a_linked_class", "sys/class", {"power_supply/BAT0/capacity"}, {"battery", "--host"}},
        LinkCase{"init_under_a_linked_library",
                 "Library",
                 {"MobileSubstrate/DynamicLibraries/Quorvel.dylib", "PreferenceBundles/Quorvel.bundle/Quorvel.plist"},
                 {"init"}},
        LinkCase{"init_over_a_linked_bundle",
                 "Library/PreferenceBundles/Quorvel.bundle",
                 {"Quorvel.plist", "Info.plist"},
                 {"init"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The command line's conventions, each a command on a fresh device (with the
// battery at 80 of 100 and no settings file) and what it must answer. "{device}"
// stands for the device folder.
struct Convention {
    // Used as the test's name, so it is kept to letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    // 0 also covers commands that succeed with a warning, 1 a proper command that could not be
    // carried out, and 2 a mistake in the command line.
    int exitCode;
    std::vector<std::string> out, err;  // parts each stream must hold; err empty: nothing on it
};

// Each case starts from a device made by init alone, so the cases can run in any order.
class QuorvelSimConventionTest : public QuorvelSimTest, public ::testing::WithParamInterface<Convention> {
protected:
    std::string withDevice(std::string text) const {
        const std::string device = (folder.root() / "device").string();
        // 8 is the length of the placeholder. The search starts over after each replacement, which
        // ends because the path put in does not contain the placeholder.
        for (auto at = text.find("{device}"); at != std::string::npos; at = text.find("{device}"))
            text.replace(at, 8, device);
        return text;
    }
};

// Checks parts of each stream instead of whole outputs, so a message may gain words without
// breaking a case, as long as the listed parts stay.
TEST_P(QuorvelSimConventionTest, Answers) {
    const Convention& c = GetParam();
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    // Without a verb there is no place for --device: sim would put it after --version as if that
    // were the verb. Such commands are run as they stand.
    const auto result = c.arguments.empty() || c.arguments[0].starts_with("--")
                            ? runCommand([&] {
                                  std::vector<std::string> arguments{QUORVEL_SIM};
                                  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
                                  return arguments;
                              }())
                            : sim(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    for (const auto& part : c.out) EXPECT_NE(result.out.find(withDevice(part)), std::string::npos) << result.out;
    for (const auto& part : c.err) EXPECT_NE(result.err.find(withDevice(part)), std::string::npos) << result.err;
    // An empty list for the error stream is a check of its own, that nothing is on it. An empty
    // list for the output checks nothing.
    if (c.err.empty()) EXPECT_EQ(result.err, "");
    // Mistakes in the command line are told in one line, without the usage text after it.
    if (c.exitCode == 2) EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "one line";
}

// Limits are tried from both sides, for example a width of 0 and one of 1e300. Parts that end in a
// line break also fix where the message ends.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, QuorvelSimConventionTest,
    ::testing::Values(
        Convention{"version", {"--version"}, 0, {"quorvel-sim 0."}, {}},
        Convention{"views_help", {"views", "--help"}, 0, {"--device", "--json", "--width", "--passes", "--resize"}, {}},
        Convention{"battery_help", {"battery", "--help"}, 0, {"--device", "--json", "--charging", "--none"}, {}},
        Convention{"defaults_help", {"defaults", "--help"}, 0, {"--device", "read [--xml]", "-boolean"}, {}},
        Convention{"settings_help", {"settings", "--help"}, 0, {"--device", "--json", "--full", "scroll X"}, {}},
        Convention{"width_not_a_number", {"views", "--width", "abc"}, 2, {}, {"quorvel-sim views: --width: not a number: abc\n"}},
        Convention{"width_nan", {"views", "--width", "nan"}, 2, {}, {"--width: not a number: nan"}},
        Convention{"width_zero", {"views", "--width", "0"}, 2, {}, {"--width: must be at least 1\n"}},
        Convention{"width_huge", {"shot", "--width", "1e300", "--out", "x.png"}, 2, {}, {"--width: must be at most 10000\n"}},
        Convention{"scale_small", {"shot", "--scale", "0", "--out", "x.png"}, 2, {}, {"--scale: must be at least 0.1\n"}},
        Convention{"current_huge", {"battery", "--current", "99999999999999999999", "--max", "5"}, 2, {},
                   {"--current: must be at most 2147483647\n"}},
        Convention{"current_fraction", {"battery", "--current", "2.5", "--max", "5"}, 2, {},
                   {"--current: not a whole number: 2.5\n"}},
        Convention{"unknown_option", {"views", "--colour"}, 2, {}, {"--colour"}},
        Convention{"no_verb", {}, 2, {}, {"quorvel-sim: "}},
        Convention{"unknown_verb", {"frobnicate"}, 2, {},
                   {"quorvel-sim: \"frobnicate\" is no verb; the verbs are init, battery, views, shot, defaults, "
                    "settings, run, day and flow\n"}},
        Convention{"empty_key", {"defaults", "write", "", "-string", "x"}, 2, {}, {"the key is empty"}},
        Convention{"bad_type", {"defaults", "write", "x", "-date", "1"}, 2, {}, {"-bool, -int, -float or -string"}},
        Convention{"long_type_words", {"defaults", "write", "enabled", "-boolean", "yes"}, 0, {}, {}},
        Convention{"integer_type_word", {"defaults", "write", "vertPos", "-integer", "2"}, 0, {}, {}},
        Convention{"battery_lists_power_sources", {"battery"}, 0,
                   {"BAT0\n", "  state:        discharging\n", "  percentage:   80%\n", "  charge-now:   80 µAh\n",
                    "  charge-full:  100 µAh\n"},
                   {}},
        Convention{"battery_json", {"battery", "--json"}, 0, {"\"name\": \"BAT0\"", "\"percentage\": 80.0"}, {}},
        Convention{"charge_above_maximum", {"battery", "--current", "120", "--max", "100"}, 0, {"battery at 120 of 100"},
                   {"warning: the charge 120 is above its maximum 100"}},
        Convention{"maximum_zero", {"battery", "--current", "5", "--max", "0"}, 0, {}, {"warning: a maximum of 0"}},
        Convention{"charging", {"battery", "--current", "5", "--max", "10", "--charging"}, 0, {"5 of 10, charging"}, {}},
        Convention{"battery_discharge", {"battery", "--discharge", "12"}, 0,
                   {"battery at 80 of 100, Discharging; running down at 12 % an hour"}, {}},
        Convention{"battery_charge_from_a_charge", {"battery", "--current", "50", "--max", "100", "--charge", "40"}, 0,
                   {"battery at 50 of 100, Charging; charging at 40 % an hour"}, {}},
        Convention{"battery_hold", {"battery", "--hold"}, 0, {"held there"}, {}},
        Convention{"battery_rate_zero", {"battery", "--discharge", "0"}, 2, {}, {"--discharge: must be at least 0.001\n"}},
        Convention{"battery_rate_huge", {"battery", "--charge", "5000"}, 2, {}, {"--charge: must be at most 1000\n"}},
        Convention{"battery_two_models", {"battery", "--discharge", "5", "--hold"}, 2, {}, {"excludes"}},
        Convention{"battery_from_without_replay", {"battery", "--from", "5"}, 2, {}, {"--from requires --replay"}},
        Convention{"battery_replay_missing_file", {"battery", "--replay", "/no/such/day.dat"}, 1, {},
                   {"quorvel-sim battery: /no/such/day.dat: cannot open"}},
        Convention{"short_colour_text", {"defaults", "write", "fullColor", "-string", "ff00"}, 0, {},
                   {"warning: \"ff00\" is not 8 hex digits"}},
        Convention{"short_pick", {"settings", "open", "Quorvel", "open", "Bar colours", "pick", "ff00"}, 0,
                   {"color: ff00\n"}, {"step \"pick ff00\": warning: \"ff00\" has 4 digits, not 8", "transparent"}},
        Convention{"colour_button_without_a_file",
                   {"settings", "open", "Quorvel", "open", "Bar colours", "tap", "setFullColor"}, 0, {},
                   {"warning: there is no settings file at {device}/var/mobile/Library/Preferences/"
                    "com.veskarin.quorvel.plist, so nothing was stored"}},
        Convention{"read_without_a_file", {"defaults", "read"}, 1, {},
                   {"no settings file at {device}/var/mobile/Library/Preferences/com.veskarin.quorvel.plist\n"}},
        Convention{"shot_into_a_missing_folder", {"shot", "--out", "/no/such/folder/x.png"}, 1, {},
                   {"quorvel-sim shot: cannot write /no/such/folder/x.png: "}},
        Convention{"settings_shot_into_a_missing_folder", {"settings", "shot", "/no/such/folder/x.png"}, 1, {},
                   {"step \"shot /no/such/folder/x.png\": cannot write /no/such/folder/x.png: "}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both the settings and the battery are changed first, so that starting over has something to undo
// in each.
TEST_F(QuorvelSimTest, InitFreshStartsOverOnlyOnASimulatedDevice) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    ASSERT_EQ(sim({"defaults", "write", "enabled", "-bool", "true"}).exitCode, 0);
    ASSERT_EQ(sim({"battery", "--none"}).exitCode, 0);
    ASSERT_EQ(sim({"init", "--fresh"}).exitCode, 0);
    EXPECT_EQ(sim({"defaults", "read"}).exitCode, 1) << "no settings file any more";
    EXPECT_NE(sim({"battery"}).out.find("percentage:   80%"), std::string::npos) << "the first battery again";

    // A folder with a file in it but none of a device's marks, which --fresh must refuse to empty.
    folder.write("/plain/keep", "precious");
    // Run directly, because sim would name the test's own device folder instead of this one.
    auto result = runCommand({QUORVEL_SIM, "init", "--fresh", "--device", (folder.root() / "plain").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("--fresh removes only a simulated device"), std::string::npos) << result.err;
    // The refusal has to come before anything is removed, not halfway through.
    EXPECT_EQ(folder.read("/plain/keep"), "precious");
}

// Every entry of the device that is not a link, with its mode bits the
// group's and others' permissions allow.
std::vector<std::string> openToOthers(const fs::path& root) {
    // Gives the paths themselves, so a failed comparison with the empty list prints which entries
    // are open.
    std::vector<std::string> open;
    // The root is checked apart, since the iterator gives what is inside a folder but not the
    // folder itself.
    if ((fs::status(root).permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
        open.push_back(root.string());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Asking for a link's status gives that of its target, which may lie outside the device,
        // so links are passed over.
        if (entry.is_symlink()) continue;
        if ((entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
            open.push_back(entry.path().string());
    }
    return open;
}

// The device folder is its owner's: init closes a folder and the files that
// were open to others, and the verbs that write the settings or the battery
// anew keep them closed. A folder that another user can write to, or that is
// another user's, is refused by every verb with the reason.
TEST_F(QuorvelSimTest, TheDeviceFolderIsItsOwnersAlone) {
    const fs::path device = folder.root() / "device";
    // Makes the device folder and a settings file before init runs, so that init meets entries it
    // did not create itself.
    folder.write("/device" + std::string(QuorvelSettingsFile::path), "<plist><dict/></plist>");
    // Mode 0755 lets others read but not write. That is the case init puts right on its own; a
    // folder others can write to is refused further down.
    for (const auto& entry : fs::recursive_directory_iterator(device)) fs::permissions(entry.path(), fs::perms(0755));
    fs::permissions(device, fs::perms(0755));
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    // Read, write and search for the owner, and nothing for anyone else.
    EXPECT_EQ(fs::status(device).permissions(), fs::perms::owner_all);
    EXPECT_EQ(openToOthers(device), std::vector<std::string>{});

    // Verbs that write their files anew, which gives each new file a mode of its own. The list
    // goes through the battery's states so that its files are removed and made again.
    for (const auto& rewrite : std::vector<std::vector<std::string>>{
             {"defaults", "write", "enabled", "-bool", "true"},
             {"settings", "open", "Quorvel", "toggle", "enabled"},
             {"battery", "--current", "40", "--max", "100", "--charging"},
             {"battery", "--none"},
             {"battery", "--current", "30", "--max", "100"}}) {
        ASSERT_EQ(sim(rewrite).exitCode, 0) << rewrite[0];
        EXPECT_EQ(openToOthers(device), std::vector<std::string>{}) << "after " << rewrite[0] << " " << rewrite[1];
    }

    // Added to the bits already there, so only write access for others is new.
    fs::permissions(device, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    // Verbs that merely read are refused as well as init, which does not close such a folder by
    // itself.
    for (const auto& verb : std::vector<std::vector<std::string>>{{"init"}, {"battery"}, {"defaults", "read"}, {"views"}}) {
        const auto result = sim(verb);
        EXPECT_EQ(result.exitCode, 1) << verb[0];
        EXPECT_NE(result.err.find("other users can write to the device folder " + device.string()), std::string::npos)
            << result.err;
        // The message must also tell the user the command that puts it right.
        EXPECT_NE(result.err.find("chmod go-w"), std::string::npos) << result.err;
    }
    // Closed again, so that the next refusal can only come from the owner and not from the mode.
    fs::permissions(device, fs::perms::owner_all);
    // Giving a folder to another user takes root, so this part is skipped for anyone else.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(device.c_str(), 65534, 65534), 0);
        const auto result = sim({"battery"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("belongs to another user"), std::string::npos) << result.err;
        // Handed back to root, so the last check runs on the test's own folder again.
        ASSERT_EQ(chown(device.c_str(), 0, 0), 0);
    }
    // Nothing of the refusals sticks: with the mode and the owner restored, the same device works.
    EXPECT_EQ(sim({"battery"}).exitCode, 0);
}

// The same failure is reached by two routes, the shot verb and a shot step in the settings, and
// neither may add the path a second time.
TEST_F(QuorvelSimTest, MessagesNameAFileOnce) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"shot", "--out", "/no/such/folder/x.png"},
                                                                        {"settings", "shot", "/no/such/folder/x.png"}}) {
        const auto result = sim(arguments);
        const std::string failure = "cannot write /no/such/folder/x.png";
        const auto first = result.err.find(failure);
        ASSERT_NE(first, std::string::npos) << result.err;
        // The second search starts behind the first hit, so it finds something only if the message
        // repeats itself.
        EXPECT_EQ(result.err.find(failure, first + failure.size()), std::string::npos) << result.err;
    }
}

// The outcome depends on the machine that runs the test, so it accepts both answers but demands
// that the message fits the one given.
TEST_F(QuorvelSimTest, BatteryHostSaysWhenTheMachineHasNoBattery) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    auto result = sim({"battery", "--host"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Asks the device what was copied into it, instead of looking at the machine's own files, so
    // the test needs no rule of its own for what counts as a battery.
    const bool machineHasBattery = sim({"battery"}).out.find("no power source") == std::string::npos;
    if (machineHasBattery) EXPECT_EQ(result.err, "");
    else EXPECT_NE(result.err.find("this machine has no battery"), std::string::npos) << result.err;
}

// A wrong command and a part of the message it must give, often just the name of the option at
// fault.
struct Misuse {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

// Needs nothing beyond the base fixture; it exists to give the tests their parameter.
class QuorvelSimMisuseTest : public QuorvelSimTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(QuorvelSimMisuseTest, FailsWithAMessage) {
    // The one case about a missing device must run without init; the others need a device, or they
    // would fail for that reason instead of their own.
    if (std::string(GetParam().name) != "unknown_device") ASSERT_EQ(sim({"init"}).exitCode, 0);
    auto result = sim(GetParam().arguments);
    EXPECT_NE(result.exitCode, 0);
    // Codes from 128 up stand for an end by a signal, so a crash is not mistaken for a proper
    // refusal.
    EXPECT_LT(result.exitCode, 128) << "ended by a signal";
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

// Here any failing code below 128 will do. Where the exact code or wording matters, as for a width
// of 0, the conventions above have a case of their own.
INSTANTIATE_TEST_SUITE_P(
    Arguments, QuorvelSimMisuseTest,
    ::testing::Values(Misuse{"unknown_device", {"views"}, "no simulated device"},
                      Misuse{"battery_charging_without_a_charge", {"battery", "--charging"}, "--current"},
                      Misuse{"battery_current_without_max", {"battery", "--current", "5"}, "--max"},
                      Misuse{"battery_not_a_number", {"battery", "--current", "abc", "--max", "5"}, "--current"},
                      Misuse{"battery_negative", {"battery", "--current", "-5", "--max", "5"}, "--current"},
                      Misuse{"battery_two_choices", {"battery", "--none", "--host"}, "excludes"},
                      Misuse{"views_zero_width", {"views", "--width", "0"}, "--width"},
                      Misuse{"views_unknown_option", {"views", "--colour"}, "--colour"},
                      Misuse{"shot_without_out", {"shot"}, "--out"},
                      Misuse{"shot_into_a_missing_folder", {"shot", "--out", "/no/such/folder/x.png"}, "cannot write"},
                      Misuse{"shot_huge_width", {"shot", "--width", "1e300", "--out", "x.png"}, "--width"},
                      Misuse{"defaults_bad_type", {"defaults", "write", "x", "-date", "1"}, "-bool, -int"},
                      Misuse{"defaults_bad_bool", {"defaults", "write", "x", "-bool", "maybe"}, "-bool takes"},
                      Misuse{"defaults_bad_float", {"defaults", "write", "x", "-float", "nan"}, "-float takes"},
                      Misuse{"defaults_no_action", {"defaults"}, "usage"},
                      Misuse{"settings_unknown_row", {"settings", "open", "Nothing"}, "Nothing"},
                      Misuse{"settings_unknown_step", {"settings", "jump", "x"}, "is no step"},
                      Misuse{"settings_missing_argument", {"settings", "step", "height"}, "needs 2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
