#pragma once
#include <string>
#include <vector>

// Writes one line to the system log (syslog) and to standard error, as
// "<process>[<pid>] <message>".
[[gnu::format(printf, 1, 2)]] void NSLog(const char* format, ...);

// While one exists, every NSLog message (the text alone, without prefix) is also
// collected here, so tests can read what was logged.
class NSLogCapture {
public:
    NSLogCapture();
    ~NSLogCapture();
    NSLogCapture(const NSLogCapture&) = delete;
    NSLogCapture& operator=(const NSLogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    friend void NSLog(const char*, ...);
    std::vector<std::string> lines_;
    NSLogCapture* previous_;
};
