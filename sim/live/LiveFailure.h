#pragma once
#include <stdexcept>
#include <string>

// Something asked of the live device that it cannot do, in the device's own
// terms: the kind says what stood in the way, the message says it to the user.
// What a kind means to a client (an HTTP status, say) is for whoever serves
// the device to decide.
class LiveFailure : public std::runtime_error {
public:
    enum class Kind {
        touchOutsideScreen,   // a touch at a point off the screen
        noTouchDown,          // a touch moves or ends, and none began
        clockMoveOutOfRange,  // a clock move that is not forward or too far at once, a rate out of range
        batteryRefused,       // a battery or battery model the device cannot have
        batteryNotSimulated,  // a charging state for a battery that is not the simulated one
        noSuchApplication,    // no application of that name on the device
        noSuchProcess,        // no process of that name runs
        hostStarting,         // the application in front has not connected yet
        hostNotAnswering,     // a host did not answer in time, had ended, or answered with an error
        cannotStart,          // a program could not be started
        noPicture,            // the screen has shown nothing yet
        settingsUnreadable,   // the settings file is not a property list
    };

    LiveFailure(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
