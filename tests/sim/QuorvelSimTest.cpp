// Runs the quorvel-sim command as a user would, in a child process.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/Command.h"
#include "support/TemporaryDevice.h"

namespace {

class QuorvelSimTest : public ::testing::Test {
protected:
    // Puts the device option right after the subcommand: views --json runs as views --device
    // <folder>/device --json. Without a subcommand there is no position 2 to insert at, so the
    // size check must stay.
    CommandResult sim(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QUORVEL_SIM);
        if (arguments.size() > 1) {
            arguments.insert(arguments.begin() + 2, "--device");
            arguments.insert(arguments.begin() + 3, folder.root().string() + "/device");
        }
        return runCommand(arguments);
    }

    // The body is the XML of the keys and values inside the dictionary. Each call gives the whole
    // file, so keys from an earlier call do not carry over.
    void writeSettings(const std::string& body) {
        folder.write("/device/var/mobile/Library/Preferences/com.veskarin.quorvel.plist",
                     "<plist version=\"1.0\"><dict>" + body + "</dict></plist>");
    }

    TemporaryDevice folder;  // only a temporary folder here; the device lives inside it
};

TEST_F(QuorvelSimTest, ViewsShowsTheBarOfAFreshDeviceOnceEnabled) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    auto before = sim({"views", "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(nlohmann::json::parse(before.out)["subviews"].size(), 3u) << "only the status bar's own items";

    // No height is given, so the bar takes the default of 2. At the bottom of a status bar 20 high
    // its y is 20 - 2 = 18, and the reading is 57 / 100 = 0.57.
    writeSettings("<key>enabled</key><true/><key>vertPos</key><integer>2</integer>");
    ASSERT_EQ(sim({"battery", "--current", "57", "--max", "100"}).exitCode, 0);
    // Three layout passes must still leave one bar, four subviews in all, and the resize must
    // widen the bar together with the status bar.
    auto after = sim({"views", "--json", "--passes", "3", "--resize", "480"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    auto tree = nlohmann::json::parse(after.out);
    EXPECT_EQ(tree["class"], "UIStatusBar");
    EXPECT_EQ(tree["frame"], nlohmann::json::parse("[0, 0, 480, 20]"));
    ASSERT_EQ(tree["subviews"].size(), 4u);
    // Index 0 is the rearmost subview, so the bar lies behind the status bar's own items.
    const auto& bar = tree["subviews"][0];
    EXPECT_EQ(bar["class"], "QuorvelView");
    EXPECT_EQ(bar["tag"], 6891);
    EXPECT_EQ(bar["frame"], nlohmann::json::parse("[0, 18, 480, 2]"));
    EXPECT_DOUBLE_EQ(bar["lastReading"].get<double>(), 0.57);

    // Without a resize the width is 320. The two leading spaces are the indentation of a subview
    // in the text form.
    auto text = sim({"views"});
    EXPECT_NE(text.out.find("  QuorvelView frame=(0, 18, 320, 2) tag=6891 lastReading=0.57\n"), std::string::npos)
        << text.out;
}

// A failed reading shows as -1 in the view and as an error on the error stream. The command itself
// still succeeds, and its standard output stays valid JSON.
TEST_F(QuorvelSimTest, BatteryWithoutPowerSourcesReadsAsFailed) {
    ASSERT_EQ(sim({"init"}).exitCode, 0);
    writeSettings("<key>enabled</key><true/>");
    ASSERT_EQ(sim({"battery", "--none"}).exitCode, 0);
    auto result = sim({"views", "--json"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(result.out)["subviews"][0]["lastReading"], -1.0);
    EXPECT_NE(result.err.find("Error in CFArrayGetCount"), std::string::npos);
}

// The message is a part of the error text that must appear; for most cases it is the option at
// fault, so a failure for another reason does not pass.
struct Misuse {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

class QuorvelSimMisuseTest : public QuorvelSimTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(QuorvelSimMisuseTest, FailsWithAMessage) {
    // The device is made first for all cases but the one about a missing device. Otherwise each
    // command could fail for want of a device and its arguments would go untested.
    if (std::string(GetParam().name) != "unknown_device") ASSERT_EQ(sim({"init"}).exitCode, 0);
    auto result = sim(GetParam().arguments);
    EXPECT_NE(result.exitCode, 0);
    // A crash would also give a nonzero exit code, so codes from 128 up, taken here as an end by a
    // signal, are ruled out.
    EXPECT_LT(result.exitCode, 128) << "ended by a signal";
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, QuorvelSimMisuseTest,
    ::testing::Values(Misuse{"unknown_device", {"views"}, "no simulated device"},
                      Misuse{"battery_without_a_choice", {"battery"}, "--current"},
                      Misuse{"battery_current_without_max", {"battery", "--current", "5"}, "--max"},
                      Misuse{"battery_not_a_number", {"battery", "--current", "abc", "--max", "5"}, "--current"},
                      Misuse{"battery_negative", {"battery", "--current", "-5", "--max", "5"}, "--current"},
                      Misuse{"battery_two_choices", {"battery", "--none", "--host"}, "excludes"},
                      Misuse{"views_zero_width", {"views", "--width", "0"}, "--width"},
                      Misuse{"views_unknown_option", {"views", "--colour"}, "--colour"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
