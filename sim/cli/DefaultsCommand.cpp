/*
 * Reads, changes and removes single entries of a device's settings property list. run() takes the
 * options out of the words, points DeviceRoot at the chosen device and hands the rest to read,
 * write or remove. Each of them loads the whole dictionary through readSettings(); the two that
 * change it put the whole dictionary back through store(). Input is checked before store() is
 * reached, so a refused command leaves the file alone. Errors in the words are thrown as usage
 * failures, and a file or setting that stands in the way as refusals.
 */
#include "DefaultsCommand.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>

#include "CommandFailure.h"
#include "Device.h"
#include "QuorvelSettingsFile.h"
#include "foundation/DeviceRoot.h"
#include "foundation/NSMutableDictionary.h"
#include "foundation/PropertyListFile.h"

namespace {

// The path as the device sees it. It has to go through DeviceRoot::resolve before std::filesystem
// can use it.
constexpr std::string_view settingsPath = QuorvelSettingsFile::path;

CommandFailure usageError(const std::string& message) { return CommandFailure(CommandFailure::usage, message); }

CommandFailure refusal(const std::string& message) { return CommandFailure(CommandFailure::refused, message); }

constexpr const char* usage =
    "usage: quorvel-sim defaults [--device DIR] read [--xml] [KEY] | write KEY TYPE VALUE | delete KEY";

// The tool's type words, long and short.
const std::map<std::string, std::string> typeWords = {
    {"-bool", "-bool"},   {"-boolean", "-bool"}, {"-int", "-int"},
    {"-integer", "-int"}, {"-float", "-float"},  {"-string", "-string"},
};

// Gives the machine's path for messages; it depends on the root that run() sets, so it must not be
// called before that.
std::string realPath() { return DeviceRoot::resolve(settingsPath).string(); }

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Expects a type already reduced to its short word by typeWords. What is neither -bool nor -int is
// read as a float, so write() must deal with -string itself.
NSNumber parseValue(const std::string& type, const std::string& text) {
    if (type == "-bool") {
        const std::string word = lowercase(text);
        if (word == "true" || word == "yes" || word == "1") return NSNumber::numberWithBool(true);
        if (word == "false" || word == "no" || word == "0") return NSNumber::numberWithBool(false);
        throw usageError("-bool takes true, false, yes, no, 1 or 0, not \"" + text + "\"");
    }
    if (type == "-int") {
        long long value = 0;
        // from_chars stops at the first character that does not fit: for "12x" it reads 12 and
        // leaves end at the x, which the second test refuses. It takes no leading space or plus
        // sign either.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) throw usageError("-int: out of range: " + text);
        if (error != std::errc() || end != text.data() + text.size())
            throw usageError("-int takes a whole number, not \"" + text + "\"");
        return NSNumber::numberWithLongLong(value);
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod reads "" as 0 with end on the terminator, so empty text needs a test of its own. The
    // isfinite test refuses "nan", "inf" and numbers too large for a double, such as 1e999, which
    // come back as infinity.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw usageError("-float takes a finite number, not \"" + text + "\"");
    return NSNumber::numberWithDouble(value);
}

// The keys whose values are colours as text: the two gradient ends and the
// static colours' percentages.
bool isColorKey(const std::string& key) {
    return key == QuorvelSettingsFile::fullColor.name || key == QuorvelSettingsFile::emptyColor.name ||
           QuorvelSettingsFile::percentageOfKey(key);
}

bool isArgbHex(const std::string& text) {
    // The length counts as much as the digits: "ff00ff00" passes, while "00ff00", without its
    // alpha, does not.
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The settings as they are: nothing when there is no file; a failure when there
// is a file that is not a readable dictionary.
std::shared_ptr<NSMutableDictionary> readSettings() {
    // A null result means two things, and the test below tells them apart. Were an unreadable file
    // taken for a missing one, write() would start from an empty dictionary and store() would
    // replace the file.
    auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(settingsPath);
    if (!settings && std::filesystem::exists(DeviceRoot::resolve(settingsPath)))
        throw refusal(realPath() + " is not a readable property-list dictionary; it is left as it is");
    return settings;
}

// Keeps stored fractions readable: 2.9 prints as "2.9" and not as 2.8999999999999999.
std::string realText(double value) {
    char text[32] = "";
    // The shortest text that reads back as the same double.
    for (int digits = 1; digits <= 17; ++digits) {
        // For 2.9, one digit gives "3", which reads back as another number, and two give "2.9",
        // which ends the loop. Seventeen digits are enough for every finite double, and the
        // longest such text fits in the 32 bytes.
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// A string as the tool writes it: bare when it is only letters, digits and
// underscores, else quoted with its quotes and backslashes escaped.
std::string bareOrQuoted(const std::string& text) {
    // Empty text is quoted, or nothing would show. So is a number with a point: 2.9 comes out as
    // "2.9" in quotes, because the point is neither letter, digit nor underscore.
    const bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
    if (bare) return text;
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') result += '\\';
        // A line break becomes a backslash and an n, so a quoted value stays on one line.
        if (c == '\n') result += "\\n";
        else result += c;
    }
    return result + "\"";
}

// libplist allocates the buffer and its caller has to free it, so the text is copied out first. If
// the conversion yields no buffer, the result is empty.
std::string xmlOf(PlistNode value) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(value.get(), &xml, &length);
    std::string result = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    return result;
}

// One value in the tool's text form, nested values indented by four spaces a level.
std::string describe(PlistNode value, int depth = 0) {
    // The caller has already written what stands before the opening bracket, so `indent` serves
    // only the closing one and `inner` the entries. At depth 1 these are 4 and 8 spaces.
    const std::string indent(4 * static_cast<std::size_t>(depth), ' '), inner(4 * (depth + 1), ' ');
    switch (value.type()) {
    case PLIST_BOOLEAN: return value.number()->boolValue() ? "1" : "0";
    case PLIST_UINT: return std::to_string(value.number()->longLongValue());
    case PLIST_REAL: return bareOrQuoted(realText(value.number()->doubleValue()));
    case PLIST_STRING: return bareOrQuoted(*value.string());
    case PLIST_DICT: {
        // Sorted so that the same settings print the same way, whatever order the dictionary holds
        // its keys in.
        std::vector<std::string> keys = value.allKeys();
        std::sort(keys.begin(), keys.end());
        std::string text = "{\n";
        for (const auto& key : keys)
            text += inner + bareOrQuoted(key) + " = " + describe(value.objectForKey(key), depth + 1) + ";\n";
        return text + indent + "}";
    }
    case PLIST_ARRAY: {
        std::string text = "(\n";
        const auto items = value.items();
        for (std::size_t i = 0; i < items.size(); ++i)
            text += inner + describe(items[i], depth + 1) + (i + 1 < items.size() ? ",\n" : "\n");
        return text + indent + ")";
    }
    default:
        // Data and dates: their XML, as there is no shorter text that all tools read.
        return bareOrQuoted(xmlOf(value));
    }
}

// Writes the whole dictionary, so `settings` must hold everything that was read and not just the
// changed entry.
void store(NSMutableDictionary& settings) {
    std::string error;
    if (!PropertyListFile::writeAtomically(settings.root(), DeviceRoot::resolve(settingsPath), &error))
        throw refusal("cannot write " + realPath() + ": " + error + "; the file is left as it was");
}

// Returns its argument by reference so that it can stand inside a call; the result is valid only
// as long as the key passed in.
const std::string& checkedKey(const std::string& key) {
    if (key.empty()) throw usageError("the key is empty; name a setting, such as enabled");
    return key;
}

}  // namespace

DefaultsCommand::DefaultsCommand(CLI::App& app) : Command(app, "defaults", "read and edit the device's settings file") {
    // Its words are no options ("-bool"): its options are declared for --help
    // and also found among the words.
    command_->prefix_command();
    addDeviceOption();
    command_->footer(
        "Actions:\n"
        "  read [--xml] [KEY]     print the settings ({ key = value; }, or XML), or one of them\n"
        "  write KEY TYPE VALUE   set a setting; TYPE is -bool, -int, -float or -string\n"
        "                         (-boolean and -integer too)\n"
        "  delete KEY             remove a setting");
}

void DefaultsCommand::run(std::ostream& out, std::ostream& err) {
    // What is left are the action and its arguments, with --device already taken out wherever it
    // stood.
    std::vector<std::string> words = takeOptionsAmong(command_->remaining(), {});
    // Must come before the actions: readSettings(), store() and realPath() all resolve the
    // settings path against this root.
    DeviceRoot::set(Device::open(device_).root());
    // Erased wherever it stands, so "read --xml KEY" and "read KEY --xml" are the same and the
    // counts below see only the action and its arguments.
    const bool xml = std::erase(words, "--xml") > 0;
    const std::string verb = words.empty() ? "" : words[0];
    if (xml && verb != "read") throw usageError("--xml goes with read only");
    // The counts include the action itself: read has one or two words, write four, delete two.
    // Anything else, no words included, gets the usage line.
    if (verb == "read" && words.size() <= 2) read(words, xml, out);
    else if (verb == "write" && words.size() == 4) write(words[1], words[2], words[3], err);
    else if (verb == "delete" && words.size() == 2) remove(words[1]);
    else throw usageError(usage);
}

void DefaultsCommand::read(const std::vector<std::string>& words, bool xml, std::ostream& out) const {
    auto settings = readSettings();
    if (!settings) throw refusal("no settings file at " + realPath());
    if (words.size() == 1) {
        out << (xml ? xmlOf(settings->root()) : describe(settings->root()) + "\n");
        return;
    }
    // A lone text is printed without the quotes it has in the full listing: a stored string 2.9
    // gives 2.9 here and "2.9" there.
    PlistNode value = settings->objectForKey(checkedKey(words[1]));
    if (!value) throw refusal("no setting \"" + words[1] + "\" in " + realPath());
    // One value stands alone: a text or number as it is, a dictionary or
    // an array in the tool's form.
    if (xml) out << xmlOf(value);
    else if (value.type() == PLIST_STRING) out << *value.string() << '\n';
    else if (value.type() == PLIST_REAL) out << realText(value.number()->doubleValue()) << '\n';
    else out << describe(value) << '\n';
}

void DefaultsCommand::write(const std::string& key, const std::string& type, const std::string& value,
                            std::ostream& err) const {
    checkedKey(key);
    // The type is settled before the file is read, so a wrong type word is reported even when the
    // file is unreadable.
    auto typeWord = typeWords.find(type);
    if (typeWord == typeWords.end())
        throw usageError("the type is -bool, -int, -float or -string (or -boolean, -integer), not \"" + type + "\"");
    auto settings = readSettings();
    if (!settings) settings = NSMutableDictionary::alloc();  // the tool makes a missing file
    // Text is stored as given. A doubtful colour brings only a warning on `err`, and the write
    // goes on.
    if (typeWord->second == "-string") {
        if (isColorKey(key) && !isArgbHex(value))
            err << "quorvel-sim defaults: warning: \"" << value << "\" is not 8 hex digits AARRGGBB; the bar "
                << "reads shorter text with a transparent or missing colour\n";
        settings->setObject(std::string_view(value), key);
    } else {
        // parseValue throws on a bad value before store() is reached, so the file keeps its old
        // setting.
        settings->setObject(parseValue(typeWord->second, value), key);
    }
    store(*settings);
}

void DefaultsCommand::remove(const std::string& key) const {
    checkedKey(key);
    auto settings = readSettings();
    if (!settings) throw refusal("no settings file at " + realPath());
    // A key that is not there is refused before store(), so the file is not rewritten for nothing.
    if (!settings->objectForKey(key)) throw refusal("no setting \"" + key + "\" in " + realPath());
    settings->removeObjectForKey(key);
    store(*settings);
}
