/*
 * Carries one HTTP connection through a loop of read(), received(), handle() and answer(), which
 * reads again when the connection is kept alive. handle() checks the request, then answers it at
 * once, on a worker, or from the screen encoder, or moves the socket and its slot into a stream
 * object and is done with them. Parser, buffer and response are members because the asynchronous
 * operations refer to them, and each handler's shared pointer keeps the session alive meanwhile. A
 * request that cannot be read goes through refuse() and drainAndClose() instead.
 */
#include "HttpSession.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <charconv>

#include "AccessGate.h"
#include "DeviceEvents.h"
#include "EventStream.h"
#include "LiveDevice.h"
#include "ScreenEncoder.h"
#include "StreamSession.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

template <class Field>
std::string header(const http::request<http::string_body>& request, Field field) {
    auto found = request.find(field);
    return found == request.end() ? std::string() : std::string(found->value());
}

}  // namespace

void HttpSession::start(ServerContext& context, asio::ip::tcp::socket socket, ConnectionSlot slot) {
    std::make_shared<HttpSession>(context, std::move(socket), std::move(slot))->read();
}

HttpSession::HttpSession(ServerContext& context, asio::ip::tcp::socket socket, ConnectionSlot slot)
    : context_(context), stream_(std::move(socket)), slot_(std::move(slot)) {}

void HttpSession::read() {
    // A parser serves one message, so each request gets a fresh one. buffer_ is kept, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(maximumHeaderSize);
    parser_->body_limit(ApiRequest::maximumBodySize);
    stream_.expires_after(requestDeadline);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) { self->received(error); });
}

// Sorts the ways a read can fail: the parser's own errors get a status, apart from the two that
// mean the client stopped sending. A timeout or a socket error has another category and just
// closes.
void HttpSession::received(beast::error_code error) {
    if (!error) return handle();
    if (error == http::error::body_limit) return refuse(413);
    if (error == http::error::header_limit) return refuse(431);
    // The client went, or sent nothing in time: there is no one to answer.
    const bool unreadable = error.category() == http::make_error_code(http::error::bad_method).category() &&
                            error != http::error::end_of_stream && error != http::error::partial_message;
    if (unreadable) return refuse(400);
    close();
}

void HttpSession::handle() {
    Request& request = parser_->get();
    const std::string method(request.method_string());
    const std::string target(request.target());
    const std::string path = Routes::pathOf(target);
    const bool keepAlive = request.keep_alive();
    head_ = request.method() == http::verb::head;

    if (!context_.routes.allowed(method, path, header(request, http::field::host), header(request, http::field::origin)))
        return answer(Routes::status(403), keepAlive);
    // The gate gives back an answer to send in place of the requested one, or nothing when the
    // request may go on.
    if (auto instead = context_.gate.check(method, target, header(request, http::field::authorization),
                                           header(request, http::field::cookie)))
        return answer(*instead, keepAlive);

    const Routes::Route* route = Routes::find(method, path);
    Routes::Request call{method, target, std::move(request.body())};
    // A path without a route is answered here and now: Routes::answer() looks for a page file of
    // that name or gives 404.
    switch (route ? route->serving : Routes::Serving::now) {
    case Routes::Serving::now:
        return answer(context_.routes.answer(call), keepAlive);
    case Routes::Serving::offLoop:
        // The worker only computes the answer; writing it goes back to the loop, where the socket
        // is used. The next request is not read before then, so answers keep the order of their
        // requests.
        return context_.offLoop([self = shared_from_this(), call = std::move(call), keepAlive] {
            Routes::Answer answer = self->context_.routes.answer(call);
            self->context_.onLoop([self, answer = std::move(answer), keepAlive] { self->answer(answer, keepAlive); });
        });
    case Routes::Serving::screenPng:
        return context_.encoder.png([self = shared_from_this(), keepAlive](ScreenEncoder::Bytes png) {
            if (!png) return self->answer(Routes::error(503, "the screen has no picture yet"), keepAlive);
            self->answer({200, "image/png", *png}, keepAlive);
        });
    case Routes::Serving::eventStream: {
        // A browser that reconnects names the last event it saw; one from the
        // future (another server's) counts as now.
        std::uint64_t start = context_.device.events().lastSequence();
        const std::string last = header(request, "Last-Event-ID");
        std::uint64_t value = 0;
        // With 120 as the last sequence, "57" starts after 57, while "500" and "abc" both start
        // after 120.
        if (!last.empty() && std::from_chars(last.data(), last.data() + last.size(), value).ec == std::errc())
            start = std::min(start, value);
        // The request's deadline is still set on the stream and would otherwise move along with
        // it.
        stream_.expires_never();
        return EventStream::start(context_, std::move(stream_), std::move(slot_), start);
    }
    case Routes::Serving::webSocket:
        if (!beast::websocket::is_upgrade(request))
            return answer(Routes::error(400, path + " is a WebSocket: open it with one"), keepAlive);
        stream_.expires_never();
        return StreamSession::start(context_, std::move(stream_), std::move(slot_), parser_->release());
    }
}

void HttpSession::answer(const Routes::Answer& answer, bool keepAlive) {
    response_ = {};
    response_.version(11);
    response_.result(answer.status);
    response_.set(http::field::content_type, answer.contentType);
    // The page is isolated from other origins, so that it may share memory
    // with the worker that receives its stream (Stream.js).
    response_.set("Cross-Origin-Opener-Policy", "same-origin");
    response_.set("Cross-Origin-Embedder-Policy", "require-corp");
    if (!answer.cacheable) response_.set(http::field::cache_control, "no-store");
    for (const auto& [name, value] : answer.headers) response_.set(name, value);
    response_.keep_alive(keepAlive);
    if (head_) {
        // A HEAD answer states the length the body would have had: 5000 for a file of 5000 bytes,
        // with none of them sent.
        response_.content_length(answer.body.size());
    } else {
        response_.body() = answer.body;
        response_.prepare_payload();
    }
    stream_.expires_after(writeDeadline);
    http::async_write(stream_, response_, [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
        if (error) return self->close();
        // Must come before the keepAlive test: a refusal passes keepAlive as false, and would be
        // closed without draining.
        if (self->unread_) return self->drainAndClose();
        if (!keepAlive) return self->close();
        self->read();
    });
}

void HttpSession::refuse(int status) {
    // The refused request did not reach handle(), so head_ may still stand from an earlier HEAD
    // and would cost this answer its body.
    head_ = false;
    unread_ = true;
    answer(Routes::status(status), false);
}

void HttpSession::close() {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

void HttpSession::drainAndClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    // Reads what the client still sends, for a moment at most, then closes.
    stream_.expires_after(std::chrono::seconds(2));
    drain();
}

void HttpSession::drain() {
    // The bytes are discarded. The deadline is not renewed here, so a client that keeps sending
    // slowly still gets no more than the two seconds in all.
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return self->close();
        self->drain();
    });
}
