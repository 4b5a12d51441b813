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

#include "AccessGate.h"
#include "EventHub.h"
#include "LiveFlowRun.h"
#include "Routes.h"
#include "ScreenEncoder.h"
#include "ScreenRecorder.h"
#include "ServerContext.h"

class LiveDevice;

// Room sim/web: the live device's network side and, under web/, the page it
// serves, with the page's protocol declared once: every path in Routes' table,
// the stream's messages in StreamMessages, the wire JSON of the device's state
// and events in DeviceJson (their kinds are the live room's DeviceEvent). It
// uses the live room (LiveDevice and its events), the record room (the page's
// screen recordings), and the device's and hostlink's words that the live
// device's operations take (a battery change, a touch's phase); nothing above.
//
// The live device on 127.0.0.1 (or the address it is told), on one event loop (Boost.Asio, with
// Boost.Beast for HTTP and WebSocket): the page's files and the HTTP API
// (Routes), server-sent events (EventStream) and the page's WebSocket
// (StreamSession). An open connection costs a socket and a little memory,
// never a thread. Requests that wait for a host run on a small pool of worker
// threads, encodings on another, and post their results back to the loop.
// Each request is admitted in one place (HttpSession): its Host and Origin
// (Routes::allowed), then its token (AccessGate), whatever it asks for.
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

    // Who can reach the server: the address it listens on, and whether
    // requests must show a token made for this run. Serving on any address
    // but 127.0.0.1 takes the token.
    struct Access {
        std::string listen = "127.0.0.1";
        bool token = true;
    };

    // The page's screen recordings go into `recordingsFolder`. DeviceError for
    // an address that is not one interface's (0.0.0.0, a name), or one beyond
    // 127.0.0.1 without the token.
    DeviceServer(LiveDevice& device, std::filesystem::path webFolder, std::filesystem::path recordingsFolder,
                 Access access);
    // On 127.0.0.1, with a token.
    DeviceServer(LiveDevice& device, std::filesystem::path webFolder, std::filesystem::path recordingsFolder);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Listens on the address's port (0: a free port) and serves on a thread of
    // its own. Gives the port; DeviceError when it cannot listen.
    int start(int port);
    // Once started, the address to open, for the device's owner only:
    // "http://127.0.0.1:PORT/?token=TOKEN" (without the token when there is none).
    std::string address() const;
    // The token requests must show, for clients in this process; none without one.
    const std::optional<AccessToken>& token() const { return gate_.token(); }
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
    boost::asio::ip::address listen_;
    int port_ = 0;
    bool stopped_ = false;
    std::size_t open_ = 0;
    bool accepting_ = false;
    std::uint64_t listener_ = 0;
    ScreenRecorder recorder_;
    LiveFlowRun flows_;  // the page's flows, with their pictures in the device folder's flow-artifacts/
    Routes routes_;
    AccessGate gate_;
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
