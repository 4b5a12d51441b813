/*
 * Registers a verb as a subcommand with the device folder preset to the default, which a declared
 * option or a scan through free words can replace.
 */
#include "Command.h"

#include "Device.h"

Command::Command(CLI::App& app, const std::string& name, const std::string& description)
    : command_(app.add_subcommand(name, description)), device_(Device::defaultFolder().string()) {}

void Command::addDeviceOption() {
    command_->add_option("--device", device_, "the device folder")->capture_default_str();
}

std::vector<std::string> Command::takeOptionsAmong(std::vector<std::string> words,
                                                   const std::map<std::string, bool*>& flags) {
    // erase() returns the element after the removed ones, so the iterator advances by hand just
    // for words that stay.
    for (auto it = words.begin(); it != words.end();) {
        if (*it == "--device") {
            if (it + 1 == words.end()) throw CLI::ArgumentMismatch("--device", 1, 0);
            device_ = *(it + 1);
            it = words.erase(it, it + 2);
        } else if (it->starts_with("--device=")) {
            // 9 is the length of "--device=".
            device_ = it->substr(9);
            it = words.erase(it);
        } else if (auto flag = flags.find(*it); flag != flags.end()) {
            *flag->second = true;
            it = words.erase(it);
        } else {
            ++it;
        }
    }
    return words;
}
