#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostMessages.h"
#include "MessageChannel.h"
#include "SharedFrame.h"
#include "coregraphics/CGGeometry.h"
#include "uikit/UIView.h"

// A host process of the live device (the home screen, the Settings app), as
// the screen server started it: the server's channel and the shared frame are
// its descriptors 3 and 4. It runs the main run loop, which sleeps until a
// timer is due or the server sends something; after every turn it draws its
// window and publishes the picture when it changed. It delivers the server's
// touches through the window's hit-testing, moves the run loop's clock with
// the device clock, and answers for its view tree.
class HostApplication {
public:
    static constexpr int channelDescriptor = 3;
    static constexpr int frameDescriptor = 4;

    // Takes the channel and the frame, reads the server's configuration, and
    // sets the main run loop's clock to the device clock. DeviceError when
    // the process was not started by a screen server.
    HostApplication();

    CGSize screenSize() const { return {configuration_.width, configuration_.height}; }
    // The window, as big as the screen; set before run().
    void setWindow(std::shared_ptr<UIView> window);
    // Asks the device to bring the application (a program's name) to the front.
    void openApplication(const std::string& application);

    // Runs the main run loop until the server goes away; the exit status.
    int run();

private:
    void receive();
    void handle(const HostMessages::ToHost& message);
    void reply(std::uint64_t id, nlohmann::json result = nullptr, std::string error = {});
    // Draws the window and publishes the picture if it changed.
    void commit();
    nlohmann::json touch(const HostMessages::Touch& touch);
    void refreshBatteryIcons();
    // Tells the server when the level bar's reading, drawing or frame changed.
    void reportBar();

    MessageChannel channel_;
    std::unique_ptr<SharedFrame> frame_;
    HostMessages::Configure configuration_;
    std::vector<nlohmann::json> early_;  // requests that came with the configuration
    double clockOffset_ = 0;  // how far the device clock was moved, as this process applied it
    std::shared_ptr<UIView> window_;
    std::optional<HostMessages::Bar> reportedBar_;
};
