#pragma once
#include <cstddef>
#include <string>

// The name of a screen recording, as a page or a flow gives it: 1 to longest
// letters, digits, '-', '_' and '.', not starting with '.'. Such a name with
// the extension is a file name in the folder it is recorded into, never a path
// out of it.
class RecordingName {
public:
    static constexpr std::size_t longest = 64;
    static constexpr const char* extension = ".webm";

    static bool isPlain(const std::string& name);
};
