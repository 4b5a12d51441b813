/*
 * A WebSocket client for one loopback connection: the constructor connects and upgrades, and sends
 * block until written. Reads run asynchronously on the connection's own loop, which is what lets
 * them be bounded by a timeout. A read that times out closes the socket, so the client cannot be
 * used afterwards.
 */
#include "StreamClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

struct StreamClient::Connection {
    // Declared before the socket, which is built on it and must be destroyed first.
    asio::io_context loop;
    websocket::stream<beast::tcp_stream> socket{loop};
    beast::flat_buffer buffer;
};

StreamClient::StreamClient(int port, const std::string& token, const std::string& origin)
    : connection_(std::make_unique<Connection>()) {
    auto& socket = connection_->socket;
    beast::error_code error;
    beast::get_lowest_layer(socket).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
    if (error) throw std::runtime_error("cannot connect: " + error.message());
    // Must be set before the handshake, since it edits the upgrade request. An empty origin or
    // token leaves its header out altogether.
    socket.set_option(websocket::stream_base::decorator([origin, token](websocket::request_type& request) {
        if (!origin.empty()) request.set(beast::http::field::origin, origin);
        if (!token.empty()) request.set(beast::http::field::authorization, "Bearer " + token);
    }));
    socket.read_message_max(64 * 1024 * 1024);
    socket.handshake("127.0.0.1:" + std::to_string(port), "/api/stream", error);
    if (error) throw std::runtime_error("the stream refused the handshake: " + error.message());
}

StreamClient::~StreamClient() { close(); }

bool StreamClient::sendText(const std::string& text) {
    beast::error_code error;
    // The mode stays set on the socket between writes, so both send methods set it each time.
    connection_->socket.text(true);
    connection_->socket.write(asio::buffer(text), error);
    return !error;
}

bool StreamClient::sendBinary(const std::string& bytes) {
    beast::error_code error;
    connection_->socket.binary(true);
    connection_->socket.write(asio::buffer(bytes), error);
    return !error;
}

StreamClient::Message StreamClient::read(std::chrono::milliseconds timeout) {
    Connection& c = *connection_;
    Message message;
    bool done = false;
    c.buffer.clear();
    // The handler writes to this call's locals by reference, so the method must not return before
    // it has run.
    c.socket.async_read(c.buffer, [&](beast::error_code error, std::size_t) {
        done = true;
        if (error) {
            message.kind = Message::Kind::closed;
            // A connection that drops without a close frame also ends here, with code 0 and an
            // empty reason.
            message.closeCode = c.socket.reason().code;
            message.bytes = std::string(c.socket.reason().reason.data(), c.socket.reason().reason.size());
            return;
        }
        message.kind = c.socket.got_text() ? Message::Kind::text : Message::Kind::binary;
        message.bytes = beast::buffers_to_string(c.buffer.data());
    });
    // A loop that ran out of work stays stopped; without the restart a second read would return at
    // once.
    c.loop.restart();
    c.loop.run_for(timeout);
    if (!done) {
        // Cancelled, the read ends at once; the connection is of no more use.
        beast::get_lowest_layer(c.socket).close();
        c.loop.restart();
        c.loop.run();
        // The cancelled handler has already marked the local message as closed, so a fresh one is
        // returned, whose default kind is timedOut.
        return Message{};
    }
    return message;
}

std::optional<nlohmann::json> StreamClient::readUntil(const std::string& type, std::chrono::milliseconds timeout) {
    // One deadline covers all the reads: with 20 s given and a message skipped after 5 s, the next
    // read gets 15 s.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        const Message message = read(left);
        if (message.kind == Message::Kind::closed || message.kind == Message::Kind::timedOut) return std::nullopt;
        if (message.kind != Message::Kind::text) continue;
        nlohmann::json json = message.json();
        // Text that does not parse gives a discarded value, which is not an object and is skipped.
        if (json.is_object() && json.value("type", "") == type) return json;
    }
}

void StreamClient::close() {
    // Errors are ignored because the destructor calls this again after an explicit close.
    beast::error_code ignored;
    beast::get_lowest_layer(connection_->socket).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(connection_->socket).close();
}
