/*
 * Sends the device's events to one client as server-sent events, over a chunked HTTP response.
 * begin() writes the response header; once that is out, the stream subscribes to the hub, replays
 * the kept events after the client's cursor, and starts its timer and its read. From then on
 * deliver() queues text in pending_, and write() moves it to writing_ and sends it. The handlers
 * hold the stream by shared pointer, so it lives while an operation is outstanding.
 */
#include "EventStream.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/write.hpp>

#include <sstream>

#include "DeviceJson.h"
#include "LiveDevice.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

std::string eventText(const DeviceEvent& event) {
    return "id: " + std::to_string(event.sequence) + "\nevent: " + std::string(eventKindName(event.kind())) +
           "\ndata: " + DeviceJson::text(DeviceJson::eventData(event)) + "\n\n";
}

}  // namespace

void EventStream::start(ServerContext& context, beast::tcp_stream stream, ConnectionSlot slot, std::uint64_t after) {
    auto events = std::make_shared<EventStream>(context, std::move(stream), std::move(slot), after);
    events->begin();
}

EventStream::EventStream(ServerContext& context, beast::tcp_stream stream, ConnectionSlot slot, std::uint64_t after)
    : context_(context), stream_(std::move(stream)), slot_(std::move(slot)), cursor_(after), timer_(stream_.get_executor()) {}

void EventStream::begin() {
    http::response<http::empty_body> header{http::status::ok, 11};
    header.set(http::field::content_type, "text/event-stream");
    header.set(http::field::cache_control, "no-store");
    header.chunked(true);
    std::ostringstream text;
    text << header.base();
    writing_ = text.str();
    stream_.expires_after(std::chrono::seconds(30));
    asio::async_write(stream_, asio::buffer(writing_), [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return self->close();
        self->stream_.expires_never();
        // write() holds back while writing_ has text, so the header must be cleared before the
        // first event is delivered.
        self->writing_.clear();
        // Subscribed first, so nothing falls between the kept events and the new ones.
        self->context_.events.subscribe(self);
        for (const auto& event : self->context_.device.events().after(self->cursor_))
            self->deliver(event);
        self->keepAlive();
        self->watchForClose();
        self->write();
    });
}

// Drops what the client already has: with cursor_ at 41, a replayed 42 is sent and moves the
// cursor, and the same 42 coming from the hub is then ignored.
void EventStream::deliver(const DeviceEvent& event) {
    if (event.sequence <= cursor_) return;
    cursor_ = event.sequence;
    send(eventText(event));
}

void EventStream::send(std::string text) {
    if (!open_) return;
    pending_ += text;
    // The bound counts what waits behind the write in progress, not the text in writing_.
    if (pending_.size() > maximumPending) return close();
    write();
}

// One write runs at a time; events that come meanwhile gather in pending_ and leave together as
// one chunk. The chunk refers to writing_ without copying it, so that string must stay unchanged
// until the handler clears it.
void EventStream::write() {
    if (!open_ || !writing_.empty() || pending_.empty()) return;
    writing_.swap(pending_);
    stream_.expires_after(std::chrono::seconds(30));
    asio::async_write(stream_, http::make_chunk(asio::buffer(writing_)),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) return self->close();
                          self->stream_.expires_never();
                          self->writing_.clear();
                          self->write();
                      });
}

void EventStream::keepAlive() {
    timer_.expires_after(keepAliveInterval);
    timer_.async_wait([self = shared_from_this()](beast::error_code error) {
        if (error || !self->open_) return;
        if (self->pending_.empty() && self->writing_.empty()) self->send(": still here\n\n");
        self->keepAlive();
    });
}

void EventStream::watchForClose() {
    // What arrives here is dropped; the read is there to fail when the client closes.
    stream_.socket().async_read_some(incoming_.prepare(1024), [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return self->close();
        self->incoming_.clear();
        self->watchForClose();
    });
}

void EventStream::close() {
    if (!open_) return;
    open_ = false;
    timer_.cancel();
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}
