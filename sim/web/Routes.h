#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LiveFailure.h"
#include "RecordingError.h"

class LiveDevice;
class ScreenRecorder;
class LiveFlowRun;

// Every path the live device's HTTP side serves, in one table (table() in
// Routes.cpp), each with how it is served; the page's files from the web
// folder (nothing outside it) for any other GET. Every API answer is JSON; a
// request that cannot be done gets a 4xx or 5xx status with
// {"error": "..."} and changes nothing. What each answers is said beside its
// handler below.
//
// A new route: one line in the table and its handler here (or, for a way of
// serving of its own, a Serving and its case in HttpSession).
//
// Requests must name this server as their Host (its address, or localhost on
// 127.0.0.1, with its port), and one from a browser that can change the device (a POST, the
// stream) must come from the page's own origin, so no other web site can drive
// the device through the user's browser. Before any of this, the API and the
// streams want the run's token (AccessGate).
class Routes {
public:
    struct Request {
        std::string method;  // "GET", "POST", ...
        std::string target;  // path and query, as sent
        std::string body;
    };
    struct Answer {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        bool cacheable = false;  // the page's files; API answers are never stored
        std::vector<std::pair<std::string, std::string>> headers{};  // more header fields: name, value
    };

    // How a route is served.
    enum class Serving {
        now,          // answered on the event loop
        offLoop,      // waits for a host (up to its timeout): answered off the event loop
        screenPng,    // the screen's PNG, encoded once for each new picture (ScreenEncoder)
        eventStream,  // server-sent events (EventStream)
        webSocket,    // the page's stream (StreamSession)
    };
    using Handler = Answer (Routes::*)(const Request& request);
    struct Route {
        std::string_view method;
        std::string_view path;
        Serving serving;
        Handler handler = nullptr;  // for now and offLoop
    };

    static std::span<const Route> table();
    // The route of a request's method and path; null for none (a page's
    // file, or nothing).
    static const Route* find(std::string_view method, std::string_view path);

    // The page's recordings are made with `recorder` into `recordingsFolder`;
    // its flows run with `flows`.
    Routes(LiveDevice& device, ScreenRecorder& recorder, LiveFlowRun& flows, std::filesystem::path webFolder,
           std::filesystem::path recordingsFolder);

    // The address the server listens on, as a Host names it ("127.0.0.1",
    // "[::1]"), and its port.
    void setAddress(std::string host, int port) {
        host_ = std::move(host);
        port_ = port;
    }
    // Whether a request for that path with that method, Host and Origin
    // (empty when absent) may be served; when not, status(403) is its answer.
    // On 127.0.0.1, "localhost" names it too.
    bool allowed(const std::string& method, const std::string& path, const std::string& host,
                 const std::string& origin) const;

    // The answer to a request served now or off the loop, or to one of no
    // route (a page's file, or 404). One off the loop may block.
    Answer answer(const Request& request);

    static std::string pathOf(const std::string& target);
    // The value of a query parameter, percent-decoded; nothing when absent.
    static std::optional<std::string> parameter(const std::string& target, const std::string& name);

    // What each of the device's and the recorder's failures means to a client.
    static int statusOf(LiveFailure::Kind kind);
    static int statusOf(RecordingError::Kind kind);

    static Answer json(const nlohmann::json& body, int status = 200);
    static Answer error(int status, const std::string& message);
    // A status the server gives by itself (400, 404, 413, ...), with its usual message.
    static Answer status(int status);

private:
    // GET /api/state: DeviceJson::state.
    Answer state(const Request& request);
    // GET /api/settings: the settings file as JSON; null when there is none.
    Answer settings(const Request& request);
    // GET /api/recordings: the recordings a replay may name: [{"name", "source"}].
    Answer recordings(const Request& request);
    // GET /api/day.svg: the chart of the day so far (image/svg+xml).
    Answer daySvg(const Request& request);
    // GET /api/log[?after=N]: the kept log lines after event N: {"lines": [...], "last": N}.
    Answer log(const Request& request);
    // GET /api/views?process=NAME: that process's window as a view tree, frames in screen points.
    Answer views(const Request& request);
    // GET /api/recording: {"recording": NAME} while one runs, else {"recording": null}.
    Answer currentRecording(const Request& request);
    // GET /api/recording.webm?name=NAME: a recording made here (video/webm).
    Answer recordingFile(const Request& request);
    // POST /api/touch: {"phase": "began"|"moved"|"ended"|"cancelled", "x": X, "y": Y}.
    Answer touch(const Request& request);
    // POST /api/home: the home button; {"foreground"}.
    Answer home(const Request& request);
    // POST /api/clock: {"advance": SECONDS} or {"rate": R | "manual" | "real"}.
    Answer clock(const Request& request);
    // POST /api/battery: ApiRequest::battery's bodies; the battery, with its "model" for a model.
    Answer battery(const Request& request);
    // POST /api/rotate: {"orientation": ...} or none; {orientation, width, height}.
    Answer rotate(const Request& request);
    // POST /api/lock: {"seconds": S}: the device sleeps that long and wakes; {"from", "until"}.
    Answer lock(const Request& request);
    // POST /api/recording: {"start": NAME} or {"stop": true}: the screen
    // recorded as NAME.webm; {"recording": NAME}, or {"recording": null,
    // "stopped": NAME, "bytes": N} once stopped.
    Answer recording(const Request& request);
    // POST /api/flow: a flow file's text (YAML), run on the device as it
    // stands, one at a time (LiveFlowRun); {"flow": NAME, "steps": N} at once,
    // then flow events tell of each step. 409 while one runs.
    Answer flow(const Request& request);
    Answer file(const std::string& path) const;

    LiveDevice& device_;
    ScreenRecorder& recorder_;
    LiveFlowRun& flows_;
    const std::filesystem::path webFolder_;
    const std::filesystem::path recordingsFolder_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
};
