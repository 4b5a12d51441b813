#pragma once
#include <CLI/CLI.hpp>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// One verb of quorvel-sim. It adds itself and its options to the command line
// when it is made, and carries itself out when it was the verb given.
class Command {
public:
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& name() const { return command_->get_name(); }
    bool parsed() const { return command_->parsed(); }

    // Carries the verb out: its output on `out`, warnings on `err`. It fails
    // with CommandFailure, a CLI::ParseError for words it cannot read, or the
    // failure of the room it called; CommandLine gives each its exit status.
    virtual void run(std::ostream& out, std::ostream& err) = 0;

protected:
    Command(CLI::App& app, const std::string& name, const std::string& description);

    // --device DIR, the device to act on; the default device when not given.
    void addDeviceOption();
    // For verbs whose words are no option syntax ("-bool", "step height -"),
    // which take them as they come: their --device DIR and the given flags,
    // wherever they stand among the words; the other words as they were.
    std::vector<std::string> takeOptionsAmong(std::vector<std::string> words,
                                              const std::map<std::string, bool*>& flags);

    CLI::App* command_;
    std::string device_;
};
