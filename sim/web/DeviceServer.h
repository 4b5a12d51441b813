#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>

#include "EventHub.h"
#include "Routes.h"
#include "ScreenEncoder.h"
#include "ServerContext.h"

class LiveDevice;

// Room sim/web: the live device's network side and, under web/, the page it
// serves. It uses the live room (LiveDevice and its events) and nothing above.
//
// The live device on 127.0.0.1 only, on one event loop (Boost.Asio, with
// Boost.Beast for HTTP and WebSocket): the page's files and the HTTP API
// (Routes), server-sent events (EventStream) and the page's WebSocket
// (StreamSession). An open connection costs a socket and a little memory,
// never a thread. Requests that wait for a host run on a small pool of worker
// threads, encodings on another, and post their results back to the loop.
//
// Limits: at most maximumConnections at once; one more waits in the listen
// queue for a moment and is then refused with 503. Each request's header and
// body have a deadline and a size limit (HttpSession), each stream a bound on
// its unsent output.
class DeviceServer {
public:
    static constexpr std::size_t maximumConnections = 256;
    // How long a connection may wait for a free place before it is refused.
    static constexpr std::chrono::milliseconds roomWait{1000};
    static constexpr int hostWorkers = 8;
    static constexpr int encodeWorkers = 2;

    DeviceServer(LiveDevice& device, std::filesystem::path webFolder);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port) and serves on a thread of its
    // own. Gives the port; DeviceError when it cannot listen.
    int start(int port);
    // Closes every connection and stops serving; waits for the requests that
    // are being answered.
    void stop();

private:
    void accept();
    void accepted(boost::asio::ip::tcp::socket socket);
    void connectionClosed();
    // Full: waits for a place, and refuses whoever waited in the listen queue too long.
    void waitForRoom();
    void refuseWaiting();

    LiveDevice& device_;
    bool stopped_ = false;
    std::size_t open_ = 0;
    bool accepting_ = false;
    std::uint64_t listener_ = 0;
    Routes routes_;
    EventHub events_;
    std::optional<boost::asio::ip::tcp::acceptor> acceptor_;  // from start() on
    std::optional<boost::asio::steady_timer> roomTimer_;
    boost::asio::thread_pool hostWork_{hostWorkers};
    boost::asio::thread_pool encodeWork_{encodeWorkers};
    ScreenEncoder encoder_;
    ServerContext context_;
    std::thread thread_;
    // Last, so it goes first: the connections still waiting in it end while
    // everything they give back their place to is still there.
    boost::asio::io_context loop_;
};
