#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "Device.h"

// Reads and edits a device's settings file as the platform's defaults tool does:
//   read [--xml] [KEY] | write KEY TYPE VALUE | delete KEY
// with TYPE one of -bool (-boolean), -int (-integer), -float, -string.
// `read` prints the whole file in the tool's own text form,
//   { barHeight = "2.9"; enabled = 1; fullColor = ff00ff00; }
// (one entry a line, keys sorted), or as XML with --xml; `read KEY` prints the
// one value. Writes go through the same atomic read-modify-write as the settings
// pages. A file that is not a readable dictionary is reported and never
// overwritten. Messages name the file as it lies on the machine.
class DefaultsCommand {
public:
    // Gives the exit status: 0 on success, 2 for a usage error and 1 for any
    // other failure, each with one line on `err`. Doubtful values (a colour
    // text that is not 8 hex digits) are stored with a warning on `err`.
    static int run(const Device& device, const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err);
};
