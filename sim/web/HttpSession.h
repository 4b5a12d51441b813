#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <memory>
#include <optional>

#include "ConnectionSlot.h"
#include "Routes.h"
#include "ServerContext.h"

// One HTTP connection on the event loop: reads requests one after the other
// (each within a deadline, header and body within their limits), answers them
// (those that wait for a host off the loop), and hands the connection over
// when it asks for the event stream or the WebSocket. Costs no thread.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // A request's header and body must arrive within this time of each other
    // request (or of the connection); an idle connection closes after it too.
    static constexpr std::chrono::seconds requestDeadline{5};
    // An answer must be taken by the client within this time.
    static constexpr std::chrono::seconds writeDeadline{30};
    static constexpr std::size_t maximumHeaderSize = 8 * 1024;

    static void start(ServerContext& context, boost::asio::ip::tcp::socket socket, ConnectionSlot slot);

    HttpSession(ServerContext& context, boost::asio::ip::tcp::socket socket, ConnectionSlot slot);

private:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    void read();
    void received(boost::beast::error_code error);
    void handle();
    void answer(const Routes::Answer& answer, bool keepAlive);
    // Answers a request that cannot be read any further, then closes once the
    // client has stopped sending.
    void refuse(int status);
    void close();
    // Closes after the client's last bytes: a socket closed with bytes unread
    // is reset, and the client may lose the answer before reading it.
    void drainAndClose();
    void drain();

    ServerContext& context_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    bool head_ = false;    // the request is a HEAD: the answer has no body
    bool unread_ = false;  // the client may still be sending a request refused midway
    boost::beast::http::response<boost::beast::http::string_body> response_;
    ConnectionSlot slot_;
};
