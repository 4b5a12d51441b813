#include "SettingsSnapshot.h"

#include <memory>

#include "QuorvelSettingsFile.h"
#include "foundation/NSDictionary.h"

namespace {

// Lives as long as the process.
std::shared_ptr<const NSDictionary>& snapshot() {
    static std::shared_ptr<const NSDictionary> dictionary;
    return dictionary;
}

}  // namespace

void loadSettingsSnapshot() { snapshot() = NSDictionary::dictionaryWithContentsOfFile(QuorvelSettingsFile::path); }

PlistNode settingsLookup(std::string_view key) { return snapshot() ? snapshot()->objectForKey(key) : PlistNode(); }

bool settingsBoolean(std::string_view key) {
    auto number = settingsLookup(key).number();
    return number && number->boolValue();
}

std::optional<CGFloat> settingsSinglePrecision(std::string_view key) {
    auto number = settingsLookup(key).number();
    if (!number) return std::nullopt;
    return static_cast<CGFloat>(number->floatValue());
}

std::optional<long> settingsInteger(std::string_view key) {
    auto number = settingsLookup(key).number();
    if (!number) return std::nullopt;
    return number->integerValue();
}

std::optional<std::string> settingsText(std::string_view key) { return settingsLookup(key).string(); }
