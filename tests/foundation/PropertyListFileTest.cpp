/*
 * Feeds property-list bytes of many shapes to NSDictionary's file reader and checks that only a
 * readable dictionary within the limits on size and nesting gives an object, anything else giving
 * null. The reading tests create a TemporaryDevice, put bytes or a special file at one shared
 * path, and read it back through dictionaryWithContentsOfFile, which gets no device argument, so
 * the device must outlive the call. Two tables of cases drive the parameterized suites. Texts
 * holding a NUL are followed further, through libplist copies and a save.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/NSDictionary.h"
#include "foundation/PropertyListFile.h"
#include "support/BinaryPlist.h"
#include "support/PropertyLists.h"
#include "support/TemporaryDevice.h"

namespace {

// A path on the device, not on the host: device.write and the dictionary calls take it as it is,
// but direct system calls such as mkfifo need device.path(path) to reach the same file.
const char* const path = "/var/mobile/Library/Preferences/test.plist";
// Texts with a NUL are joined from pieces around this string, because a plain literal would end at
// its NUL when converted to std::string.
const std::string nul(1, '\0');

std::string nested(const char* open, const char* close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Thirty arrays, each referring twice to the next: 31 objects that libplist
// would build into two thousand million values.
std::string sharedReferences(int levels) {
    std::vector<binary_plist::Object> objects;
    // Object i refers twice to object i + 1, so each level adds one small object to the file but
    // doubles the expanded tree: 2 levels end in 4 values, 30 levels in 1,073,741,824.
    for (int i = 0; i < levels; ++i) objects.push_back(binary_plist::array({i + 1, i + 1}));
    // Takes the index the last array refers to. Without it those references would be out of range,
    // and the file would be refused for that reason instead.
    objects.push_back(binary_plist::yes());
    return binary_plist::file(objects);
}

struct ReadCase {
    const char* name;
    std::string bytes;
    bool readsAsDictionary;
};

std::vector<ReadCase> readCases() {
    const std::string settings = plistXml("<dict><key>enabled</key><true/><key>barHeight</key><real>2.9</real></dict>");
    std::string deepBinary = binaryPlist(plistXml(nested("<array>", "</array>", 9000)));
    // The two garbage texts hold NUL bytes, so they need an explicit length. Each array level
    // costs 15 characters of XML: 4000 levels make 60,000, less than the 71,680 of padding in
    // too_large, while 30000 make 450,000. In the hand-built binary files the numbers are object
    // indexes: dict({1}, {2}) pairs key object 1 with value object 2, and array({0}) leads back to
    // the root.
    return {
        {"xml", settings, true},
        {"binary", binaryPlist(settings), true},
        {"byte_order_mark", "\xEF\xBB\xBF" + settings, true},
        {"empty", "", false},
        {"array_root", plistXml("<array><string>a</string></array>"), false},
        {"string_root", plistXml("<string>a</string>"), false},
        {"truncated_xml", settings.substr(0, settings.size() / 2), false},
        {"truncated_binary", binaryPlist(settings).substr(0, 20), false},
        {"binary_magic_then_garbage", std::string("bplist00\xff\xff\xff\xff\x00\x01", 14), false},
        {"garbage", std::string("\x00\x01\x02\xfe\xff garbage \x7f", 16), false},
        {"too_large", plistXml("<dict><key>pad</key><string>" + std::string(70 * 1024, 'x') + "</string></dict>"),
         false},
        {"deep_xml_over_the_cap", plistXml(nested("<array>", "</array>", 30000)), false},
        {"deep_xml_under_the_cap", plistXml("<dict><key>a</key>" + nested("<array>", "</array>", 4000) + "</dict>"),
         false},
        {"deep_binary", deepBinary, false},
        {"shallow_enough", plistXml("<dict><key>a</key>" + nested("<array>", "</array>", 200) + "</dict>"), true},
        {"shallow_enough_binary",
         binaryPlist(plistXml("<dict><key>a</key>" + nested("<array>", "</array>", 200) + "</dict>")),
         true},
        {"binary_shared_references_within_the_limits",
         binary_plist::file({binary_plist::dict({1, 2}, {3, 3}), binary_plist::ascii("enabled"),
                             binary_plist::ascii("again"), binary_plist::yes()}),
         true},
        {"binary_shared_references_expanding_to_millions", sharedReferences(30), false},
        {"binary_container_holding_itself",
         binary_plist::file({binary_plist::dict({1}, {2}), binary_plist::ascii("a"), binary_plist::array({0})}), false},
        {"binary_reference_out_of_range",
         binary_plist::file({binary_plist::dict({1}, {9}), binary_plist::ascii("a")}), false},
        {"binary_trailer_claims_more_objects_than_the_table_holds",
         [] {
             std::string bytes = binary_plist::file({binary_plist::dict({}, {})});
             // The trailer ends with three eight-byte big-endian fields: the object count, the
             // root's index and the table's offset. Two fields follow the count, so its last byte
             // is 8 + 8 + 1 = 17 from the end. The file then claims 127 objects and holds one.
             bytes[bytes.size() - 17] = '\x7f';  // the low byte of the object count
             return bytes;
         }(),
         false},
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
    // A corpus file that cannot be opened yields no bytes, which read as null, so the assertion
    // below stops the test.
    device.write(path, std::string(std::istreambuf_iterator<char>(in), {}));
    auto dictionary = NSDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->allKeys().size(), 2u);
    EXPECT_TRUE(dictionary->objectForKey("enabled").number()->boolValue());
}

// A text holding a NUL character, in each encoding a reader meets: it reads
// as the characters before the NUL, in the tree and in every copy of it, and
// is written back that way.
struct NulCase {
    const char* name;
    std::string bytes;
};

class NulTextTest : public ::testing::TestWithParam<NulCase> {};

TEST_P(NulTextTest, ReadsAsTheCharactersBeforeTheNul) {
    TemporaryDevice device;
    device.write(path, GetParam().bytes);
    auto dictionary = NSDictionary::dictionaryWithContentsOfFile(path);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->objectForKey("label").string(), "Resp");
    for (const auto& key : dictionary->allKeys()) EXPECT_EQ(key.find('\0'), std::string::npos);

    // Specifiers keep copies of their properties.
    PlistPtr copy(plist_copy(dictionary->root().get()));
    EXPECT_EQ(PlistNode(copy.get()).objectForKey("label").string(), "Resp");

    ASSERT_TRUE(dictionary->writeToFile(path, true));
    // Searches the raw bytes, since reading the file back would cut the text at a NUL and hide
    // that one was written.
    EXPECT_EQ(device.read(path).find('\0'), std::string::npos);
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path)->objectForKey("label").string(), "Resp");
}

// In the last case both keys share one value object, and the second key is cut to "lab", which
// stays distinct from "label".
INSTANTIATE_TEST_SUITE_P(
    Encodings, NulTextTest,
    ::testing::Values(
        NulCase{"xml_raw_nul", plistXml("<dict><key>label</key><string>Resp" + nul + "ring</string></dict>")},
        NulCase{"binary_utf16_value",
                binary_plist::file({binary_plist::dict({1}, {2}), binary_plist::ascii("label"),
                                    binary_plist::utf16("Resp" + nul + "ring")})},
        NulCase{"binary_utf16_key_and_value",
                binary_plist::file({binary_plist::dict({1, 2}, {3, 3}), binary_plist::ascii("label"),
                                    binary_plist::utf16("lab" + nul + "el"),
                                    binary_plist::utf16("Resp" + nul + "ring")})}),
    [](const auto& info) { return std::string(info.param.name); });

// libplist's own copy stops a text at its NUL but keeps the length it had: the
// text of a copy is read only as far as the copy holds it.
TEST(PropertyListFileTest, TextsOfCopiesAreReadOnlyAsFarAsTheCopyHoldsThem) {
    // The whole text has 18 characters, but a copy holds only the four before the NUL, so reading
    // by the kept length would run past the copy's memory.
    const std::string bytes = plistXml("<dict><key>label</key><string>Resp" + nul + "ring and more</string></dict>");
    plist_t parsed = nullptr;
    // Parsed by libplist directly, because the dictionary reader would already have cut the text.
    // If parsing fails, parsed stays null and the assertion catches it.
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    PlistPtr original(parsed);
    ASSERT_NE(original, nullptr);
    PlistPtr copy(plist_copy(original.get()));
    EXPECT_EQ(PlistNode(copy.get()).objectForKey("label").string(), "Resp");
}

TEST(PropertyListFileTest, AFifoOrADeviceInTheFilesPlaceReadsAsNothingAtOnce) {
    TemporaryDevice device;
    device.write("/var/mobile/Library/Preferences/other.plist", "");
    ASSERT_EQ(mkfifo(device.path(path).c_str(), 0644), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes here; /dev/zero below
    // never ends. A reader that trusted either would hang the test.
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path), nullptr);
    std::filesystem::remove(device.path(path));
    std::filesystem::create_symlink("/dev/zero", device.path(path));
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path), nullptr);
}

TEST(PropertyListFileTest, MissingFileReadsAsNothing) {
    TemporaryDevice device;
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path), nullptr);
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile("/var/mobile"), nullptr);  // a folder
}

TEST(PropertyListFileTest, DevicePathsNeverLeaveTheRoot) {
    TemporaryDevice device;
    // A ".." at the root has nothing to remove and is dropped; in the next path "mobile/.."
    // cancels out.
    EXPECT_EQ(device.path("/../../etc/passwd"), device.root() / "etc/passwd");
    EXPECT_EQ(device.path("/var/./mobile/../mobile/x"), device.root() / "var/mobile/x");
}

}  // namespace
