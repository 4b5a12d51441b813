#pragma once
#include "Command.h"

// `quorvel-sim defaults`: reads and edits a device's settings file as the
// platform's defaults tool does:
//
//   quorvel-sim defaults [--device DIR] read [--xml] [KEY] | write KEY TYPE VALUE | delete KEY
//
// with TYPE one of -bool (-boolean), -int (-integer), -float, -string.
// `read` prints the whole file in the tool's own text form,
//   { barHeight = "2.9"; enabled = 1; fullColor = ff00ff00; }
// (one entry a line, keys sorted), or as XML with --xml; `read KEY` prints the
// one value. Writes go through the same atomic read-modify-write as the settings
// pages. A file that is not a readable dictionary is reported and never
// overwritten. Messages name the file as it lies on the machine. Doubtful
// values (a colour text that is not 8 hex digits) are stored with a warning.
class DefaultsCommand : public Command {
public:
    explicit DefaultsCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    void read(const std::vector<std::string>& words, bool xml, std::ostream& out) const;
    void write(const std::string& key, const std::string& type, const std::string& value, std::ostream& err) const;
    void remove(const std::string& key) const;
};
