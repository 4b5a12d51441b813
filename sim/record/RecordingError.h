#pragma once
#include <stdexcept>
#include <string>

// A screen recording that cannot be made, in the recorder's own terms: the
// kind says what stood in the way, the message says it to the user.
class RecordingError : public std::runtime_error {
public:
    enum class Kind {
        badName,           // a name that is not a plain file name (RecordingName::isPlain)
        alreadyRecording,  // a start while a recording runs
        notRecording,      // a stop with no recording running
        cannotWrite,       // the file or the encoder failed
    };

    RecordingError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
