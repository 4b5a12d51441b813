/*
 * Runs the device live and serves it until SIGINT or SIGTERM arrives. The constructor declares the
 * options and checks their values while the command line is parsed, so `run` can look up the model
 * and the rate without testing for a miss. `run` then blocks the end signals, makes the device,
 * puts the server on top of it, starts serving, publishes the address, and sleeps in sigwait.
 * Shutdown goes the other way round: first the server, then the device it works on.
 */
#include "RunCommand.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <ostream>

#include "AddressFile.h"
#include "Device.h"
#include "DeviceModel.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "DeviceServer.h"
#include "TerminalQrCode.h"

RunCommand::RunCommand(CLI::App& app) : Command(app, "run", "run the device live and serve its screen on 127.0.0.1") {
    addDeviceOption();
    command_->add_option("--port", port_, "the port to serve on; 0 picks a free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    CLI::Option* listen = command_->add_option(
        "--listen", listen_,
        "serve on this address (one interface's, e.g. 192.168.1.20) instead of 127.0.0.1, to open the page on a "
        "phone on the same network; prints a QR code of the address");
    // Excluding --listen means the token can only be left out while the server stays on 127.0.0.1.
    command_->add_flag("--no-token", noToken_,
                       "serve without the token, so that any user of this machine can drive the device (127.0.0.1 only)")
        ->excludes(listen);
    command_->add_option("--clock", clock_,
                         "real: the clock runs; manual: it moves only when told; Nx: it runs N times as fast (60x)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // An empty string tells CLI11 that the value is good. `run` calls the same
                // function on the same text and dereferences the result, so this check must not
                // accept more than clockRate does.
                if (clockRate(text)) return {};
                return "not real, manual or a rate from 1x to " + std::to_string(int(DeviceClock::fastestRate)) +
                       "x: " + text;
            },
            "real|manual|Nx"))
        ->capture_default_str();
    // The names offered are those of DeviceModel::all, so a name that passes the check is one that
    // `run` can look up.
    std::vector<std::string> models;
    for (const auto& model : DeviceModel::all()) models.push_back(model.name);
    command_->add_option("--model", model_, "the phone: small is 320 x 568 points at 2x, large 390 x 844 at 3x")
        ->check(CLI::IsMember(models))
        ->capture_default_str();
}

std::optional<double> RunCommand::clockRate(const std::string& text) {
    if (text == "real") return 1;
    if (text == "manual") return DeviceClock::manualRate;
    if (text.size() < 2 || text.back() != 'x') return std::nullopt;
    double rate = 0;
    // Reads everything before the final x: "60x" gives 60 and "1.5x" gives 1.5. The test of `end`
    // refuses leftovers, as in "6ax", where reading stops after the 6.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size() - 1, rate);
    if (error != std::errc() || end != text.data() + text.size() - 1) return std::nullopt;
    // Written as a negation so that "nanx", which from_chars reads as a number, is refused: every
    // comparison with NaN is false.
    if (!(rate >= 1 && rate <= DeviceClock::fastestRate)) return std::nullopt;
    return rate;
}

void RunCommand::run(std::ostream& out, std::ostream& err) {
    // Blocked before any thread starts, so every thread leaves them to the
    // wait below; the processes started get them unblocked again.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    // A page or host that goes away mid-write is an error to handle, not a signal.
    signal(SIGPIPE, SIG_IGN);

    // The device's log lines go to standard error too, for whoever runs it in a terminal.
    LiveDevice device(device_, *DeviceModel::named(model_), *clockRate(clock_), InstallLayout::helperFolder(),
                      stderr);
    DeviceServer::Access access{.token = !noToken_};
    if (!listen_.empty()) access.listen = listen_;
    DeviceServer web(device, InstallLayout::webFolder(), std::filesystem::path(device_) / Device::screenRecordingsFolder,
                     access);
    web.start(port_);
    if (noToken_)
        err << "quorvel-sim run: warning: --no-token: every user of this machine can drive this device, read its "
               "settings and replay this machine's battery histories at "
            << web.address() << std::endl;
    // Written before the address is printed, so whoever waits for the line finds the file.
    const AddressFile addressFile(Device::open(device_), web.address());
    out << web.address() << std::endl;
    // The colour escapes are only for a terminal; output sent to a file or pipe gets the bare
    // block characters.
    if (!listen_.empty()) out << TerminalQrCode::draw(web.address(), isatty(STDOUT_FILENO)) << std::flush;

    int received = 0;
    // A blocked signal stays pending, so one that came during the start is taken here at once
    // instead of being lost.
    sigwait(&endSignals, &received);
    web.stop();
    device.stop();
}
