#pragma once
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "ConnectionSlot.h"
#include "EventHub.h"
#include "ServerContext.h"

// GET /api/events: the device's events as server-sent events, one
// "id: N / event: KIND / data: JSON" block each (DeviceEvent's kinds and
// DeviceJson's data), on the event loop. It starts
// after the event the client names (Last-Event-ID) or now; a comment line
// every 15 s finds out when the client has gone. A client that falls so far
// behind that its unsent events pass a bound is closed: its browser reconnects
// and picks up from the last event it saw.
class EventStream : public EventHub::Subscriber, public std::enable_shared_from_this<EventStream> {
public:
    static constexpr std::chrono::seconds keepAliveInterval{15};
    static constexpr std::size_t maximumPending = 256 * 1024;

    // Takes over the connection after the request for the stream was read.
    static void start(ServerContext& context, boost::beast::tcp_stream stream, ConnectionSlot slot, std::uint64_t after);

    EventStream(ServerContext& context, boost::beast::tcp_stream stream, ConnectionSlot slot, std::uint64_t after);
    void deliver(const DeviceEvent& event) override;

private:
    void begin();
    void send(std::string text);
    void write();
    void keepAlive();
    void watchForClose();
    void close();

    ServerContext& context_;
    boost::beast::tcp_stream stream_;
    ConnectionSlot slot_;
    std::uint64_t cursor_;  // the last event sent or queued
    std::string pending_;   // to be written next
    std::string writing_;   // being written
    bool open_ = true;
    boost::asio::steady_timer timer_;
    boost::beast::flat_buffer incoming_;
};
