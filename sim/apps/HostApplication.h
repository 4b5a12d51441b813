#pragma once
// Room sim/apps: the host programs of the live device and what they show: the
// home screen (SpringBoard) and the Settings app (Preferences), each a process
// of its own around a HostApplication (this file); their windows and views.
// It uses sim/hostlink, sim/device and sim/steps (whose player the Settings
// app is driven by), and the platform's stand-ins; never sim/live, which it
// meets only through the messages and the shared frame. A new app goes here: its
// host, its main (HostApplication::main) and its executable in CMakeLists.txt,
// with its program name in Device::hostPrograms and its icon on the home
// screen (HomeScreenView).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Device.h"
#include "HostMessages.h"
#include "MessageChannel.h"
#include "SharedFrame.h"
#include "coregraphics/CGGeometry.h"
#include "foundation/NSTimer.h"
#include "uikit/UIIncrementalRenderer.h"
#include "uikit/UIView.h"

// A host process of the live device (the home screen, the Settings app), as
// the screen server started it: the server's channel and the shared frame are
// its descriptors 3 and 4. It runs the main run loop, which sleeps until a
// timer is due or the server sends something. It delivers the server's
// touches through the window's hit-testing, moves the run loop's clock and
// the date with the device's, answers for its view tree, and tells the
// server of its level bar: each run of its sampling timer, and each change.
//
// Once per run-loop turn, before the loop sleeps, it publishes its frame and
// only then sends the replies to the requests of that turn, after what the
// turn left to its end (a settings row's value being stored): a reply never
// reaches the server before the picture that its request led to, nor before
// the request's whole effect. The window is kept as one picture that is
// repainted only where views changed (UIIncrementalRenderer); only those
// rectangles go into the shared frame, and the frame message lists them.
class HostApplication {
public:
    // The process was not started as a host: no channel or frame from a screen
    // server, or ones that do not fit.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    static constexpr int channelDescriptor = 3;
    static constexpr int frameDescriptor = 4;

    // The whole main function of the host program `program`: the process ends
    // with the supervisor's thread that started it, takes the server's channel
    // and frame, opens the device that DEVICE_ROOT names, and lets `run` make
    // the window and run the application. A failure is one line on standard
    // error, "PROGRAM: why", and exit status 1.
    static int main(const char* program, const std::function<int(HostApplication&, const Device&)>& run);

    // Takes the channel and the frame, reads the server's configuration, and
    // sets the main run loop's clock to the device clock. Error when the
    // process was not started by a screen server.
    HostApplication();

    CGSize screenSize() const { return CGSizeMake(configuration_.width, configuration_.height); }
    // The window, as big as the screen; set before run(). When the screen
    // turns, `resize` gives the window and its views the new screen size
    // (without one, only the window's frame changes).
    void setWindow(std::shared_ptr<UIView> window, std::function<void(CGSize)> resize = {});
    // Asks the device to bring the application (a program's name) to the front.
    void openApplication(const std::string& application);
    // Plays the server's Settings app steps (HostMessages::PlayStep): given a
    // step's word and arguments, gives the reply's result. Without one, the
    // host refuses them.
    using StepPlayer = std::function<nlohmann::json(const std::string& word, const std::vector<std::string>& arguments)>;
    void setStepPlayer(StepPlayer player) { stepPlayer_ = std::move(player); }

    // Runs the main run loop until the server goes away; the exit status.
    int run();

private:
    // A reply waits for the end of its turn. A view tree is taken then, from
    // the window as the published frame shows it.
    struct PendingReply {
        HostMessages::Reply reply;
        bool viewTree = false;
    };

    // The main run loop's clock as the server's device clock runs: at `rate`
    // from `start` (steady-clock nanoseconds) plus `offset`; 0 stands at `offset`.
    void followClock(double rate, std::int64_t start, double offset);
    void receive();
    void handle(const HostMessages::ToHost& message);
    void replyAfterFrame(std::uint64_t id, nlohmann::json result = nullptr, std::string error = {});
    // The run loop's observer: publishFrame(), the turn's samples, reportBar(),
    // then the turn's replies at the turn's end.
    void endTurn();
    void sendReplies();
    // Brings the window's picture up to date and publishes the rectangles that
    // changed, telling the server which; nothing when none did.
    void publishFrame();
    nlohmann::json touch(const HostMessages::Touch& touch);
    // The screen turned: the frame is mapped at the new size and the window
    // takes it; false when the size cannot be drawn or mapped.
    bool rotate(const HostMessages::Rotate& rotate);
    nlohmann::json viewTree() const;
    void refreshBatteryIcons();
    // The device's date was set: the status bars show its time.
    void setDate(const HostMessages::Date& date);
    // A timer fired: a level bar's sampling timer is kept as a sample for the server.
    void timerFired(const NSTimer& timer);
    // Tells the server when the level bar's reading, drawing or frame changed.
    void reportBar();

    MessageChannel channel_;
    FileDescriptor frameFile_;  // kept to map the frame again when the screen turns
    std::unique_ptr<SharedFrame> frame_;
    HostMessages::Configure configuration_;
    std::vector<nlohmann::json> early_;  // requests that came with the configuration
    std::vector<PendingReply> replies_;  // to send once this turn's frame is published
    double clockOffset_ = 0;  // how far the device clock was moved, as this process applied it
    std::shared_ptr<UIView> window_;
    std::function<void(CGSize)> resize_;
    StepPlayer stepPlayer_;
    UIIncrementalRenderer renderer_;
    std::vector<HostMessages::Sample> samples_;  // the bar's samples of this turn
    std::optional<HostMessages::Bar> reportedBar_;  // as last sent, but its time
};
