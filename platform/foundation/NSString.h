#pragma once
#include <string>

// Text is std::string (UTF-8); this class holds the platform's text operations.
class NSString {
public:
    // printf-style formatting: "%d", "%ld", "%x", "%d %%".
    [[gnu::format(printf, 1, 2)]] static std::string stringWithFormat(const char* format, ...);
};
