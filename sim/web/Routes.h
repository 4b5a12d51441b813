#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LiveFailure.h"
#include "RecordingError.h"

class LiveDevice;
class ScreenRecorder;
class LiveFlowRun;

// What the live device's HTTP side answers, apart from the streams: the page's
// files from the web folder (nothing outside it) and the API. Every API answer
// is JSON; a request that cannot be done gets a 4xx or 5xx status with
// {"error": "..."} and changes nothing.
//
//   GET  /api/state              model, foreground, processes, clock, battery, screen version
//   GET  /api/screen.png         the screen at the model's scale (ScreenEncoder)
//   GET  /api/events             server-sent events (EventStream)
//   GET  /api/stream             the page's WebSocket (StreamSession)
//   GET  /api/views?process=NAME that process's window as a view tree, frames in screen points
//   GET  /api/settings           the settings file as JSON; null when there is none
//   GET  /api/log[?after=N]      the kept log lines after event N: {"lines": [...], "last": N}
//   POST /api/touch              {"phase": "began"|"moved"|"ended"|"cancelled", "x": X, "y": Y}
//   POST /api/home               the home button
//   GET  /api/recordings         the recordings a replay may name: [{"name", "source"}]
//   GET  /api/day.svg            the chart of the day so far (image/svg+xml)
//   POST /api/clock              {"advance": SECONDS} or {"rate": R | "manual" | "real"}
//   POST /api/battery            {"current": N, "max": M[, "status": S]}, {"status": S}, {"none": true}, {"host": true};
//                                a model: {"discharge": N}, {"charge": M}, {"hold": true}, {"replay": NAME[, "from": T]}
//   POST /api/rotate             {"orientation": "portrait"|"landscape"}, or no body: the other way
//   POST /api/lock               {"seconds": S}: the device sleeps that long and wakes: {"from", "until"}
//   POST /api/recording          {"start": NAME} or {"stop": true}: the screen recorded as NAME.webm
//   GET  /api/recording          {"recording": NAME} while one runs, else null
//   GET  /api/recording.webm?name=NAME  a recording made here (video/webm)
//   POST /api/flow               a flow file's text (YAML): runs it on the device as it stands, one at a
//                                time; answers {"flow": NAME, "steps": N} at once, then "flow" events tell
//                                of each step (LiveFlowRun)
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
    // Whether a request with that method, Host and Origin (empty when absent)
    // may be served (`changes`: it can change the device, as the stream can);
    // when not, status(403) is its answer. On 127.0.0.1, "localhost" names it too.
    bool allowed(const std::string& method, const std::string& host, const std::string& origin, bool changes) const;

    // Whether the answer waits for a host's reply (up to its timeout): such a
    // request is answered off the event loop.
    static bool waitsForHost(const Request& request);
    // The answer to a request; one that waitsForHost() may block.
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
    Answer api(const Request& request, const std::string& path);
    Answer clock(const std::string& body);
    Answer battery(const std::string& body);
    Answer recording(const std::string& body);
    Answer flow(const std::string& body);
    Answer recordingFile(const std::string& target) const;
    Answer file(const std::string& path) const;

    LiveDevice& device_;
    ScreenRecorder& recorder_;
    LiveFlowRun& flows_;
    const std::filesystem::path webFolder_;
    const std::filesystem::path recordingsFolder_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
};
