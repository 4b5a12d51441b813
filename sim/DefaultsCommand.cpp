/*
 * Reads, changes or deletes single settings in a simulated device's settings file from
 * command-line arguments. run first points the device root at the given device, since reading and
 * writing both resolve the settings path against it. An edit loads the whole dictionary, changes
 * one key in memory and writes everything back. Helpers report trouble by throwing Failure, so an
 * edit that fails before the write leaves the file untouched.
 */
#include "DefaultsCommand.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "QuorvelSettingsFile.h"
#include "foundation/DeviceRoot.h"
#include "foundation/NSMutableDictionary.h"
#include "foundation/PropertyListFile.h"

namespace {

constexpr std::string_view settingsPath = QuorvelSettingsFile::path;

// Thrown by the helpers and by run itself; the handler at the end of run turns it into a message
// on err and a non-zero exit status.
struct Failure {
    std::string message;
};

std::string lowercase(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

NSNumber parseValue(const std::string& type, const std::string& text) {
    if (type == "-bool") {
        const std::string word = lowercase(text);
        if (word == "true" || word == "yes" || word == "1") return NSNumber::numberWithBool(true);
        if (word == "false" || word == "no" || word == "0") return NSNumber::numberWithBool(false);
        throw Failure{"-bool takes true, false, yes, no, 1 or 0, not \"" + text + "\""};
    }
    if (type == "-int") {
        long long value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be used up: "12x" stops before the x and fails. A number too large
        // for long long fails through the error code.
        if (error != std::errc() || end != text.data() + text.size())
            throw Failure{"-int takes a whole number, not \"" + text + "\""};
        return NSNumber::numberWithLongLong(value);
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, since strtod then leaves end on the terminating zero just as
    // after a full match. The finite test refuses "nan", "inf" and overflow such as "1e999".
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw Failure{"-float takes a finite number, not \"" + text + "\""};
    return NSNumber::numberWithDouble(value);
}

// The settings as they are: nothing when there is no file; a failure when there
// is a file that is not a readable dictionary.
std::shared_ptr<NSMutableDictionary> readSettings() {
    auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(settingsPath);
    // A null result alone does not tell a missing file from an unreadable one. Without this test,
    // write would take a damaged file for a missing one and replace it.
    if (!settings && std::filesystem::exists(DeviceRoot::resolve(settingsPath)))
        throw Failure{std::string(settingsPath) +
                      " is not a readable property-list dictionary; it is left as it is"};
    return settings;
}

// Booleans, whole numbers, reals and strings print as plain text; other values, such as the root
// dictionary, fall through to XML.
std::string describe(PlistNode value) {
    if (value.type() == PLIST_BOOLEAN) return value.number()->boolValue() ? "1" : "0";
    if (value.type() == PLIST_UINT) return std::to_string(value.number()->longLongValue());
    if (value.type() == PLIST_REAL) {
        char text[32] = "";
        // The shortest text that reads back as the same double.
        for (int digits = 1; digits <= 17; ++digits) {
            // For 2.9 one digit gives "3", which reads back differently, and two digits give
            // "2.9", which ends the loop. Seventeen digits are enough for any finite double.
            std::snprintf(text, sizeof text, "%.*g", digits, value.number()->doubleValue());
            if (std::strtod(text, nullptr) == value.number()->doubleValue()) break;
        }
        return text;
    }
    if (auto text = value.string()) return *text;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(value.get(), &xml, &length);
    // The library allocates the XML text, so it is copied before the library's own function frees
    // it. A failed conversion gives an empty string.
    std::string result = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    return result;
}

void write(NSMutableDictionary& settings) {
    std::string error;
    if (!PropertyListFile::writeAtomically(settings.root(), DeviceRoot::resolve(settingsPath), &error))
        throw Failure{"cannot write " + std::string(settingsPath) + ": " + error + "; the file is left as it was"};
}

}  // namespace

int DefaultsCommand::run(const Device& device, const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err) {
    DeviceRoot::set(device.root());
    const std::string usage =
        "usage: quorvel-sim defaults [--device DIR] read [KEY] | write KEY (-bool|-int|-float|-string) VALUE | "
        "delete KEY";
    try {
        const std::string verb = arguments.empty() ? "" : arguments[0];
        if (verb == "read" && arguments.size() <= 2) {
            auto settings = readSettings();
            if (!settings) throw Failure{"no settings file at " + std::string(settingsPath)};
            if (arguments.size() == 1) {
                out << describe(settings->root());
                return 0;
            }
            PlistNode value = settings->objectForKey(arguments[1]);
            if (!value) throw Failure{"no setting \"" + arguments[1] + "\""};
            out << describe(value) << '\n';
            return 0;
        }
        if (verb == "write" && arguments.size() == 4) {
            const std::string& type = arguments[2];
            // parseValue treats whatever is neither -bool nor -int as -float, so an unknown type
            // has to be stopped here.
            if (type != "-bool" && type != "-int" && type != "-float" && type != "-string")
                throw Failure{"the type is -bool, -int, -float or -string, not \"" + type + "\""};
            auto settings = readSettings();
            if (!settings) settings = NSMutableDictionary::alloc();  // the tool makes a missing file
            if (type == "-string")
                settings->setObject(std::string_view(arguments[3]), arguments[1]);
            else
                settings->setObject(parseValue(type, arguments[3]), arguments[1]);
            write(*settings);
            return 0;
        }
        if (verb == "delete" && arguments.size() == 2) {
            auto settings = readSettings();
            // A missing file and a missing key give the same failure, and nothing is written for
            // either.
            if (!settings || !settings->objectForKey(arguments[1])) throw Failure{"no setting \"" + arguments[1] + "\""};
            settings->removeObjectForKey(arguments[1]);
            write(*settings);
            return 0;
        }
        throw Failure{usage};
    } catch (const Failure& failure) {
        err << "quorvel-sim defaults: " << failure.message << '\n';
        return 1;
    }
}
