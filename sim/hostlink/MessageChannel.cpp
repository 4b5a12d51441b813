/*
 * Carries JSON messages as lines over a stream socket. send() writes under a lock, so lines from
 * several threads do not mix; receive() gathers bytes in pending_ until a line break completes a
 * message, and keeps a partial line for the next call.
 */
#include "MessageChannel.h"

#include <sys/socket.h>

#include <cerrno>

MessageChannel::MessageChannel(FileDescriptor socket) : socket_(std::move(socket)) {}

bool MessageChannel::send(const nlohmann::json& message) {
    // Invalid UTF-8 in a text is replaced rather than thrown over.
    std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    std::lock_guard lock(sending_);
    std::size_t sent = 0;
    while (sent < line.size()) {
        // One call may take only part of the line, hence the loop. MSG_NOSIGNAL makes a vanished
        // peer an error here instead of a SIGPIPE.
        const ssize_t n = ::send(socket_.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool MessageChannel::receive(std::vector<nlohmann::json>& messages) {
    char buffer[65536];
    ssize_t n;
    do {
        n = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));

    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
        auto message = nlohmann::json::parse(pending_.begin() + start, pending_.begin() + end, nullptr, false);
        if (message.is_object()) messages.push_back(std::move(message));
        else ++malformed_;
    }
    pending_.erase(0, start);
    // Only the unfinished rest is measured, so messages completed in this call are in the list
    // even when it gives false.
    return pending_.size() <= maximumLineLength;
}
