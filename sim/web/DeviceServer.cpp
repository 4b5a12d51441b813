/*
 * Listens on one address and serves its connections from a loop run by one thread, with host and
 * encoding work posted to hostWork_ and encodeWork_ and results posted back to loop_. accept() and
 * accepted() take turns until maximumConnections are open; then waitForRoom() either sees a
 * connection close or refuses those queued. start() must come before address(), which needs the
 * bound port. The destructor calls stop(), and a second stop() does nothing.
 */
#include "DeviceServer.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <array>

#include "Device.h"
#include "HttpSession.h"
#include "LiveDevice.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// What a connection gets when the server is full: written at once into a
// fresh socket's empty buffer, then the connection closes.
std::string refusal() {
    const std::string body = R"({"error": "the device serves )" + std::to_string(DeviceServer::maximumConnections) +
                             R"( connections at once; try again in a moment"})";
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
           "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A connection refused for want of room: it gets the refusal, and is closed
// once the client has sent all it had, or after a moment (closing with its
// request unread would reset the connection before the client read the answer).
class Refusal : public std::enable_shared_from_this<Refusal> {
public:
    // socket_ must stay declared before timer_: the timer takes its executor from the member, as
    // the parameter has been moved from by then.
    explicit Refusal(tcp::socket socket) : socket_(std::move(socket)), timer_(socket_.get_executor()) {}

    void start() {
        // Static because the write only points at the text, which has to outlive it; it is also
        // built just once.
        static const std::string answer = refusal();
        timer_.expires_after(std::chrono::seconds(1));
        // The error code is ignored on purpose: expiry and cancel() both end in close(). A close
        // on expiry makes the pending write or read fail, and the last handler to go releases the
        // object.
        timer_.async_wait([self = shared_from_this()](boost::system::error_code) { self->socket_.close(); });
        asio::async_write(socket_, asio::buffer(answer), [self = shared_from_this()](boost::system::error_code error, std::size_t) {
            if (error) {
                self->timer_.cancel();
                return;
            }
            // Closes the sending half only, so the client sees the answer end while its remaining
            // bytes can still be read.
            self->socket_.shutdown(tcp::socket::shutdown_send, error);
            self->drain();
        });
    }

private:
    // Throws away what arrives until the client closes or an error comes. Each pending read holds
    // a shared pointer, which keeps the object alive between calls.
    void drain() {
        socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](boost::system::error_code error, std::size_t) {
            if (error) {
                self->timer_.cancel();
                return;
            }
            self->drain();
        });
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    std::array<char, 4096> buffer_;
};

// The address to listen on: one interface's, by number.
asio::ip::address listenAddress(const DeviceServer::Access& access) {
    boost::system::error_code error;
    const asio::ip::address address = asio::ip::make_address(access.listen, error);
    if (error) throw DeviceError("cannot listen on \"" + access.listen + "\": it is no IP address");
    if (address.is_unspecified())
        throw DeviceError("cannot listen on " + access.listen + ": name the address of one interface, the one the page is opened on");
    if (!access.token && address != asio::ip::make_address("127.0.0.1"))
        throw DeviceError("serving on " + access.listen + " takes the token: only 127.0.0.1 may go without it");
    return address;
}

// An address as a Host header names it: IPv6 in brackets.
std::string hostText(const asio::ip::address& address) {
    // ::1 becomes [::1], so that the colon before a port cannot be read as part of the address.
    return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

}  // namespace

// A bad address throws from listenAddress, so no server comes to exist with one. The functions
// given to encoder_ and context_ capture this, so the server must stay where it was built.
DeviceServer::DeviceServer(LiveDevice& device, std::filesystem::path webFolder, std::filesystem::path recordingsFolder,
                           Access access)
    : device_(device),
      listen_(listenAddress(access)),
      recorder_(device),
      flows_(device, device.folder() / "flow-artifacts"),
      routes_(device, recorder_, flows_, std::move(webFolder), std::move(recordingsFolder)),
      gate_(access.token ? std::optional(AccessToken::random()) : std::nullopt),
      encoder_(
          device, [this](ScreenEncoder::Task task) { asio::post(encodeWork_, std::move(task)); },
          [this](ScreenEncoder::Task task) { asio::post(loop_, std::move(task)); }),
      context_{device, routes_, gate_, encoder_, events_,
               [this](ServerContext::Task task) { asio::post(hostWork_, std::move(task)); },
               [this](ServerContext::Task task) { asio::post(loop_, std::move(task)); }} {}

DeviceServer::DeviceServer(LiveDevice& device, std::filesystem::path webFolder, std::filesystem::path recordingsFolder)
    : DeviceServer(device, std::move(webFolder), std::move(recordingsFolder), Access{}) {}

DeviceServer::~DeviceServer() {
    // Joins the loop's thread, so no handler is using the timer or the acceptor when they are
    // reset.
    stop();
    // Before the loop they belong to.
    roomTimer_.reset();
    acceptor_.reset();
}

int DeviceServer::start(int port) {
    acceptor_.emplace(loop_);
    roomTimer_.emplace(loop_);
    boost::system::error_code error;
    const tcp::endpoint endpoint(listen_, static_cast<unsigned short>(port));
    acceptor_->open(endpoint.protocol(), error);
    // Has to precede bind to count. Each step runs only if the one before succeeded, so error
    // keeps the first failure for the message.
    if (!error) acceptor_->set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor_->bind(endpoint, error);
    if (!error) acceptor_->listen(asio::socket_base::max_listen_connections, error);
    if (error)
        throw DeviceError("cannot listen on " + hostText(listen_) + ":" + std::to_string(port) + ": " + error.message());
    // Asked of the socket, as port 0 lets the system choose one.
    const int bound = acceptor_->local_endpoint().port();
    port_ = bound;
    routes_.setAddress(hostText(listen_), bound);
    gate_.setPort(bound);
    // The device's events reach the loop in the order they happen.
    listener_ = device_.events().addListener(
        [this](const DeviceEvent& event) { asio::post(loop_, [this, event] { events_.deliver(event); }); });
    // Queued before the thread starts, because run() returns at once when the loop has no work.
    accept();
    thread_ = std::thread([this] { loop_.run(); });
    return bound;
}

std::string DeviceServer::address() const {
    const std::string address = "http://" + hostText(listen_) + ":" + std::to_string(port_) + "/";
    return token() ? address + "?token=" + token()->text() : address;
}

void DeviceServer::stop() {
    if (stopped_) return;
    if (listener_) device_.events().removeListener(listener_);
    if (thread_.joinable()) {
        asio::post(loop_, [this] {
            boost::system::error_code ignored;
            acceptor_->close(ignored);
            roomTimer_->cancel();
        });
        loop_.stop();
        thread_.join();
    }
    // The pools finish the tasks they hold; what those post to loop_ is no longer run.
    hostWork_.join();
    encodeWork_.join();
    // A flow the page left running ends at its next step.
    flows_.stop();
    // A recording the page left running ends with the server, its file whole.
    try {
        if (recorder_.current()) recorder_.stop();
    } catch (const RecordingError& e) {
        // Logged and not thrown on, since stop() also runs in the destructor, where an escaping
        // exception ends the program.
        device_.events().log("quorvel-sim", getpid(), std::string("the screen recording failed: ") + e.what());
    }
    // The loop has ended; the connections left in it close as it goes.
    stopped_ = true;
}

void DeviceServer::accept() {
    if (open_ >= maximumConnections) return waitForRoom();
    accepting_ = true;
    acceptor_->async_accept([this](boost::system::error_code error, tcp::socket socket) {
        accepting_ = false;
        if (error == asio::error::operation_aborted || !acceptor_->is_open()) return;
        if (!error) accepted(std::move(socket));
        accept();
    });
}

void DeviceServer::accepted(tcp::socket socket) {
    // Counted before the session gets its slot, whose release lowers the count again, once.
    ++open_;
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    HttpSession::start(context_, std::move(socket), ConnectionSlot([this] { connectionClosed(); }));
}

void DeviceServer::connectionClosed() {
    --open_;
    // Slots still held when the loop is destroyed are freed after the acceptor has been reset, so
    // nothing below may run then.
    if (stopped_) return;
    // With no accept pending the server was full and waiting: the freed place restarts accepting,
    // and the cancelled timer refuses nobody.
    if (!accepting_ && acceptor_->is_open() && open_ < maximumConnections) {
        roomTimer_->cancel();
        accept();
    }
}

void DeviceServer::waitForRoom() {
    roomTimer_->expires_after(roomWait);
    roomTimer_->async_wait([this](boost::system::error_code error) {
        // A cancel can come too late to stop a handler already queued, which then sees no error;
        // accepting_ shows that room was found meanwhile.
        if (error || accepting_ || !acceptor_->is_open()) return;
        refuseWaiting();
        accept();
    });
}

void DeviceServer::refuseWaiting() {
    // Makes accept() report an empty queue as an error, which ends the loop below, where it would
    // otherwise block the loop's thread.
    acceptor_->non_blocking(true);
    for (;;) {
        boost::system::error_code error;
        tcp::socket socket = acceptor_->accept(error);
        if (error) break;
        // Lives on through its own handlers and is not counted in open_.
        std::make_shared<Refusal>(std::move(socket))->start();
    }
    acceptor_->non_blocking(false);
}
