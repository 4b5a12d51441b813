/*
 * Turns an HTTP method and target into an answer: an API operation on the device, its recorder or
 * its flows, or a file of the page. The table names each API route with the way it is served and,
 * where Routes itself answers it, the handler; answer() looks up the route, runs the handler and
 * turns what it throws into a JSON error with a fitting status. Callers are expected to ask
 * allowed() first, since answer() does not look at Host or Origin. Handlers may run on the loop or
 * on a worker, as the table says.
 */
#include "Routes.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "ApiError.h"
#include "ApiRequest.h"
#include "DeviceJson.h"
#include "FlowFile.h"
#include "LiveDevice.h"
#include "LiveFlowRun.h"
#include "RecordingName.h"
#include "ScreenRecorder.h"

namespace {

// An absent parameter counts as 0, but one that is there must be a whole number to its last
// character: "12" gives 12, while "", "12x", "-1" and a number too large for 64 bits give a 400.
std::uint64_t numberParameter(const std::string& target, const char* name) {
    const auto text = Routes::parameter(target, name);
    if (!text) return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        throw ApiError(400, std::string("\"") + name + "\" takes a whole number");
    return value;
}

// The value of a hexadecimal digit in either case, or -1, which decoded() takes as a sign of a
// broken escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query value as a form sends it: %XX escapes and + for a space. A broken
// escape stays as it is.
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // So "a%20b+c" becomes "a b c", while "50%" and "%4G" come out unchanged.
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // For "%2F" this is 2 * 16 + 15 = 47, a slash. The loop's own step passes the '%', and
            // the line below passes the two digits.
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The comparison is exact, so an extension in capitals gets the general type at the end.
const char* contentType(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".js" || extension == ".mjs") return "text/javascript; charset=utf-8";
    if (extension == ".png") return "image/png";
    if (extension == ".svg") return "image/svg+xml";
    if (extension == ".json") return "application/json";
    return "application/octet-stream";
}

// A path of the page's files: names of letters, digits, '.', '-' and '_'
// between slashes, none of them "." or "..", and none empty but the last (a
// folder's index.html). Anything else names no file: "//etc/passwd" would
// name the machine's own file once joined to the web folder.
bool plainPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    std::size_t start = 1;
    // The bound includes path.size(), so a path ending in a slash gets a last round with an empty
    // name, which is accepted: "/" passes. In "//etc" the empty name ends before the path does, so
    // it fails. Escapes are not decoded here; a '%' is simply not a permitted character.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view name(path.data() + start, end - start);
        if (name == "." || name == ".." || (name.empty() && end != path.size())) return false;
        for (char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
        start = end + 1;
    }
    return true;
}

// Shared by the table and allowed(), so that the Origin rule stays with the route if the path
// changes.
constexpr std::string_view streamPath = "/api/stream";

}  // namespace

std::span<const Routes::Route> Routes::table() {
    // Every route, the API's and the streams'.
    static constexpr Route routes[] = {
        {"GET", "/api/state", Serving::now, &Routes::state},
        {"GET", "/api/settings", Serving::now, &Routes::settings},
        {"GET", "/api/recordings", Serving::now, &Routes::recordings},
        {"GET", "/api/day.svg", Serving::now, &Routes::daySvg},
        {"GET", "/api/log", Serving::now, &Routes::log},
        {"GET", "/api/views", Serving::offLoop, &Routes::views},
        {"GET", "/api/recording", Serving::now, &Routes::currentRecording},
        {"GET", "/api/recording.webm", Serving::now, &Routes::recordingFile},
        {"GET", "/api/screen.png", Serving::screenPng},
        {"HEAD", "/api/screen.png", Serving::screenPng},
        {"GET", "/api/events", Serving::eventStream},
        {"GET", streamPath, Serving::webSocket},
        {"POST", "/api/touch", Serving::offLoop, &Routes::touch},
        {"POST", "/api/home", Serving::offLoop, &Routes::home},
        {"POST", "/api/clock", Serving::offLoop, &Routes::clock},
        {"POST", "/api/battery", Serving::offLoop, &Routes::battery},
        {"POST", "/api/rotate", Serving::offLoop, &Routes::rotate},
        {"POST", "/api/lock", Serving::offLoop, &Routes::lock},
        {"POST", "/api/recording", Serving::offLoop, &Routes::recording},
        {"POST", "/api/flow", Serving::offLoop, &Routes::flow},
    };
    // The array is static, so the span and the pointers find() gives out stay valid. Rows without
    // a handler are served by HttpSession itself. A new row's Serving matters: a handler marked
    // now runs on the event loop and holds up the other connections while it works.
    return routes;
}

// Method and path must both match exactly, which is why HEAD has a row of its own for the screen
// picture. A null result is no error yet: the path may name a page file.
const Routes::Route* Routes::find(std::string_view method, std::string_view path) {
    for (const Route& route : table())
        if (route.method == method && route.path == path) return &route;
    return nullptr;
}

Routes::Routes(LiveDevice& device, ScreenRecorder& recorder, LiveFlowRun& flows, std::filesystem::path webFolder,
               std::filesystem::path recordingsFolder)
    : device_(device),
      recorder_(recorder),
      flows_(flows),
      webFolder_(std::move(webFolder)),
      recordingsFolder_(std::move(recordingsFolder)) {}

bool Routes::allowed(const std::string& method, const std::string& path, const std::string& host,
                     const std::string& origin) const {
    const std::string port = ":" + std::to_string(port_);
    const bool loopback = host_ == "127.0.0.1";
    if (host != host_ + port && !(loopback && host == "localhost" + port)) return false;
    // The stream takes touches, whatever the method it is asked for with.
    const bool changes = path == streamPath;
    // Plain reads are let through without looking at Origin. A POST, or a request for the stream,
    // goes on to the check below.
    if (!changes && (method == "GET" || method == "HEAD")) return true;
    // Browsers name the page's origin on every POST and WebSocket; tools send none.
    return origin.empty() || origin == "http://" + host_ + port || (loopback && origin == "http://localhost" + port);
}

// Without a '?', find() gives npos and substr() takes the whole target. The path is not decoded.
std::string Routes::pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// The first parameter of that name wins. One without '=' gives an empty string, which differs from
// nullopt for one that is absent.
std::optional<std::string> Routes::parameter(const std::string& target, const std::string& name) {
    const auto question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query(target);
    query.remove_prefix(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        // Splitting comes before decoding, so an escaped '&' or '=' stays inside its value:
        // "?name=a%26b&x" gives "a&b" for name and "" for x.
        if (decoded(pair.substr(0, equals)) == name)
            return equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// The statuses tell the client what to do: 400 and 404 concern what it asked for, 409 the device's
// present condition, 422 settings that could not be read, and 503 something that may work later.
int Routes::statusOf(LiveFailure::Kind kind) {
    using Kind = LiveFailure::Kind;
    // There is no default, so a compiler that warns about unhandled enumerators points out a new
    // kind; until it is added, it gets the 500 below.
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
    return 500;
}

int Routes::statusOf(RecordingError::Kind kind) {
    using Kind = RecordingError::Kind;
    // As above, a kind without a case falls through to 500.
    switch (kind) {
    case Kind::badName: return 400;
    case Kind::alreadyRecording:
    case Kind::notRecording: return 409;
    case Kind::cannotWrite: return 500;
    }
    return 500;
}

Routes::Answer Routes::json(const nlohmann::json& body, int status) {
    return {status, "application/json", DeviceJson::text(body)};
}

Routes::Answer Routes::error(int status, const std::string& message) { return json({{"error", message}}, status); }

Routes::Answer Routes::status(int status) {
    switch (status) {
    case 400: return error(status, "the request is malformed");
    case 403: return error(status, "requests come from the device's own page only");
    case 404: return error(status, "nothing here");
    case 413: return error(status, "the request body is too long");
    case 431: return error(status, "the request's header is too long");
    default: return error(status, "the request failed");
    }
}

// Runs on a worker thread for the offLoop routes, so standard exceptions are turned into answers
// here and do not leave the worker's task.
Routes::Answer Routes::answer(const Request& request) {
    const std::string path = pathOf(request.target);
    const Route* route = find(request.method, path);
    if (!route || !route->handler) {
        // A path under /api/ is not looked up among the files, so a mistyped API call gets a JSON
        // 404. So does a HEAD for a route listed with GET alone.
        if (path.starts_with("/api/") || (request.method != "GET" && request.method != "HEAD")) return status(404);
        return file(path);
    }
    try {
        return (this->*route->handler)(request);
    } catch (const ApiError& e) {
        return error(e.status, e.what());
    } catch (const LiveFailure& e) {
        return error(statusOf(e.kind()), e.what());
    } catch (const RecordingError& e) {
        return error(statusOf(e.kind()), e.what());
    } catch (const std::exception& e) {
        // Comes last, to take only what the more specific handlers above have left.
        return error(500, e.what());
    }
}

Routes::Answer Routes::state(const Request&) { return json(DeviceJson::state(device_.state())); }

Routes::Answer Routes::settings(const Request&) { return json(device_.settings()); }

Routes::Answer Routes::recordings(const Request&) { return json(DeviceJson::recordings(device_.recordings())); }

Routes::Answer Routes::daySvg(const Request&) { return {200, "image/svg+xml", device_.dayChartSvg()}; }

Routes::Answer Routes::log(const Request& request) {
    nlohmann::json lines = nlohmann::json::array();
    std::uint64_t last = numberParameter(request.target, "after");
    for (const DeviceEvent& line : device_.events().logLines(last)) {
        lines.push_back(DeviceJson::logLine(line));
        last = line.sequence;
    }
    return json({{"lines", lines}, {"last", last}});
}

Routes::Answer Routes::views(const Request& request) {
    const auto process = parameter(request.target, "process");
    if (!process) throw ApiError(400, "name a process: /api/views?process=SpringBoard");
    return json(device_.views(*process));
}

Routes::Answer Routes::currentRecording(const Request&) {
    const auto current = recorder_.current();
    // Gives JSON null when nothing is being recorded, so the key is there either way.
    return json({{"recording", current ? nlohmann::json(*current) : nlohmann::json()}});
}

Routes::Answer Routes::recordingFile(const Request& request) {
    const auto name = parameter(request.target, "name");
    // The name becomes part of a file path below, so it must pass isPlain() before it is joined to
    // the folder.
    if (!name || !RecordingName::isPlain(*name))
        throw ApiError(400, "name a recording made here: /api/recording.webm?name=NAME");
    // A recording still running is refused, as its file is not finished. With none running the
    // optional is empty and equals no name.
    if (recorder_.current() == *name) throw ApiError(409, "the recording \"" + *name + "\" runs still: stop it first");
    std::ifstream in(recordingsFolder_ / (*name + RecordingName::extension), std::ios::binary);
    if (!in) throw ApiError(404, "no recording named \"" + *name + "\" was made here");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return {200, "video/webm", bytes.str()};
}

Routes::Answer Routes::touch(const Request& request) {
    const auto touch = ApiRequest::touch(request.body);
    return json(device_.touch(touch.phase, touch.x, touch.y));
}

Routes::Answer Routes::home(const Request&) {
    device_.home();
    return json({{"foreground", device_.foreground()}});
}

Routes::Answer Routes::clock(const Request& request) {
    const ApiRequest::Clock asked = ApiRequest::clock(request.body);
    // An advance is handled first and ends the request. Past this line the rate is dereferenced
    // unchecked, so ApiRequest::clock() must give one of the two.
    if (asked.advance) return json({{"clock", device_.advanceClock(*asked.advance)}});
    device_.setClockRate(*asked.rate);
    // Read back from the device, so the answer tells the rate in effect and the mode that belongs
    // to it.
    const double rate = device_.clockRate();
    return json({{"clock", device_.clock()}, {"clockRate", rate}, {"clockMode", DeviceJson::clockMode(rate)}});
}

Routes::Answer Routes::battery(const Request& request) {
    const BatteryChange change = ApiRequest::battery(request.body);
    device_.changeBattery(change);
    // Asked from the device after the change, so the answer shows the resulting battery and not
    // the request's values. The model is added only when the change was to the model.
    nlohmann::json answer = DeviceJson::battery(device_.battery());
    if (change.kind == BatteryChange::Kind::model) answer["model"] = DeviceJson::batteryModel(device_.batteryModel());
    return json(answer);
}

Routes::Answer Routes::rotate(const Request& request) {
    return json(DeviceJson::heldScreen(device_.rotate(ApiRequest::rotate(request.body))));
}

Routes::Answer Routes::lock(const Request& request) {
    const DeviceLock::Span span = device_.lock(ApiRequest::lock(request.body));
    return json({{"from", span.from}, {"until", span.until}});
}

Routes::Answer Routes::recording(const Request& request) {
    // One route does both: a name in the body starts a recording, and none stops the current one.
    // In both cases the recorder acts before the event is posted, so a start or stop that throws
    // announces nothing.
    if (const auto name = ApiRequest::recording(request.body)) {
        recorder_.start(*name, recordingsFolder_);
        device_.events().post(RecordingEvent{.recording = *name});
        return json({{"recording", *name}});
    }
    const std::filesystem::path file = recorder_.stop();
    RecordingEvent stopped{.stopped = file.stem().string()};
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    // On failure file_size() gives the largest value its type holds, which must not go out as a
    // size; 0 is reported instead.
    stopped.bytes = error ? 0 : bytes;
    device_.events().post(stopped);
    return json({{"recording", nullptr}, {"stopped", *stopped.stopped}, {"bytes", stopped.bytes}});
}

// Serves a page file, read whole into memory.
Routes::Answer Routes::file(const std::string& path) const {
    if (!plainPath(path)) return status(404);
    // The leading slash must go: joining an absolute path would replace the web folder instead of
    // extending it.
    std::filesystem::path file = webFolder_ / path.substr(1);
    // "/" leads to the web folder's own index.html and "/lib/" to the one in lib. "/lib" without
    // the slash names a folder, not a regular file, and gives 404.
    if (path.ends_with("/")) file /= "index.html";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return status(404);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // This catches a file that could not be opened. An empty file sets the failure on the bytes
    // stream, not on the input, and is served with an empty body.
    if (!in) return status(404);
    // The last value marks the answer cacheable, so HttpSession leaves out the no-store header it
    // puts on the others.
    return {200, contentType(file), bytes.str(), true};
}

Routes::Answer Routes::flow(const Request& request) {
    // Read as if from the device folder's flows/, where its goldens lie; it
    // names no other file.
    std::shared_ptr<const Flow> flow;
    try {
        flow = FlowFile::parse(request.body, device_.folder() / "flows" / "flow.yaml", true);
    } catch (const FlowFile::Error& e) {
        // The error's text must begin with its place and ": ". That part is cut off and the place
        // put in words instead, since the client sent a body and knows no file name. A text
        // shorter than the prefix would make substr() throw.
        const std::string where = e.place.text() + ": ";
        const std::string what = std::string(e.what()).substr(where.size());
        throw ApiError(400, "the flow, line " + std::to_string(e.place.line) + ", column " +
                                std::to_string(e.place.column) + ": " + what);
    }
    try {
        // Starting while another flow holds the runner throws Busy, which becomes a 409.
        flows_.start(flow);
    } catch (const LiveFlowRun::Busy& e) {
        throw ApiError(409, e.what());
    }
    // Tells what was started, by name and number of steps; it carries no result of the run.
    return json({{"flow", flow->name}, {"steps", flow->steps.size()}});
}
