#pragma once
#include <string>

#include "Command.h"

// `quorvel-sim run`: the live device, served on 127.0.0.1 until interrupted.
//
//   quorvel-sim run [--device DIR] [--port P] [--clock real|manual] [--model small|large]
//
// When it serves, it prints one line, "http://127.0.0.1:P/". SIGINT or SIGTERM
// ends every process it started, and then it.
class RunCommand : public Command {
public:
    explicit RunCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    int port_ = 0;
    std::string clock_ = "real";
    std::string model_ = "small";
};
