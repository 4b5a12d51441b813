/*
 * Holds the server's side of one host process: a socket for messages, a shared picture and a pipe
 * with the process's output. The constructor makes all three and puts the host's ends into the
 * launch. From then on a reader thread takes in what the host sends, completes waiting requests by
 * their id and passes the rest to the delegate. Callers on other threads share the pending
 * requests, the frame history and the mapping with it under mutex_.
 */
#include "HostConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "DeviceEvents.h"
#include "LiveFailure.h"

namespace {

std::system_error systemError(const char* what) { return std::system_error(errno, std::generic_category(), what); }

}  // namespace

HostConnection::HostConnection(std::uint64_t serial, std::string name, const DeviceModel& model,
                               const HostMessages::Configure& configuration, Delegate& delegate,
                               ProcessSupervisor::Launch& launch)
    : serial_(serial), name_(std::move(name)), delegate_(delegate) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) throw systemError("socketpair");
    FileDescriptor ours(sockets[0]), theirs(sockets[1]);
    // A host that stops reading holds a request up for this long, not for ever.
    const timeval timeout{sendTimeout.count(), 0};
    setsockopt(ours.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    channel_ = std::make_unique<MessageChannel>(std::move(ours));

    FileDescriptor frame = SharedFrame::create(model.pixelWidth(), model.pixelHeight());
    frame_ = SharedFrame::map(frame.get(), model.pixelWidth(), model.pixelHeight(), false);
    if (!frame_) throw std::system_error(ENOMEM, std::generic_category(), "mmap");
    // The descriptor itself moves into the launch below; this duplicate lets reshapeFrame() map
    // the same memory again later.
    frameFile_.reset(fcntl(frame.get(), F_DUPFD_CLOEXEC, 0));
    if (!frameFile_) throw systemError("F_DUPFD_CLOEXEC");

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) throw systemError("pipe2");
    output_.reset(output[0]);
    wake_.reset(eventfd(0, EFD_CLOEXEC));
    if (!wake_) throw systemError("eventfd");

    // Waiting in the socket before the process starts: nothing can come before it.
    channel_->send(HostMessages::encode(configuration));
    launch.descriptors.push_back(std::move(theirs));
    launch.descriptors.push_back(std::move(frame));
    // The write end is handed over too, since the pipe reports its end only when no write end is
    // left open.
    launch.output = FileDescriptor(output[1]);
    // Started last: if the constructor threw after this, the destructor would not run and nothing
    // would join the thread.
    reader_ = std::thread(&HostConnection::read, this);
}

HostConnection::~HostConnection() { close(); }

// Stops the reader and fails the requests still waiting. A second call finds no thread to join and
// does nothing. It must not be called from a delegate callback, which runs on the reader thread
// and would be joining itself.
void HostConnection::close() {
    if (!reader_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_.get(), &one, sizeof one);
    reader_.join();
    ended();
}

pid_t HostConnection::pid() const {
    std::lock_guard lock(mutex_);
    return pid_;
}

void HostConnection::setPid(pid_t pid) {
    std::lock_guard lock(mutex_);
    pid_ = pid;
}

std::uint64_t HostConnection::assignId(HostMessages::ToHost& message) {
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    std::visit(
        [id](auto& request) {
            // Only message types that have an id field get the number; for the others it is simply
            // used up.
            if constexpr (requires { request.id; }) request.id = id;
        },
        message);
    return id;
}

// Registers a promise under the message's id, sends, and waits for the reader thread to fulfil it.
// Failures come back as a Reply with its error set. Called from a delegate callback it would block
// the very thread that delivers the answer, and so run into the timeout.
HostMessages::Reply HostConnection::request(HostMessages::ToHost message, std::chrono::milliseconds timeout) {
    const std::uint64_t id = assignId(message);
    std::future<HostMessages::Reply> reply;
    {
        // The check and the registration share one lock with ended(): either the closed channel is
        // seen here, or ended() finds the new entry and answers it.
        std::lock_guard lock(mutex_);
        if (!channelOpen_) return {id, nullptr, name_ + " has ended"};
        reply = pending_[id].get_future();
    }
    // Sent after the entry exists, so even an immediate reply finds it, and without the lock, so a
    // slow send does not hold up the reader.
    if (!channel_->send(HostMessages::encode(message))) {
        std::lock_guard lock(mutex_);
        pending_.erase(id);
        return {id, nullptr, name_ + " does not take messages"};
    }
    if (reply.wait_for(timeout) == std::future_status::ready) return reply.get();
    std::lock_guard lock(mutex_);
    // A reply that comes after this matches no entry, and dispatch() drops it.
    pending_.erase(id);
    return {id, nullptr, name_ + " did not answer in time"};
}

nlohmann::json HostConnection::ask(HostMessages::ToHost message, std::chrono::milliseconds timeout) {
    HostMessages::Reply reply = request(std::move(message), timeout);
    if (!reply.error.empty()) throw LiveFailure(LiveFailure::Kind::hostNotAnswering, reply.error);
    return std::move(reply.result);
}

void HostConnection::notify(HostMessages::ToHost message) {
    // No entry is made in pending_, so a reply to this message would be ignored.
    assignId(message);
    channel_->send(HostMessages::encode(message));
}

// The reader thread's loop. Socket and pipe can end in either order, and it goes on until both
// have, so output written after the socket closed is still read.
void HostConnection::read() {
    bool channelOpen = true, outputOpen = true;
    while (channelOpen || outputOpen) {
        pollfd descriptors[] = {
            {wake_.get(), POLLIN, 0},
            {channelOpen ? channel_->fd() : -1, POLLIN, 0},
            {outputOpen ? output_.get() : -1, POLLIN, 0},
        };
        if (poll(descriptors, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (descriptors[0].revents) break;
        // A hang-up sets revents as well, though only POLLIN was asked for, so the read functions
        // get to see the end.
        if (descriptors[1].revents) channelOpen = readChannel();
        if (descriptors[2].revents) outputOpen = readOutput();
    }
}

bool HostConnection::readChannel() {
    std::vector<nlohmann::json> messages;
    const bool open = channel_->receive(messages);
    for (const auto& json : messages)
        if (auto message = HostMessages::decodeToServer(json)) dispatch(*message);
    // Only after the messages are dispatched, so a reply that arrived just before the close still
    // reaches its request.
    if (!open) ended();
    return open;
}

void HostConnection::dispatch(const HostMessages::ToServer& message) {
    if (const auto* reply = std::get_if<HostMessages::Reply>(&message)) {
        std::lock_guard lock(mutex_);
        if (auto waiting = pending_.find(reply->id); waiting != pending_.end()) {
            waiting->second.set_value(*reply);
            pending_.erase(waiting);
        }
    } else if (const auto* frame = std::get_if<HostMessages::Frame>(&message)) {
        {
            // Released before the delegate is called, so that the callback can use frameSequence()
            // or damage(), which lock the same mutex.
            std::lock_guard lock(mutex_);
            frames_.push_back(*frame);
            if (frames_.size() > historyLength) frames_.pop_front();
        }
        delegate_.hostFrameChanged(*this);
    } else if (const auto* open = std::get_if<HostMessages::Open>(&message)) {
        delegate_.hostAskedToOpen(*this, open->application);
    } else if (const auto* sample = std::get_if<HostMessages::Sample>(&message)) {
        delegate_.hostBarSampled(*this, *sample);
    } else if (const auto* bar = std::get_if<HostMessages::Bar>(&message)) {
        delegate_.hostBarChanged(*this, *bar);
    }
}

std::shared_ptr<const SharedFrame> HostConnection::frame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

bool HostConnection::reshapeFrame(int pixelWidth, int pixelHeight) {
    // Anyone still holding the old mapping keeps it through its shared_ptr. When mapping fails,
    // the current frame stays in place.
    std::shared_ptr<const SharedFrame> reshaped = SharedFrame::map(frameFile_.get(), pixelWidth, pixelHeight, false);
    if (!reshaped) return false;
    std::lock_guard lock(mutex_);
    frame_ = std::move(reshaped);
    return true;
}

std::uint32_t HostConnection::frameSequence() const {
    std::lock_guard lock(mutex_);
    return frames_.empty() ? 0 : frames_.back().sequence;
}

// Collects the rectangles changed after frame `from`, up to and including `to`. From 4 to 8 it
// joins those of 6 and 8. If 6 has already left the history the result is nullopt, meaning the
// changes are unknown, while an empty list means that nothing changed.
std::optional<std::vector<FrameRect>> HostConnection::damage(std::uint32_t from, std::uint32_t to) const {
    std::lock_guard lock(mutex_);
    std::vector<FrameRect> rects;
    if (from == to) return rects;
    // Each publish moves the sequence by two, and each has its message: the
    // history reaches back when it holds the frame right after `from`.
    auto frame = std::find_if(frames_.begin(), frames_.end(), [from](const auto& f) { return f.sequence == from + 2; });
    if (frame == frames_.end()) return std::nullopt;
    for (; frame != frames_.end() && frame->sequence <= to; ++frame)
        rects.insert(rects.end(), frame->rects.begin(), frame->rects.end());
    return rects;
}

// Splits the output into lines, keeping an unfinished one in outputLine_ for the next read:
// "ab\ncd" and then "e\n" give "ab" and "cde". False means the pipe has ended.
bool HostConnection::readOutput() {
    char buffer[4096];
    const ssize_t n = ::read(output_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        // The last line may lack its newline; it is passed on rather than lost.
        if (!outputLine_.empty()) delegate_.hostWrote(*this, std::exchange(outputLine_, {}));
        return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
            delegate_.hostWrote(*this, std::exchange(outputLine_, {}));
        } else if (outputLine_.size() < DeviceEvents::longestLogLine) {
            outputLine_ += buffer[i];
        }
    }
    return true;
}

// Runs when the channel closes and again from close(); the second time finds pending_ empty unless
// something still waits. Each waiting request is answered with an error at once instead of sitting
// out its timeout.
void HostConnection::ended() {
    std::lock_guard lock(mutex_);
    channelOpen_ = false;
    for (auto& [id, waiting] : pending_) waiting.set_value({id, nullptr, name_ + " has ended"});
    pending_.clear();
}
