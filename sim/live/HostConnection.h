#pragma once
#include <sys/types.h>

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DeviceModel.h"
#include "FileDescriptor.h"
#include "HostMessages.h"
#include "MessageChannel.h"
#include "ProcessSupervisor.h"
#include "SharedFrame.h"

// The screen server's side of one host process: the channel to it, its shared
// frame, and the pipe its standard output and error go to. A thread of its own
// reads what the host sends and tells the delegate. Made just before the
// process starts: the process gets the other ends (channel as 3, frame as 4,
// output as 1 and 2), and the configuration is already waiting on its channel.
class HostConnection {
public:
    // Told on the connection's thread; a delegate must not destroy the
    // connection from inside these.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void hostFrameChanged(HostConnection& host) = 0;
        virtual void hostAskedToOpen(HostConnection& host, const std::string& application) = 0;
        virtual void hostWrote(HostConnection& host, const std::string& line) = 0;
        virtual void hostBarSampled(HostConnection& host, const HostMessages::Sample& sample) = 0;
        virtual void hostBarChanged(HostConnection& host, const HostMessages::Bar& bar) = 0;
    };

    // `serial` tells this connection from every other one the server made.
    // Throws std::system_error when the channel, frame or pipe cannot be made.
    HostConnection(std::uint64_t serial, std::string name, const DeviceModel& model,
                   const HostMessages::Configure& configuration, Delegate& delegate, ProcessSupervisor::Launch& launch);
    // Stops reading (close()).
    ~HostConnection();
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    // Stops reading and fails the requests still waiting; the picture stays
    // readable. Waits for the reading thread, so it must not be called with a
    // lock held that a delegate call takes.
    void close();

    std::uint64_t serial() const { return serial_; }
    const std::string& name() const { return name_; }
    pid_t pid() const;
    void setPid(pid_t pid);

    // Sends a request (its id is filled in) and waits for the reply. On timeout,
    // or when the host has gone, the reply carries an error.
    HostMessages::Reply request(HostMessages::ToHost message, std::chrono::milliseconds timeout);
    // The same, for the reply's result: its error is thrown as LiveFailure
    // hostNotAnswering.
    nlohmann::json ask(HostMessages::ToHost message, std::chrono::milliseconds timeout);
    // Sends a request without waiting for its reply.
    void notify(HostMessages::ToHost message);

    // The sequence number of the host's last frame message; 0 before the first.
    // The shared frame may already hold a newer picture, whose message is on
    // its way.
    std::uint32_t frameSequence() const;
    // The rectangles repainted after the picture of sequence `from` up to that
    // of `to`, as the frame messages listed them; nothing when the history
    // kept no longer reaches back to `from`.
    std::optional<std::vector<FrameRect>> damage(std::uint32_t from, std::uint32_t to) const;
    // How many frame messages the history keeps.
    static constexpr std::size_t historyLength = 64;
    // A copy of the host's picture (see SharedFrame::copy).
    cairo_surface_t* copyFrame(std::uint32_t* sequence) const { return frame()->copy(sequence); }
    // A copy of those rectangles of the host's picture (see SharedFrame::copy).
    std::optional<SharedFrame::Pieces> copyFrame(const std::vector<FrameRect>& rects) const {
        return frame()->copy(rects);
    }
    // The screen turned: the same memory is read as a frame of the new pixel
    // size from now on (a copy under way finishes on the old one). False when
    // it holds no frame of that size.
    bool reshapeFrame(int pixelWidth, int pixelHeight);

    // Replies wait this long for a host that is busy; a host that takes longer
    // counts as hung for that request.
    static constexpr std::chrono::seconds sendTimeout{2};

private:
    // The connection's thread: waits for the channel and the output, and reads
    // whichever has something, until both are closed or close() wakes it.
    void read();
    // Takes the messages that arrived and passes each on; false once the host
    // closed its end.
    bool readChannel();
    void dispatch(const HostMessages::ToServer& message);
    // Cuts what the host wrote into lines for the delegate; false once the host
    // closed its output.
    bool readOutput();
    void ended();
    // Gives the request the next id.
    std::uint64_t assignId(HostMessages::ToHost& message);
    std::shared_ptr<const SharedFrame> frame() const;

    const std::uint64_t serial_;
    const std::string name_;
    Delegate& delegate_;
    std::unique_ptr<MessageChannel> channel_;
    FileDescriptor frameFile_;  // the host's frame memory, mapped again when the screen turns
    FileDescriptor output_;
    FileDescriptor wake_;  // an eventfd that ends the reading thread
    std::string outputLine_;

    mutable std::mutex mutex_;
    pid_t pid_ = 0;
    std::uint64_t nextId_ = 1;
    bool channelOpen_ = true;
    std::map<std::uint64_t, std::promise<HostMessages::Reply>> pending_;
    std::deque<HostMessages::Frame> frames_;  // the last frame messages, oldest first
    std::shared_ptr<const SharedFrame> frame_;
    std::thread reader_;
};
