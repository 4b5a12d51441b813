/*
 * Looks a kind's name up in eventKindNames; an unlisted value gives an empty view.
 */
#include "DeviceEvent.h"

std::string_view eventKindName(EventKind kind) {
    for (const auto& [value, name] : eventKindNames)
        if (value == kind) return name;
    return {};
}
