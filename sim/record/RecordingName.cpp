/*
 * Checks a recording's name by its length, first character and character set.
 */
#include "RecordingName.h"

#include <algorithm>
#include <cctype>

bool RecordingName::isPlain(const std::string& name) {
    if (name.empty() || name.size() > longest || name.front() == '.') return false;
    // isalnum is undefined for negative char values, hence the cast.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}
