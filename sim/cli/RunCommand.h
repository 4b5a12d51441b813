#pragma once
#include <optional>
#include <string>

#include "Command.h"

// `quorvel-sim run`: the live device, served on 127.0.0.1 until interrupted.
//
//   quorvel-sim run [--device DIR] [--port P] [--clock real|manual|Nx] [--model small|large]
//                   [--listen ADDR | --no-token]
//
// With --clock 60x an hour of device time passes in a real minute, every
// process's timers firing on it in order (rates from 1x to 3600x). The battery
// model the device keeps (`quorvel-sim battery --discharge ...`) runs on it.
// When it serves, it writes its address with the run's token into the device
// folder (AddressFile) and prints it on one line,
// "http://127.0.0.1:P/?token=T"; with --listen, the address on that
// interface, then the same as a QR code. --no-token lets every request in,
// with a warning. SIGINT or SIGTERM ends every process it started, and then it.
class RunCommand : public Command {
public:
    explicit RunCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;
    // "real" 1, "manual" 0, "60x" 60; none for anything else.
    static std::optional<double> clockRate(const std::string& text);

private:
    int port_ = 0;
    std::string listen_;  // empty: 127.0.0.1
    bool noToken_ = false;
    std::string clock_ = "real";
    std::string model_ = "small";
};
