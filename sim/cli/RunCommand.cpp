#include "RunCommand.h"

#include <signal.h>

#include <ostream>

#include "DeviceModel.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "WebServer.h"

RunCommand::RunCommand(CLI::App& app) : Command(app, "run", "run the device live and serve its screen on 127.0.0.1") {
    addDeviceOption();
    command_->add_option("--port", port_, "the port to serve on; 0 picks a free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    command_->add_option("--clock", clock_, "real: the clock runs; manual: it moves only when told")
        ->check(CLI::IsMember({"real", "manual"}))
        ->capture_default_str();
    std::vector<std::string> models;
    for (const auto& model : DeviceModel::all()) models.push_back(model.name);
    command_->add_option("--model", model_, "the phone: small is 320 x 568 points at 2x, large 390 x 844 at 3x")
        ->check(CLI::IsMember(models))
        ->capture_default_str();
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
    LiveDevice device(device_, *DeviceModel::named(model_), clock_ == "manual", InstallLayout::helperFolder(),
                      stderr);
    WebServer web(device, InstallLayout::webFolder());
    const int port = web.start(port_);
    out << "http://127.0.0.1:" << port << "/" << std::endl;

    int received = 0;
    sigwait(&endSignals, &received);
    web.stop();
    device.stop();
}
