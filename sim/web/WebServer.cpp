/*
 * Puts a LiveDevice's operations and events behind HTTP routes and serves the page's files beside
 * them. The constructor sets up the handlers and routes; start() then binds the port and runs the
 * listening loop on a thread of its own. A request first passes allowed(), then its route runs the
 * device operation inside answer(), which turns the result or the exception into JSON with a
 * status. Event streams instead hold a worker thread each and loop over the device's event list
 * until the page goes or stop() closes that list.
 */
#include "WebServer.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <functional>

#include "ApiError.h"
#include "ApiRequest.h"
#include "LiveDevice.h"

using httplib::Request;
using httplib::Response;
using nlohmann::json;

namespace {

// The longest a stream waits without writing, and so about how long a page that has gone can keep
// its thread and its place.
constexpr auto keepAliveInterval = std::chrono::seconds(15);

// What each of the device's failures means to a client.
int statusOf(LiveFailure::Kind kind) {
    using Kind = LiveFailure::Kind;
    switch (kind) {
    case Kind::touchOutsideScreen:
    case Kind::clockMoveOutOfRange:
    case Kind::batteryRefused: return 400;
    case Kind::noSuchApplication:
    case Kind::noSuchProcess: return 404;
    case Kind::noTouchDown:
    case Kind::batteryNotSimulated: return 409;
    case Kind::settingsUnreadable: return 422;
    case Kind::hostStarting:
    case Kind::hostNotAnswering:
    case Kind::cannotStart:
    case Kind::noPicture: return 503;
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators points out a
    // new kind; until it has a case, it gets 500.
    return 500;
}

void sendJson(Response& response, const json& body, int status = 200) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    // Invalid UTF-8 would make dump() throw; with this handler it becomes the replacement
    // character and the answer still goes out.
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Runs an API operation and answers with its JSON, or with its error.
void answer(Response& response, const std::function<json()>& operation) {
    // The operation finishes before sendJson() touches the response, so one that throws leaves no
    // half-made answer behind.
    try {
        sendJson(response, operation());
    } catch (const ApiError& e) {
        sendJson(response, {{"error", e.what()}}, e.status);
    } catch (const LiveFailure& e) {
        sendJson(response, {{"error", e.what()}}, statusOf(e.kind()));
    } catch (const std::exception& e) {
        sendJson(response, {{"error", e.what()}}, 500);
    }
}

// An absent parameter counts as 0, so /api/log without "after" starts from the first line kept.
std::uint64_t numberParameter(const Request& request, const char* name) {
    if (!request.has_param(name)) return 0;
    const std::string text = request.get_param_value(name);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "12" gives 12, while "12x", "-1", an empty value and
    // one past 64 bits are refused.
    if (error != std::errc() || end != text.data() + text.size())
        throw ApiError(400, std::string("\"") + name + "\" takes a whole number");
    return value;
}

// The blank line ends the event. Compact JSON escapes line breaks inside strings, so the data
// stays on its single "data:" line. The id is what a reconnecting browser sends back as
// Last-Event-ID.
std::string eventText(const DeviceEvents::Event& event) {
    return "id: " + std::to_string(event.sequence) + "\nevent: " + event.type +
           "\ndata: " + event.data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

std::string statusMessage(int status) {
    switch (status) {
    case 400: return "the request is malformed";
    case 403: return "requests come from the device's own page only";
    case 404: return "nothing here";
    case 413: return "the request body is too long";
    default: return "the request failed";
    }
}

}  // namespace

WebServer::WebServer(LiveDevice& device, std::filesystem::path webFolder)
    : device_(device), screen_(device), webFolder_(std::move(webFolder)), server_(std::make_unique<httplib::Server>()) {
    // Event streams each hold a thread for as long as they last.
    server_->new_task_queue = [] { return new httplib::ThreadPool(2 * maximumEventStreams + 8); };
    server_->set_payload_max_length(ApiRequest::maximumBodySize);
    // Runs before routing, so the page's files are covered as well as the API.
    server_->set_pre_routing_handler([this](const Request& request, Response& response) {
        if (allowed(request)) return httplib::Server::HandlerResponse::Unhandled;
        sendJson(response, {{"error", statusMessage(403)}}, 403);
        return httplib::Server::HandlerResponse::Handled;
    });
    // Only answers without a body are filled in, such as httplib's own 404 for an unknown path;
    // the errors that answer() wrote keep their text.
    server_->set_error_handler([](const Request&, Response& response) {
        if (response.body.empty()) sendJson(response, {{"error", statusMessage(response.status)}}, response.status);
    });
    addRoutes();
}

WebServer::~WebServer() { stop(); }

bool WebServer::allowed(const Request& request) const {
    const std::string port = ":" + std::to_string(port_);
    const std::string host = request.get_header_value("Host");
    // Compared whole, port included: when serving on 8080, "localhost:8080" passes and
    // "localhost:9000" does not.
    if (host != "127.0.0.1" + port && host != "localhost" + port) return false;
    // Reads skip the origin check, so a route that changes the device must not be a GET.
    if (request.method == "GET" || request.method == "HEAD") return true;
    // Browsers name the page's origin on every POST; tools send none.
    const std::string origin = request.get_header_value("Origin");
    return origin.empty() || origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

void WebServer::addRoutes() {
    httplib::Server& server = *server_;
    server.set_mount_point("/", webFolder_.string());

    server.Get("/api/state", [this](const Request&, Response& response) {
        // The inner lambda can capture by reference because answer() runs it before returning.
        answer(response, [&] { return device_.state(); });
    });
    server.Get("/api/screen.png", [this](const Request&, Response& response) {
        // A PNG cannot go through answer(), which writes JSON, so the failures get their statuses
        // here.
        try {
            response.set_header("Cache-Control", "no-store");
            response.set_content(screen_.png(), "image/png");
        } catch (const ApiError& e) {
            sendJson(response, {{"error", e.what()}}, e.status);
        } catch (const LiveFailure& e) {
            sendJson(response, {{"error", e.what()}}, statusOf(e.kind()));
        }
    });
    server.Get("/api/events", [this](const Request& request, Response& response) { events(request, response); });
    server.Get("/api/views", [this](const Request& request, Response& response) {
        answer(response, [&] {
            if (!request.has_param("process")) throw ApiError(400, "name a process: /api/views?process=SpringBoard");
            return device_.views(request.get_param_value("process"));
        });
    });
    server.Get("/api/settings", [this](const Request&, Response& response) {
        answer(response, [&] { return device_.settings(); });
    });
    server.Get("/api/log", [this](const Request& request, Response& response) {
        answer(response, [&] {
            json lines = json::array();
            std::uint64_t last = numberParameter(request, "after");
            for (const auto& line : device_.events().logLines(last)) {
                json entry = line.data;
                entry["sequence"] = line.sequence;
                lines.push_back(entry);
                last = line.sequence;
            }
            return json{{"lines", lines}, {"last", last}};
        });
    });
    server.Post("/api/touch", [this](const Request& request, Response& response) {
        answer(response, [&] {
            // The body is parsed before the device is called, so a body that the parser refuses
            // changes nothing.
            const auto touch = ApiRequest::touch(request.body);
            return device_.touch(touch.phase, touch.x, touch.y);
        });
    });
    server.Post("/api/home", [this](const Request&, Response& response) {
        answer(response, [&] {
            device_.home();
            return json{{"foreground", device_.foreground()}};
        });
    });
    server.Post("/api/clock", [this](const Request& request, Response& response) {
        answer(response, [&] { return json{{"clock", device_.advanceClock(ApiRequest::clockAdvance(request.body))}}; });
    });
    server.Post("/api/battery", [this](const Request& request, Response& response) {
        answer(response, [&] {
            device_.changeBattery(ApiRequest::battery(request.body));
            return device_.battery();
        });
    });
}

void WebServer::events(const Request& request, Response& response) {
    // Counts first and checks after, so two requests arriving together cannot both take the last
    // place. A ninth stream sees 9, gives its place back and gets 503.
    if (++eventStreams_ > maximumEventStreams) {
        --eventStreams_;
        sendJson(response, {{"error", "too many event streams are open"}}, 503);
        return;
    }
    // A browser that reconnects names the last event it saw.
    std::uint64_t start = device_.events().lastSequence();
    // With the latest event at 120, a browser that last saw 100 resumes from 101, and one that
    // names 500 starts after 120. Text that does not start with a number leaves the start at the
    // latest event.
    if (request.has_header("Last-Event-ID")) {
        const std::string last = request.get_header_value("Last-Event-ID");
        std::uint64_t value = 0;
        // One from the future (another server's) counts as now.
        if (std::from_chars(last.data(), last.data() + last.size(), value).ec == std::errc())
            start = std::min(start, value);
    }
    // Shared because httplib calls the provider again and again, and the position has to last from
    // one call to the next.
    auto cursor = std::make_shared<std::uint64_t>(start);
    response.set_header("Cache-Control", "no-store");
    // The final callback runs when httplib is done with the response, however it ended, and gives
    // back the place taken above.
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, cursor](std::size_t, httplib::DataSink& sink) {
            const auto events = device_.events().after(*cursor, keepAliveInterval);
            // Returning false ends the stream; this is how stop() gets the worker threads back.
            if (device_.events().closed()) return false;
            // A comment line now and then finds out when the page has gone.
            std::string text = events.empty() ? ": still here\n\n" : "";
            for (const auto& event : events) {
                text += eventText(event);
                *cursor = event.sequence;
            }
            return sink.write(text.data(), text.size());
        },
        [this](bool) { --eventStreams_; });
}

int WebServer::start(int port) {
    // port_ is set before the listening thread exists, since allowed() reads it for each request.
    // The two bind calls report failure differently, and both end up as -1 here.
    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) throw Error("cannot listen on 127.0.0.1:" + std::to_string(port));
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    return port_;
}

void WebServer::stop() {
    // Closed first so that open streams end: the listening thread finishes only once its workers
    // do, and the join waits for it.
    device_.events().close();
    server_->stop();
    // Not joinable when start() never ran or an earlier stop() has joined it, so the destructor
    // can call stop() again.
    if (listener_.joinable()) listener_.join();
}
