#pragma once
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

#include "FileDescriptor.h"

// One end of a connected local stream socket that carries JSON objects, one per
// line (a JSON text never holds a raw line break, so a line is a message).
// Sending may come from several threads; receiving from one.
class MessageChannel {
public:
    // A longer line ends the channel: no honest message is that long.
    static constexpr std::size_t maximumLineLength = 16 << 20;

    explicit MessageChannel(FileDescriptor socket);

    int fd() const { return socket_.get(); }

    // Sends one message whole. False when the peer has gone, or its end has not
    // taken the message within the socket's send timeout (if one is set).
    bool send(const nlohmann::json& message);

    // Reads what has arrived, waiting for it unless the socket is non-blocking,
    // and appends the complete messages to `messages`; lines that are not JSON
    // objects are counted in malformedLines() and dropped. False once the peer
    // has closed its end, or the channel broke.
    bool receive(std::vector<nlohmann::json>& messages);
    std::size_t malformedLines() const { return malformed_; }

private:
    FileDescriptor socket_;
    std::mutex sending_;
    std::string pending_;  // received bytes after the last complete line
    std::size_t malformed_ = 0;
};
