#pragma once
#include <optional>
#include <string_view>

// Where a finger is in a touch sequence, as the page sends it and the hosts get
// it: "began", "moved", "ended" or "cancelled".
enum class TouchPhase { began, moved, ended, cancelled };

std::string_view touchPhaseName(TouchPhase phase);
// Nothing for a text that names no phase.
std::optional<TouchPhase> touchPhaseNamed(std::string_view name);
