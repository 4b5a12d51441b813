#pragma once
#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>

// `quorvel-sim run`: the live device, served on 127.0.0.1 until interrupted.
//
//   quorvel-sim run [--device DIR] [--port P] [--clock real|manual] [--model small|large]
//
// When it serves, it prints one line, "http://127.0.0.1:P/". SIGINT or SIGTERM
// ends every process it started, and then it.
class RunCommand {
public:
    // Adds the verb and its options to the command line.
    RunCommand(CLI::App& app, std::string defaultDevice);
    bool parsed() const { return command_->parsed(); }
    int run(std::ostream& out) const;

private:
    CLI::App* command_;
    std::string device_;
    int port_ = 0;
    std::string clock_ = "real";
    std::string model_ = "small";
};
