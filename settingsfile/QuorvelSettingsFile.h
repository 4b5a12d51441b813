#pragma once
// Quorvel's settings file as the tweak library, the settings bundle and the
// simulator all know it: where it lies, each key with the type the file stores
// it as and how the tweak library reads it (also when the key is missing or
// holds a value of another type), the bar's positions, its default height and
// the percentage keys of the static colours.
//
// The file is a property list with a dictionary root. The settings bundle and
// the host's own rows write it; the tweak library reads it once per process.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/PlistNode.h"

namespace QuorvelSettingsFile {

// A device path: the platform's file layer finds it under the device root.
inline constexpr std::string_view path = "/var/mobile/Library/Preferences/com.veskarin.quorvel.plist";

// Where the bar lies within the status bar's height.
enum class BarPosition { top, middle, bottom };

// The bar's thickness in points when the file has none.
inline constexpr float defaultBarHeight = 2.0f;

// The static colours: the key "N" holds the colour for a charge up to N percent.
inline constexpr int firstPercentage = 1;
inline constexpr int lastPercentage = 100;

// A boolean key. A stored number reads as its truth; a missing key or any other
// type reads as `absent`.
struct BooleanKey {
    std::string_view name;
    bool absent;
    static constexpr plist_type stored = PLIST_BOOLEAN;

    bool read(PlistNode dictionary) const {
        auto number = dictionary.objectForKey(name).number();
        return number ? number->boolValue() : absent;
    }
};

// A real key, read in single precision. Any stored number counts; a missing key
// or any other type reads as `absent`.
struct RealKey {
    std::string_view name;
    float absent;
    static constexpr plist_type stored = PLIST_REAL;

    float read(PlistNode dictionary) const {
        auto number = dictionary.objectForKey(name).number();
        return number ? number->floatValue() : absent;
    }
};

// The bar's position, stored as an integer: 1 middle, 2 bottom, any other value
// top. A real reads without its fraction; a missing key or any other type reads
// as top.
struct PositionKey {
    std::string_view name;
    static constexpr int storedMiddle = 1;
    static constexpr int storedBottom = 2;
    static constexpr plist_type stored = PLIST_UINT;

    BarPosition read(PlistNode dictionary) const {
        auto number = dictionary.objectForKey(name).number();
        if (!number) return BarPosition::top;
        switch (number->integerValue()) {
        case storedMiddle: return BarPosition::middle;
        case storedBottom: return BarPosition::bottom;
        default: return BarPosition::top;
        }
    }
};

// A colour stored as ARGB hex text. A missing key or any other type reads as
// no text.
struct ColorKey {
    std::string_view name;
    static constexpr plist_type stored = PLIST_STRING;

    std::optional<std::string> read(PlistNode dictionary) const { return dictionary.objectForKey(name).string(); }
};

inline constexpr BooleanKey enabled{"enabled", false};
inline constexpr RealKey barHeight{"barHeight", defaultBarHeight};
inline constexpr PositionKey vertPos{"vertPos"};
inline constexpr BooleanKey useGradient{"useGradient", false};
inline constexpr ColorKey fullColor{"fullColor"};
inline constexpr ColorKey emptyColor{"emptyColor"};

// The percentage a key stands for, when it is one of the static colours' keys
// "1" to "100" exactly as they are written: decimal digits, no sign, no leading
// zero. Nothing for any other key.
inline std::optional<int> percentageOfKey(std::string_view key) {
    if (key.empty() || key.size() > 3 || key.front() == '0') return std::nullopt;
    int percentage = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), percentage);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    if (percentage < firstPercentage || percentage > lastPercentage) return std::nullopt;
    return percentage;
}

}  // namespace QuorvelSettingsFile
