#include "StreamSession.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>

#include "DeviceJson.h"
#include "LiveDevice.h"
#include "Routes.h"
#include "ScreenEncoder.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using nlohmann::json;

namespace {

// The "id" of a message that could not be taken, when one can be read from it.
std::optional<std::uint64_t> idOf(const std::string& text) {
    const json message = json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("id") || !message["id"].is_number_unsigned()) return std::nullopt;
    return message["id"].get<std::uint64_t>();
}

}  // namespace

void StreamSession::start(ServerContext& context, beast::tcp_stream stream, ConnectionSlot slot, Request request) {
    std::make_shared<StreamSession>(context, std::move(stream), std::move(slot))->accept(std::move(request));
}

StreamSession::StreamSession(ServerContext& context, beast::tcp_stream stream, ConnectionSlot slot)
    : context_(context), socket_(std::move(stream)), slot_(std::move(slot)) {}

void StreamSession::accept(Request request) {
    websocket::stream_base::timeout timeout = websocket::stream_base::timeout::suggested(beast::role_type::server);
    // A page that has gone without closing is found by the pings.
    timeout.handshake_timeout = std::chrono::seconds(10);
    timeout.idle_timeout = std::chrono::seconds(30);
    timeout.keep_alive_pings = true;
    socket_.set_option(timeout);
    socket_.read_message_max(maximumMessage);
    // Whole messages as frames: a screen update is not cut into pieces.
    socket_.auto_fragment(false);
    // Kept until the handshake is done.
    request_ = std::move(request);
    socket_.async_accept(request_, [self = shared_from_this()](beast::error_code error) {
        if (error) {
            self->open_ = false;
            return;
        }
        self->begin();
    });
}

void StreamSession::begin() {
    context_.events.subscribe(shared_from_this());
    LiveDevice& device = context_.device;
    auto lines = device.events().logLines(0);
    if (lines.size() > snapshotLogLines)
        lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(lines.size() - snapshotLogLines));
    sendText(StreamMessages::snapshot(device.state(), device.settingsReport(), device.bars(), lines));
    updateScreen();
    read();
}

void StreamSession::deliver(const DeviceEvent& event) {
    if (!open_) return;
    // The screen's events come to the page as updates.
    if (event.kind() == EventKind::screen) return updateScreen();
    sendText(StreamMessages::event(event));
}

void StreamSession::read() {
    socket_.async_read(incoming_, [self = shared_from_this()](beast::error_code error, std::size_t) { self->received(error); });
}

void StreamSession::received(beast::error_code error) {
    // Closed, failed or timed out: the stream has closed itself, with a code
    // where it could (a message too big, a broken frame).
    if (error) {
        open_ = false;
        return;
    }
    if (!socket_.got_text()) return fail(websocket::close_code::unknown_data, "the stream takes JSON text messages only");
    const std::string text = beast::buffers_to_string(incoming_.data());
    incoming_.consume(incoming_.size());
    handle(text);
    if (open_) read();
}

void StreamSession::handle(const std::string& text) {
    StreamMessages::FromPage message;
    try {
        message = StreamMessages::parse(text);
    } catch (const StreamMessages::Refusal& e) {
        return sendText(StreamMessages::refused(e.what(), idOf(text)));
    }
    if (message.kind != StreamMessages::FromPage::Kind::drawn) return queue(message);
    const auto drawn = std::find(undrawn_.begin(), undrawn_.end(), message.sequence);
    if (drawn == undrawn_.end())
        return sendText(
            StreamMessages::refused("no screen update " + std::to_string(message.sequence) + " waits to be drawn"));
    // The page draws the updates in the order they came: those before it were drawn too.
    undrawn_.erase(undrawn_.begin(), drawn + 1);
    updateScreen();
}

void StreamSession::queue(const StreamMessages::FromPage& action) {
    using Kind = StreamMessages::FromPage::Kind;
    const auto isMove = [](const StreamMessages::FromPage& message) {
        return message.kind == Kind::touch && message.touch.phase == TouchPhase::moved;
    };
    if (isMove(action) && !actions_.empty() && isMove(actions_.back())) {
        actions_.back() = action;
    } else {
        if (actions_.size() >= maximumWaitingActions)
            return fail(websocket::close_code::policy_error, "too many touches wait for the device");
        actions_.push_back(action);
    }
    act();
}

void StreamSession::act() {
    if (acting_ || actions_.empty() || !open_) return;
    acting_ = true;
    const StreamMessages::FromPage action = actions_.front();
    actions_.pop_front();
    context_.offLoop([self = shared_from_this(), action] {
        LiveDevice& device = self->context_.device;
        json answer;
        try {
            json result;
            if (action.kind == StreamMessages::FromPage::Kind::home) {
                device.home();
                result = {{"foreground", device.foreground()}};
            } else {
                result = device.touch(action.touch.phase, action.touch.x, action.touch.y);
            }
            answer = StreamMessages::answer(action.id, std::move(result), device.screenSequence());
        } catch (const LiveFailure& e) {
            answer = StreamMessages::failed(action.id, e.what(), Routes::statusOf(e.kind()), device.screenSequence());
        }
        self->context_.onLoop([self, answer = std::move(answer)] {
            self->acting_ = false;
            self->sendText(answer);
            self->act();
        });
    });
}

void StreamSession::sendText(const json& message) {
    if (!open_) return;
    auto bytes = std::make_shared<const std::string>(DeviceJson::text(message));
    pendingText_ += bytes->size();
    if (pendingText_ > maximumPendingText)
        return fail(websocket::close_code::policy_error, "the page fell behind; reconnect for the latest state");
    outgoing_.push_back({false, std::move(bytes)});
    write();
}

void StreamSession::write() {
    // Text waits while a screen update is being made, which then goes first.
    if (writing_ || outgoing_.empty() || !open_) return;
    if (encoding_ && !outgoing_.front().binary) return;
    writing_ = true;
    const Outgoing& next = outgoing_.front();
    socket_.binary(next.binary);
    socket_.async_write(asio::buffer(*next.bytes), [self = shared_from_this()](beast::error_code error, std::size_t) {
        self->writing_ = false;
        if (error) {
            self->open_ = false;
            return;
        }
        if (!self->outgoing_.front().binary) self->pendingText_ -= self->outgoing_.front().bytes->size();
        self->outgoing_.pop_front();
        self->write();
    });
}

void StreamSession::updateScreen() {
    if (!open_ || undrawn_.size() >= maximumUndrawn || encoding_ || context_.device.screenSequence() == screen_)
        return;
    encoding_ = true;
    context_.encoder.update(screen_, [self = shared_from_this()](ScreenEncoder::Bytes message, std::uint64_t sequence) {
        self->encoding_ = false;
        if (!self->open_) return;
        // Nothing to show (no picture yet, or no pixel changed): the page is
        // as good as at that sequence. The screen may have moved on while
        // this encoded, and its event found this busy: look again.
        if (!message) {
            self->screen_ = std::max(self->screen_, sequence);
            self->updateScreen();
            return self->write();
        }
        self->screen_ = sequence;
        self->undrawn_.push_back(sequence);
        // After the updates already waiting, which the page needs first.
        auto next = self->outgoing_.begin() + (self->writing_ ? 1 : 0);
        while (next != self->outgoing_.end() && next->binary) ++next;
        self->outgoing_.insert(next, {true, std::move(message)});
        // The screen may have moved on while this encoded: the next goes at once.
        self->updateScreen();
        self->write();
    });
}

void StreamSession::fail(websocket::close_code code, const std::string& reason) {
    if (!open_) return;
    open_ = false;
    socket_.async_close(websocket::close_reason(code, reason), [self = shared_from_this()](beast::error_code) {});
}
