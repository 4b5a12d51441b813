#pragma once
// Room sim/web: the live device on the network, and the page it serves: the
// HTTP server with its routes (this file), the request bodies' parsing and
// the answers' statuses (ApiRequest, ApiError), the screen as PNG, and the
// page's files under page/. It uses sim/live through LiveDevice's operations
// and events; it alone knows HTTP, and it alone decides what status each of
// the device's failures gets. A new API endpoint goes here: a route in
// addRoutes(), its body's parser in ApiRequest, and the operation it calls in
// LiveDevice.

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "ScreenPngCache.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// The live device over HTTP, on 127.0.0.1 only: the page's files from the web
// folder (nothing outside it), and the API the page uses. Every API answer is
// JSON; a request that cannot be done gets a 4xx or 5xx status with
// {"error": "..."} and changes nothing.
//
//   GET  /api/state              model, foreground, processes, clock, battery, screen version
//   GET  /api/screen.png         the screen at the model's scale
//   GET  /api/events             server-sent events: screen, process, foreground, clock, battery, log
//   GET  /api/views?process=NAME that process's window as a view tree, frames in screen points
//   GET  /api/settings           the settings file as JSON; null when there is none
//   GET  /api/log[?after=N]      the kept log lines after event N: {"lines": [...], "last": N}
//   POST /api/touch              {"phase": "began"|"moved"|"ended"|"cancelled", "x": X, "y": Y}
//   POST /api/home               the home button
//   POST /api/clock              {"advance": SECONDS}
//   POST /api/battery            {"current": N, "max": M[, "status": S]}, {"status": S}, {"none": true}, {"host": true}
//
// Requests must name this server as their Host (127.0.0.1 or localhost with
// its port), and a POST from a browser must come from the page's own origin,
// so no other web site can drive the device through the user's browser.
class WebServer {
public:
    // The server cannot listen where it was asked to.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // More event streams at once are refused, so they cannot take every thread.
    static constexpr int maximumEventStreams = 8;

    WebServer(LiveDevice& device, std::filesystem::path webFolder);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port) and serves from a thread of
    // its own. Gives the port; Error when it cannot listen.
    int start(int port);
    // Ends the event streams and stops serving.
    void stop();

private:
    void addRoutes();
    bool allowed(const httplib::Request& request) const;
    void events(const httplib::Request& request, httplib::Response& response);

    LiveDevice& device_;
    ScreenPngCache screen_;
    const std::filesystem::path webFolder_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;
    std::atomic<int> eventStreams_{0};
};
