#pragma once
#include <stdexcept>
#include <string>

// A command line that cannot be carried out: the exit status and the one line
// that says why. Every failure of a verb reaches main as one of these.
class CommandFailure : public std::runtime_error {
public:
    // The command line cannot be read.
    static constexpr int usage = 2;
    // The device, a file or the network stood in the way.
    static constexpr int refused = 1;

    CommandFailure(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}

    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};
