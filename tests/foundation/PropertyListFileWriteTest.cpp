// Writing property-list files: atomically, within the readers' limits, and
// without leaving temporary files behind, even when writers are killed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/NSLog.h"
#include "foundation/NSMutableDictionary.h"
#include "foundation/PropertyListFile.h"
#include "support/BinaryPlist.h"
#include "support/PropertyLists.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;

const char* const path = "/var/mobile/Library/Preferences/test.plist";

std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<array>";
    for (int i = 0; i < depth; ++i) text += "</array>";
    return text;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PropertyListFileTest, AtomicWriteReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
    TemporaryDevice device;
    device.write(path, plistXml("<dict><key>old</key><true/></dict>"));
    NSDictionary dictionary;
    ASSERT_TRUE(dictionary.writeToFile(path, true));
    EXPECT_NE(device.read(path).find("<dict/>"), std::string::npos);
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path)->count(), 0u);
    EXPECT_EQ(filesIn(device.path(path).parent_path()), std::vector<std::string>{"test.plist"});
}

// Each write makes the file anew, with the writer's umask applied, whatever
// mode the file it replaces had: a writer with umask 077 keeps it to itself.
TEST(PropertyListFileTest, EveryWriteGivesTheFileTheModeTheWritersUmaskAllows) {
    TemporaryDevice device;
    device.write(path, plistXml("<dict/>"));
    for (const auto& [mask, expected] : {std::pair{0022, 0644}, {0077, 0600}, {0027, 0640}, {0022, 0644}}) {
        const mode_t previous = umask(mask);
        const bool written = NSDictionary().writeToFile(path, true);
        umask(previous);
        ASSERT_TRUE(written);
        struct stat status {};
        ASSERT_EQ(stat(device.path(path).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode_t(expected)) << "umask " << std::oct << mask;
    }
}

TEST(PropertyListFileTest, WriteOverAFolderFailsAndLeavesItAlone) {
    TemporaryDevice device;
    device.write(std::string(path) + "/inside", "x");
    EXPECT_FALSE(NSDictionary().writeToFile(path, true));
    EXPECT_EQ(device.read(std::string(path) + "/inside"), "x");
    EXPECT_EQ(filesIn(device.path(path).parent_path()), std::vector<std::string>{"test.plist"})
        << "no temporary file is left behind";
}

TEST(PropertyListFileTest, WriteIntoAMissingFolderFailsWithoutCreatingIt) {
    TemporaryDevice device;
    EXPECT_FALSE(NSDictionary().writeToFile("/no/such/folder/file.plist", true));
    EXPECT_FALSE(device.exists("/no/such/folder"));
}

// What the readers refuse is never written: the write fails, says why in the
// log, and the old file stays; what is written reads back.
struct LimitCase {
    const char* name;
    std::string file;                                    // the file before
    std::function<void(NSMutableDictionary&)> change;  // the change made to what was read
    bool written;
};

class WriterLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(WriterLimitTest, WritesOnlyWhatReadersAccept) {
    TemporaryDevice device;
    device.write(path, GetParam().file);
    auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(settings, nullptr) << "the file before is readable";
    GetParam().change(*settings);

    NSLogCapture log;
    EXPECT_EQ(settings->writeToFile(path, true), GetParam().written);
    if (GetParam().written) {
        auto reread = NSDictionary::dictionaryWithContentsOfFile(path);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(reread->count(), settings->count());
        EXPECT_TRUE(log.lines().empty());
    } else {
        EXPECT_EQ(device.read(path), GetParam().file);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("test.plist is not written"), std::string::npos) << log.lines()[0];
    }
    EXPECT_EQ(filesIn(device.path(path).parent_path()), std::vector<std::string>{"test.plist"});
}

INSTANTIATE_TEST_SUITE_P(
    Trees, WriterLimitTest,
    ::testing::Values(
        // A binary file of a few hundred bytes with a 254-deep array: its XML,
        // indented per level, is larger than any reader accepts.
        LimitCase{"deep_binary_file_grows_past_the_size_limit_as_xml",
                  binaryPlist(plistXml("<dict><key>a</key>" + nested(254) + "</dict>")),
                  [](NSMutableDictionary& settings) { settings.setObject(NSNumber::numberWithInt(1), "counter"); },
                  false},
        LimitCase{"long_text",
                  plistXml("<dict/>"),
                  [](NSMutableDictionary& settings) { settings.setObject(std::string(70000, 'f'), "fullColor"); },
                  false},
        LimitCase{"too_deep",
                  plistXml("<dict/>"),
                  [](NSMutableDictionary& settings) {
                      plist_t deep = nullptr;
                      const std::string text = plistXml(nested(300));
                      plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &deep);
                      plist_dict_set_item(settings.root().get(), "deep", deep);
                  },
                  false},
        // Dates the XML form cannot hold: read from a binary file, they would
        // be written as a different date.
        LimitCase{"date_past_year_9999",
                  binary_plist::file({binary_plist::dict({1}, {2}), binary_plist::ascii("when"),
                                      binary_plist::date(252423993600.0)}),
                  [](NSMutableDictionary& settings) { settings.setObject(NSNumber::numberWithInt(1), "counter"); },
                  false},
        LimitCase{"date_before_year_0",
                  binary_plist::file({binary_plist::dict({1}, {2}), binary_plist::ascii("when"),
                                      binary_plist::date(-1e12)}),
                  [](NSMutableDictionary& settings) { settings.setObject(NSNumber::numberWithInt(1), "counter"); },
                  false},
        LimitCase{"date_not_a_number",
                  binary_plist::file({binary_plist::dict({1}, {2}), binary_plist::ascii("when"),
                                      binary_plist::date(std::nan(""))}),
                  [](NSMutableDictionary& settings) { settings.setObject(NSNumber::numberWithInt(1), "counter"); },
                  false},
        LimitCase{"date_in_year_9999",
                  binary_plist::file({binary_plist::dict({1}, {2}), binary_plist::ascii("when"),
                                      binary_plist::date(252423993599.0)}),
                  [](NSMutableDictionary& settings) { settings.setObject(NSNumber::numberWithInt(1), "counter"); },
                  true},
        LimitCase{"within_the_limits",
                  plistXml("<dict><key>a</key>" + nested(100) + "</dict>"),
                  [](NSMutableDictionary& settings) { settings.setObject(std::string(30000, 'f'), "fullColor"); },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// A binary dictionary can hold a key twice; lookups find the first entry. A
// save writes that entry once, so the file reads the same afterwards.
TEST(PropertyListFileTest, ARepeatedKeyKeepsTheValueThatWasReadThroughASave) {
    TemporaryDevice device;
    device.write(path, binary_plist::file({binary_plist::dict({1, 2, 1}, {3, 4, 5}), binary_plist::ascii("fullColor"),
                                           binary_plist::ascii("enabled"), binary_plist::ascii("ff00ff00"),
                                           binary_plist::yes(), binary_plist::ascii("ffff0000")}));
    auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectForKey("fullColor").string(), "ff00ff00");
    settings->setObject(NSNumber::numberWithInt(2), "vertPos");
    ASSERT_TRUE(settings->writeToFile(path, true));

    auto reread = NSDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->objectForKey("fullColor").string(), "ff00ff00");
    EXPECT_EQ(reread->count(), 3u);
}

// Ways to make a write fail, each in a child process so the test process keeps
// its own limits and identity. Both work as root too.
struct FailureCase {
    const char* name;
    std::function<void(const fs::path& folder)> prepareChild;
};

class FailedWriteTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedWriteTest, FailedWriteKeepsTheOldFile) {
    TemporaryDevice device;
    const std::string old = plistXml("<dict><key>old</key><true/></dict>");
    device.write(path, old);
    const fs::path folder = device.path(path).parent_path();

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        GetParam().prepareChild(folder);
        NSMutableDictionary changed;
        changed.setObject(std::string(4096, 'x'), "new");
        _exit(changed.writeToFile(path, true) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write was refused";
    EXPECT_EQ(device.read(path), old);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"test.plist"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedWriteTest,
    ::testing::Values(
        // The disk fills up, as far as this process is concerned.
        FailureCase{"file_size_limit",
                    [](const fs::path&) {
                        signal(SIGXFSZ, SIG_IGN);
                        const rlimit limit{100, 100};
                        setrlimit(RLIMIT_FSIZE, &limit);
                    }},
        // A folder the writer may not write into; root ignores permissions, so
        // the child gives up root first.
        FailureCase{"read_only_folder",
                    [](const fs::path& folder) {
                        chmod(folder.c_str(), 0555);
                        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary file whose writer died is removed by the next write; one that a
// live writer holds, and files that only look alike, stay.
TEST(PropertyListFileTest, TheNextWriteSweepsTemporaryFilesOfDeadWritersOnly) {
    TemporaryDevice device;
    device.write(path, plistXml("<dict/>"));
    const std::string leftover = std::string(path) + ".partial-abc123";
    const std::string held = std::string(path) + ".partial-def456";
    const std::string lookalike = std::string(path) + ".partial-copy-of-mine";
    for (const auto& file : {leftover, held, lookalike}) device.write(file, "part");
    const int holder = open(device.path(held).c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    ASSERT_TRUE(NSDictionary().writeToFile(path, true));
    close(holder);
    EXPECT_FALSE(device.exists(leftover));
    EXPECT_TRUE(device.exists(held));
    EXPECT_TRUE(device.exists(lookalike));
}

// Writers killed at random moments, a bounded number of times: the file always
// reads as the old or the new content, and the next write leaves nothing else
// in the folder.
TEST(PropertyListFileKillTest, KilledWritersLeaveTheOldOrTheNewFileAndNothingBehind) {
    TemporaryDevice device;
    const fs::path file = device.path(path);
    fs::create_directories(file.parent_path());
    auto content = [](int generation) {
        auto settings = std::make_shared<NSMutableDictionary>();
        settings->setObject(NSNumber::numberWithInt(generation), "generation");
        settings->setObject(std::string(8000, generation == 0 ? 'a' : 'b'), "padding");
        return settings;
    };
    const auto old = content(0), changed = content(1);
    ASSERT_TRUE(PropertyListFile::writeAtomically(old->root(), file));

    const unsigned start = std::random_device{}();
    SCOPED_TRACE("random start " + std::to_string(start));
    std::mt19937 random(start);
    std::uniform_int_distribution<int> microseconds(0, 4000);
    constexpr int kills = 60;
    for (int round = 0; round < kills; ++round) {
        const pid_t writer = fork();
        ASSERT_NE(writer, -1);
        if (writer == 0)
            for (;;) {
                PropertyListFile::writeAtomically(changed->root(), file);
                PropertyListFile::writeAtomically(old->root(), file);
            }
        usleep(static_cast<useconds_t>(microseconds(random)));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);

        PlistPtr read = PropertyListFile::read(file);
        ASSERT_NE(read, nullptr) << "round " << round;
        auto generation = PlistNode(read.get()).objectForKey("generation").number();
        ASSERT_TRUE(generation && (generation->intValue() == 0 || generation->intValue() == 1)) << "round " << round;
        ASSERT_LE(filesIn(file.parent_path()).size(), 2u) << "each writer sweeps what the one before left";
    }
    ASSERT_TRUE(PropertyListFile::writeAtomically(old->root(), file));
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<std::string>{"test.plist"});
}

}  // namespace
