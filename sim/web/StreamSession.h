#pragma once
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ConnectionSlot.h"
#include "EventHub.h"
#include "ServerContext.h"
#include "StreamMessages.h"

// GET /api/stream: the page's WebSocket, on the event loop. Everything live
// goes over it; its messages are declared in StreamMessages.
//
// Screen updates: each brings the page from the picture the update before it
// brought to the screen's latest, so the page draws them all, in order. Up to
// two are on their way at a time (sent, and not yet said drawn with "drawn",
// which names the latest drawn and counts for those before it): the next is
// made and sent while the page still draws the last, so a frame does not wait
// for the round trip of the one before. Past two, the next waits for a
// "drawn" and is made from whatever the screen shows by then, so a slow page
// skips pictures instead of queueing them. A screen update goes out ahead of
// the text that came while it was being made (a touch's answer among it): the
// browser takes a stream's messages one after another, and the picture is
// what the person at the page waits for.
//
// Touches and home go to the device one at a time, in order; moves that come
// while the device is busy merge into the latest one.
//
// A message over 16 KiB, a binary message, a protocol error, more than a few
// dozen touches waiting, or unsent text over its bound close the connection
// with a code and a reason. A bad message gets an error and changes nothing.
class StreamSession : public EventHub::Subscriber, public std::enable_shared_from_this<StreamSession> {
public:
    static constexpr std::size_t maximumMessage = 16 * 1024;
    static constexpr std::size_t maximumPendingText = 1024 * 1024;
    static constexpr std::size_t maximumWaitingActions = 32;
    static constexpr std::size_t snapshotLogLines = 500;
    static constexpr std::size_t maximumUndrawn = 2;

    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // Takes over the connection whose upgrade request was read.
    static void start(ServerContext& context, boost::beast::tcp_stream stream, ConnectionSlot slot, Request request);

    StreamSession(ServerContext& context, boost::beast::tcp_stream stream, ConnectionSlot slot);
    void deliver(const DeviceEvent& event) override;

private:
    struct Outgoing {
        bool binary = false;
        std::shared_ptr<const std::string> bytes;
    };

    void accept(Request request);
    void begin();
    void read();
    void received(boost::beast::error_code error);
    void handle(const std::string& text);
    void queue(const StreamMessages::FromPage& action);
    void act();
    void sendText(const nlohmann::json& message);
    void write();
    // Asks for the next screen update when the page may have one.
    void updateScreen();
    void fail(boost::beast::websocket::close_code code, const std::string& reason);

    ServerContext& context_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
    ConnectionSlot slot_;
    Request request_;
    boost::beast::flat_buffer incoming_;
    bool open_ = true;

    std::deque<Outgoing> outgoing_;
    std::size_t pendingText_ = 0;
    bool writing_ = false;

    std::deque<StreamMessages::FromPage> actions_;
    bool acting_ = false;

    std::uint64_t screen_ = 0;             // the sequence of the last update sent
    std::deque<std::uint64_t> undrawn_;     // the sequences sent and not yet drawn, oldest first
    bool encoding_ = false;
};
