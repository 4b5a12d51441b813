#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/NSDictionary.h"
#include "foundation/PropertyListFile.h"
#include "support/TemporaryDevice.h"

namespace {

const char* const path = "/var/mobile/Library/Preferences/test.plist";

std::string xml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

std::string binary(const std::string& xmlText) {
    plist_t root = nullptr;
    plist_from_xml(xmlText.data(), static_cast<uint32_t>(xmlText.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

std::string nested(const char* open, const char* close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    bool readsAsDictionary;
};

std::vector<ReadCase> readCases() {
    const std::string settings = xml("<dict><key>enabled</key><true/><key>barHeight</key><real>2.9</real></dict>");
    std::string deepBinary = binary(xml(nested("<array>", "</array>", 9000)));
    return {
        {"xml", settings, true},
        {"binary", binary(settings), true},
        {"byte_order_mark", "\xEF\xBB\xBF" + settings, true},
        {"empty", "", false},
        {"array_root", xml("<array><string>a</string></array>"), false},
        {"string_root", xml("<string>a</string>"), false},
        {"truncated_xml", settings.substr(0, settings.size() / 2), false},
        {"truncated_binary", binary(settings).substr(0, 20), false},
        {"binary_magic_then_garbage", std::string("bplist00\xff\xff\xff\xff\x00\x01", 14), false},
        {"garbage", std::string("\x00\x01\x02\xfe\xff garbage \x7f", 16), false},
        {"too_large", xml("<dict><key>pad</key><string>" + std::string(70 * 1024, 'x') + "</string></dict>"), false},
        {"deep_xml_over_the_cap", xml(nested("<array>", "</array>", 30000)), false},
        {"deep_xml_under_the_cap", xml("<dict><key>a</key>" + nested("<array>", "</array>", 4000) + "</dict>"), false},
        {"deep_binary", deepBinary, false},
        {"shallow_enough", xml("<dict><key>a</key>" + nested("<array>", "</array>", 200) + "</dict>"), true},
    };
}

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsDictionariesAndNothingElseWithoutCrashing) {
    TemporaryDevice device;
    device.write(path, GetParam().bytes);
    auto dictionary = NSDictionary::dictionaryWithContentsOfFile(path);
    EXPECT_EQ(dictionary != nullptr, GetParam().readsAsDictionary);
    if (dictionary && dictionary->objectForKey("barHeight")) {
        EXPECT_TRUE(dictionary->objectForKey("enabled").number()->boolValue());
        // Reals keep their exact value whatever the encoding.
        EXPECT_EQ(dictionary->objectForKey("barHeight").number()->doubleValue(), 2.9);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTest, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyListFileTest, BinaryTextsWithANulCharacterAreReadWithoutStoppingTheProcess) {
    TemporaryDevice device;
    std::ifstream in(std::string(FUZZ_CORPUS) + "/utf16-nul-key.bplist", std::ios::binary);
    device.write(path, std::string(std::istreambuf_iterator<char>(in), {}));
    auto dictionary = NSDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->allKeys().size(), 2u);
    EXPECT_TRUE(dictionary->objectForKey("enabled").number()->boolValue());
}

TEST(PropertyListFileTest, MissingFileReadsAsNothing) {
    TemporaryDevice device;
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path), nullptr);
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile("/var/mobile"), nullptr);  // a folder
}

TEST(PropertyListFileTest, AtomicWriteReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
    TemporaryDevice device;
    device.write(path, xml("<dict><key>old</key><true/></dict>"));
    NSDictionary dictionary;
    ASSERT_TRUE(dictionary.writeToFile(path, true));
    EXPECT_NE(device.read(path).find("<dict/>"), std::string::npos);
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path)->count(), 0u);

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(device.path(path).parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(PropertyListFileTest, FailedWriteKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TemporaryDevice device;
    const std::string old = xml("<dict><key>old</key><true/></dict>");
    device.write(path, old);
    const auto folder = device.path(path).parent_path();
    chmod(folder.c_str(), 0555);
    EXPECT_FALSE(NSDictionary().writeToFile(path, true));
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(device.read(path), old);
}

TEST(PropertyListFileTest, WriteOverAFolderFailsAndLeavesItAlone) {
    TemporaryDevice device;
    device.write(std::string(path) + "/inside", "x");
    EXPECT_FALSE(NSDictionary().writeToFile(path, true));
    EXPECT_EQ(device.read(std::string(path) + "/inside"), "x");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(device.path(path).parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST(PropertyListFileTest, WriteIntoAMissingFolderFailsWithoutCreatingIt) {
    TemporaryDevice device;
    EXPECT_FALSE(NSDictionary().writeToFile("/no/such/folder/file.plist", true));
    EXPECT_FALSE(device.exists("/no/such/folder"));
}

TEST(PropertyListFileTest, DevicePathsNeverLeaveTheRoot) {
    TemporaryDevice device;
    EXPECT_EQ(device.path("/../../etc/passwd"), device.root() / "etc/passwd");
    EXPECT_EQ(device.path("/var/./mobile/../mobile/x"), device.root() / "var/mobile/x");
}

}  // namespace
