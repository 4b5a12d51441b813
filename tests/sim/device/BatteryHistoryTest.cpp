// UPower charge histories read from real files, as a laptop's upowerd leaves them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "BatteryHistory.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;
using State = BatteryHistory::State;

class BatteryHistoryTest : public ::testing::Test {
protected:
    // Writes a history file into the machine's UPower folder of the temporary device.
    fs::path write(const std::string& name, const std::string& content) {
        folder.write("/var/lib/upower/" + name, content);
        return folder.path("/var/lib/upower/" + name);
    }

    // The error a file's content gives, or "" when it reads.
    std::string errorOf(const std::string& content) {
        try {
            // Each content goes under the same name, so the path in the errors is the same for all
            // and a test can compare whole messages. It relies on write replacing what was there.
            BatteryHistory::read(write("history-charge-BAT0.dat", content));
        } catch (const BatteryHistory::Error& error) {
            // Another kind of exception is not caught, so it fails the test instead of passing as
            // an error message.
            return error.what();
        }
        return "";
    }

    TemporaryDevice folder;
};

// Lines as upowerd writes them: a marker at its start, then a line per change.
constexpr const char* morning =
    "1710229272\t0.000\tunknown\n"
    "1710229275\t100.000\tfully-charged\n"
    "1710229950\t99.874\tdischarging\n"
    "1710233550\t85.874\tdischarging\n"
    "1710233550\t80.000\tdischarging\n"
    "1710237150\t80.000\tunknown\n"
    "1710240750\t60.000\tcharging\n";

TEST_F(BatteryHistoryTest, ReadsEveryLineOfARealFile) {
    const auto history = BatteryHistory::read(write("history-charge-DELL_GPM0365-59.dat", morning));
    // The marker counts as a line although it carries no charge, and so do both lines of the same
    // second: reading drops nothing.
    ASSERT_EQ(history.lines().size(), 7u);
    EXPECT_EQ(history.firstTime(), 1710229272);
    EXPECT_EQ(history.lastTime(), 1710240750);
    EXPECT_EQ(history.lines()[2].time, 1710229950);
    EXPECT_DOUBLE_EQ(history.lines()[2].percent, 99.874);
    EXPECT_EQ(history.lines()[2].state, State::discharging);
    EXPECT_EQ(history.name(), folder.path("/var/lib/upower/history-charge-DELL_GPM0365-59.dat").string());
}

TEST_F(BatteryHistoryTest, ChargeIsInterpolatedAndStateIsTheLinesAtOrBefore) {
    const auto history = BatteryHistory::parse(morning, "morning");
    struct Case {
        double time;
        double percent, slope, end;
        State state;
    };
    // 99.874 to 85.874 is 14 % in the 3600 seconds between those lines. Half of that time in, at
    // 1710231750, 7 % has gone and 92.874 is left.
    const double hourly = -14.0 / 3600;
    // After the last line nothing changes any more, so that piece has no end.
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // Before the first line: the first charge and the first line's state.
        {1710220000, 100, 0, 1710229272, State::unknown},
        // The boot marker carries no charge: the first charge holds before it too.
        {1710229272, 100, 0, 1710229275, State::unknown},
        // Between one line and the next, linearly.
        {1710229275, 100, -0.126 / 675, 1710229950, State::fullyCharged},
        {1710229950, 99.874, hourly, 1710233550, State::discharging},
        {1710231750, 92.874, hourly, 1710233550, State::discharging},
        // Two lines in one second: the charge jumps to the last of them. A
        // marker an hour later carries none, so it runs from 80 to 60 across it;
        // the state is unknown after the marker.
        {1710233550, 80, -20.0 / 7200, 1710237150, State::discharging},
        {1710237150, 70, -20.0 / 7200, 1710240750, State::unknown},
        {1710238950, 65, -20.0 / 7200, 1710240750, State::unknown},
        {1710240750, 60, 0, infinity, State::charging},
        {1710999999, 60, 0, infinity, State::charging},
    };
    // A piece ends at the next line even if the slope goes on, because the state may change there:
    // the marker at 1710237150 ends one piece, and the next falls at the same rate from 70,
    // halfway from 80 to 60.
    for (const Case& c : cases) {
        const auto piece = history.pieceAt(c.time);
        // Times are printed with std::fixed because the stream's usual six digits would show most
        // of them as the same 1.71023e+09 or close to it.
        EXPECT_NEAR(piece.percent, c.percent, 1e-9) << std::fixed << c.time;
        EXPECT_NEAR(piece.slope, c.slope, 1e-12) << std::fixed << c.time;
        EXPECT_EQ(piece.end, c.end) << std::fixed << c.time;
        EXPECT_EQ(piece.state, c.state) << std::fixed << c.time;
    }
}

TEST_F(BatteryHistoryTest, HandMadeFilesMayHaveBlankLinesWindowsLineEndsAndNoLastNewline) {
    // The blank lines are one of each kind, with and without a carriage return. If the return were
    // kept, it would become part of the state's name and make it an unknown one.
    const auto history = BatteryHistory::parse("\n1000\t50\tcharging\r\n\r\n1060\t51.5\tcharging", "hand-made");
    ASSERT_EQ(history.lines().size(), 2u);
    EXPECT_DOUBLE_EQ(history.lines()[0].percent, 50);
    EXPECT_DOUBLE_EQ(history.pieceAt(1030).percent, 50.75);
}

TEST_F(BatteryHistoryTest, EachBadFileGetsOneErrorNamingTheFileAndTheLine) {
    const std::string file = folder.path("/var/lib/upower/history-charge-BAT0.dat").string();
    // A good line ahead of the bad one shows that the error counts lines from 1 and names the one
    // that is wrong, here 2.
    const std::string good = "1000\t50.000\tdischarging\n";
    struct Case {
        std::string content;
        std::string error;  // after "FILE:"
    };
    // "nan" and "1e2" are numbers to many parsers and are still refused here, and a percentage
    // over 100 is an error, not cut down to 100. 4294967295 is the largest 32-bit unsigned number.
    const Case cases[] = {
        {good + "1060\t49.000\n", "2: expected 3 fields separated by tabs (time, percentage, state), found 2"},
        {good + "1060\t49.000\tdischarging\textra\n", "2: expected 3 fields separated by tabs"},
        {"1000 50.000 discharging\n", "1: expected 3 fields separated by tabs (time, percentage, state), found 1"},
        {good + "10x0\t49.000\tdischarging\n", "2: time \"10x0\" is not a whole number of seconds"},
        {good + "-1060\t49.000\tdischarging\n", "2: time \"-1060\" is not a whole number of seconds"},
        {good + "99999999999\t49.000\tdischarging\n", "2: time \"99999999999\" is out of range (0 to 4294967295)"},
        {good + "999\t49.000\tdischarging\n", "2: times go backwards (999 after 1000)"},
        {good + "1060\t100.001\tcharging\n", "2: percentage \"100.001\" is out of range (0 to 100)"},
        {good + "1060\t-0.5\tcharging\n", "2: percentage \"-0.5\" is out of range (0 to 100)"},
        {good + "1060\tnan\tcharging\n", "2: percentage \"nan\" is not a number like 57.342"},
        {good + "1060\t4,5\tcharging\n", "2: percentage \"4,5\" is not a number like 57.342"},
        {good + "1060\t1e2\tcharging\n", "2: percentage \"1e2\" is not a number like 57.342"},
        {good + "1060\t49.000\tCharging\n",
         "2: unknown state \"Charging\" (one of charging, discharging, fully-charged, pending-charge, "
         "pending-discharge, empty, unknown)"},
        {good + "1060\t49.000\tcharg\x01ng\n", "2: unknown state \"charg\\x01ng\""},
        {"", " holds no lines"},
        {"\n\n", " holds no lines"},
        {"1000\t0.000\tunknown\n1001\t0.000\tunknown\n", " holds no charge, only lines of unknown state"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf(c.content);
        // Finding the text at position 0 makes this a test of the beginning, so a case may give
        // the message in part, as the second one does.
        EXPECT_EQ(error.rfind(file + ":" + c.error, 0), 0u) << "content: " << c.content << "\nerror: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(BatteryHistoryTest, AHugeFileIsRefusedWithoutBeingRead) {
    // Sparse: a gigabyte on paper, nothing on disk. Reading it would take seconds.
    const fs::path huge = write("history-charge-huge.dat", "");
    fs::resize_file(huge, 1ull << 30);
    try {
        BatteryHistory::read(huge);
        FAIL() << "read a file of 1 GiB";
    } catch (const BatteryHistory::Error& error) {
        EXPECT_EQ(std::string(error.what()), huge.string() + ": larger than 2 MiB");
    }

    // One line padded to the limit exactly reads; a byte more does not.
    const std::string head = "1000\t57.", tail = "\tcharging\n";
    // The zeros go behind the decimal point, so the padding brings the file to the limit and
    // leaves the value at 57.
    const std::string padded = head + std::string(BatteryHistory::maximumBytes - head.size() - tail.size(), '0') + tail;
    EXPECT_DOUBLE_EQ(BatteryHistory::read(write("history-charge-padded.dat", padded)).lines()[0].percent, 57);
    // One more zero is the only difference, so it is the size that is refused and not the number.
    EXPECT_NE(errorOf(head + "0" + padded.substr(head.size())).find(": larger than 2 MiB"), std::string::npos);
}

TEST_F(BatteryHistoryTest, TooManyLinesAreRefusedAtTheFirstLineOver) {
    std::string content;
    // The loop runs to the maximum itself, so it writes one line too many, with the times 0 to
    // 50000. They rise by one, so the rule on times going backwards is not broken.
    for (std::size_t i = 0; i <= BatteryHistory::maximumLines; ++i) content += std::to_string(i) + "\t50\tcharging\n";
    // If the content were over the byte limit, the size could be refused first and the count of
    // lines would go untested.
    ASSERT_LE(content.size(), BatteryHistory::maximumBytes);
    EXPECT_EQ(errorOf(content),
              folder.path("/var/lib/upower/history-charge-BAT0.dat").string() + ":50001: more than 50000 lines");
    // Cuts the text where its last line begins, the one with time 50000, and leaves the times 0 to
    // 49999.
    content.resize(content.rfind("50000\t"));
    EXPECT_EQ(errorOf(content), "") << "50000 lines are fine";
}

TEST_F(BatteryHistoryTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    const fs::path fifo = folder.path("/var/lib/upower/history-charge-fifo.dat");
    // Nothing has been written in this test yet, so the folder for the pipe has to be made first.
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    EXPECT_THROW(BatteryHistory::read(fifo), BatteryHistory::Error);
    EXPECT_THROW(BatteryHistory::read(fifo.parent_path()), BatteryHistory::Error);
    try {
        BatteryHistory::read(folder.path("/missing.dat"));
        FAIL() << "read a missing file";
    } catch (const BatteryHistory::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  folder.path("/missing.dat").string() + ": cannot open: No such file or directory");
    }
}

TEST_F(BatteryHistoryTest, UPowerStatesBecomeTheKernelsStatusWords) {
    // Seven states share five words: an empty battery counts as discharging, and both pending
    // states as not charging, so a word does not always lead back to one state.
    const std::pair<State, const char*> cases[] = {
        {State::charging, "Charging"},
        {State::discharging, "Discharging"},
        {State::empty, "Discharging"},
        {State::fullyCharged, "Full"},
        {State::pendingCharge, "Not charging"},
        {State::pendingDischarge, "Not charging"},
        {State::unknown, "Unknown"},
    };
    for (const auto& [state, status] : cases) {
        EXPECT_EQ(batteryStatusName(BatteryHistory::powerSupplyStatus(state)), status);
        // The word UPower writes reads back as the same state.
        const std::string line = "1000\t50.000\t" + std::string(BatteryHistory::stateName(state)) + "\n";
        // The line ahead of it gives the text a charge, because a history of unknown lines alone
        // is refused. back() is then the line under test.
        EXPECT_EQ(BatteryHistory::parse("999\t50\tcharging\n" + line, "text").lines().back().state, state);
    }
}

// The examples shipped beside the page, as the build copies them.
TEST_F(BatteryHistoryTest, TheExampleRecordingsReadAndShowWhatTheirNamesSay) {
    const fs::path recordings = RECORDINGS;
    auto read = [&](const char* name) { return BatteryHistory::read(recordings / name); };
    auto count = [](const BatteryHistory& history, State state) {
        return std::count_if(history.lines().begin(), history.lines().end(),
                             [&](const BatteryHistory::Line& line) { return line.state == state; });
    };
    // The largest fall or rise within a minute.
    auto biggestJump = [](const BatteryHistory& history) {
        double jump = 0;
        const auto& lines = history.lines();
        // Starting at 1 pairs each line with the one before it and does nothing for fewer than two
        // lines. Unknown lines are left out, because a marker's 0.000 is no charge and would look
        // like a fall to nothing.
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (lines[i].time - lines[i - 1].time <= 60 && lines[i].state != State::unknown &&
                lines[i - 1].state != State::unknown)
                jump = std::max(jump, std::abs(lines[i].percent - lines[i - 1].percent));
        return jump;
    };

    const auto day = read("working-day.dat");
    EXPECT_GT(count(day, State::discharging), 100);
    EXPECT_GT(count(day, State::charging), 5) << "a lunch-time top-up";
    EXPECT_EQ(day.lines().front().state, State::unknown) << "upowerd's marker at boot";
    EXPECT_GT(day.lastTime() - day.firstTime(), 8 * 3600);

    const auto night = read("overnight-charge.dat");
    EXPECT_LT(night.lines().front().percent, 20);
    EXPECT_EQ(count(night, State::fullyCharged), 1);
    EXPECT_NEAR(night.pieceAt(double(night.lastTime()) - 3 * 3600).percent, 100, 0.1) << "full until unplugged";

    const auto calibration = read("calibration-jump.dat");
    EXPECT_GT(biggestJump(calibration), 5);
    // The two ordinary recordings must stay well under the jump, or the third would show nothing
    // special.
    EXPECT_LT(biggestJump(day), 2);
    EXPECT_LT(biggestJump(night), 2);

    for (const auto* history : {&day, &night, &calibration}) EXPECT_LE(history->lines().size(), 400u);
}

}  // namespace
