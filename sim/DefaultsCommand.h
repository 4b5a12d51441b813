#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "Device.h"

// Reads and edits a device's settings file as the platform's defaults tool does:
//   read [KEY] | write KEY (-bool|-int|-float|-string) VALUE | delete KEY
// Writes go through the same atomic read-modify-write as the settings pages. A
// file that is not a readable dictionary is reported and never overwritten.
class DefaultsCommand {
public:
    // Gives the exit status: 0 on success, 1 with a message on `err` otherwise.
    static int run(const Device& device, const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err);
};
