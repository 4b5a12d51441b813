/*
 * Maps touch phases to their names and back through one table, so the two directions cannot
 * disagree.
 */
#include "TouchPhase.h"

#include <utility>

namespace {

constexpr std::pair<TouchPhase, std::string_view> phaseNames[] = {
    {TouchPhase::began, "began"},
    {TouchPhase::moved, "moved"},
    {TouchPhase::ended, "ended"},
    {TouchPhase::cancelled, "cancelled"},
};

}  // namespace

std::string_view touchPhaseName(TouchPhase phase) {
    for (const auto& [value, name] : phaseNames)
        if (value == phase) return name;
    // Reached only by a value outside the table, such as a cast integer.
    return {};
}

std::optional<TouchPhase> touchPhaseNamed(std::string_view name) {
    for (const auto& [value, text] : phaseNames)
        if (text == name) return value;
    return std::nullopt;
}
