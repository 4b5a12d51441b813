#pragma once
#include <optional>
#include <string_view>

// Which way the device is held: the model's screen upright, or turned a
// quarter, its width and height swapped.
enum class Orientation { portrait, landscape };

constexpr const char* orientationName(Orientation orientation) {
    return orientation == Orientation::landscape ? "landscape" : "portrait";
}

constexpr std::optional<Orientation> orientationNamed(std::string_view name) {
    if (name == "portrait") return Orientation::portrait;
    if (name == "landscape") return Orientation::landscape;
    return std::nullopt;
}

// How the screen is held: its orientation, and its size in points that way.
struct HeldScreen {
    Orientation orientation = Orientation::portrait;
    double width = 0, height = 0;
};
