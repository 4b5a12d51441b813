#pragma once
#include <string>
#include <vector>

// Runs a program as a real child process and collects what it printed.
struct CommandResult {
    int exitCode = -1;  // the exit status, or 128 + signal number when a signal ended it
    std::string out;
    std::string err;
};

CommandResult runCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
