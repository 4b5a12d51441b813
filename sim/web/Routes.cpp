#include "Routes.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <variant>

#include "ApiError.h"
#include "ApiRequest.h"
#include "FlowFile.h"
#include "LiveDevice.h"
#include "LiveFlowRun.h"
#include "RecordingName.h"
#include "ScreenRecorder.h"

using nlohmann::json;

namespace {

std::uint64_t numberParameter(const std::string& target, const char* name) {
    const auto text = Routes::parameter(target, name);
    if (!text) return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        throw ApiError(400, std::string("\"") + name + "\" takes a whole number");
    return value;
}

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
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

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

}  // namespace

Routes::Routes(LiveDevice& device, ScreenRecorder& recorder, LiveFlowRun& flows, std::filesystem::path webFolder,
               std::filesystem::path recordingsFolder)
    : device_(device),
      recorder_(recorder),
      flows_(flows),
      webFolder_(std::move(webFolder)),
      recordingsFolder_(std::move(recordingsFolder)) {}

bool Routes::allowed(const std::string& method, const std::string& host, const std::string& origin, bool changes) const {
    const std::string port = ":" + std::to_string(port_);
    const bool loopback = host_ == "127.0.0.1";
    if (host != host_ + port && !(loopback && host == "localhost" + port)) return false;
    if (!changes && (method == "GET" || method == "HEAD")) return true;
    // Browsers name the page's origin on every POST and WebSocket; tools send none.
    return origin.empty() || origin == "http://" + host_ + port || (loopback && origin == "http://localhost" + port);
}

std::string Routes::pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

std::optional<std::string> Routes::parameter(const std::string& target, const std::string& name) {
    const auto question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query(target);
    query.remove_prefix(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        if (decoded(pair.substr(0, equals)) == name)
            return equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

bool Routes::waitsForHost(const Request& request) {
    const std::string path = pathOf(request.target);
    return request.method == "POST" || path == "/api/views";
}

int Routes::statusOf(LiveFailure::Kind kind) {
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
    return 500;
}

int Routes::statusOf(RecordingError::Kind kind) {
    using Kind = RecordingError::Kind;
    switch (kind) {
    case Kind::badName: return 400;
    case Kind::alreadyRecording:
    case Kind::notRecording: return 409;
    case Kind::cannotWrite: return 500;
    }
    return 500;
}

Routes::Answer Routes::json(const nlohmann::json& body, int status) {
    return {status, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace)};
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

Routes::Answer Routes::answer(const Request& request) {
    const std::string path = pathOf(request.target);
    if (!path.starts_with("/api/")) {
        if (request.method != "GET" && request.method != "HEAD") return status(404);
        return file(path);
    }
    try {
        return api(request, path);
    } catch (const ApiError& e) {
        return error(e.status, e.what());
    } catch (const LiveFailure& e) {
        return error(statusOf(e.kind()), e.what());
    } catch (const RecordingError& e) {
        return error(statusOf(e.kind()), e.what());
    } catch (const std::exception& e) {
        return error(500, e.what());
    }
}

Routes::Answer Routes::api(const Request& request, const std::string& path) {
    const std::string& body = request.body;
    if (request.method == "GET") {
        if (path == "/api/state") return json(device_.state());
        if (path == "/api/settings") return json(device_.settings());
        if (path == "/api/recordings") return json(device_.recordings());
        if (path == "/api/day.svg") return {200, "image/svg+xml", device_.dayChartSvg()};
        if (path == "/api/recording") {
            const auto current = recorder_.current();
            return json({{"recording", current ? nlohmann::json(*current) : nlohmann::json()}});
        }
        if (path == "/api/recording.webm") return recordingFile(request.target);
        if (path == "/api/views") {
            const auto process = parameter(request.target, "process");
            if (!process) throw ApiError(400, "name a process: /api/views?process=SpringBoard");
            return json(device_.views(*process));
        }
        if (path == "/api/log") {
            nlohmann::json lines = nlohmann::json::array();
            std::uint64_t last = numberParameter(request.target, "after");
            for (const auto& line : device_.events().logLines(last)) {
                nlohmann::json entry = line.data;
                entry["sequence"] = line.sequence;
                lines.push_back(entry);
                last = line.sequence;
            }
            return json({{"lines", lines}, {"last", last}});
        }
    } else if (request.method == "POST") {
        if (path == "/api/touch") {
            const auto touch = ApiRequest::touch(body);
            return json(device_.touch(touch.phase, touch.x, touch.y));
        }
        if (path == "/api/home") {
            device_.home();
            return json({{"foreground", device_.foreground()}});
        }
        if (path == "/api/clock") return clock(body);
        if (path == "/api/battery") return battery(body);
        if (path == "/api/rotate") return json(device_.rotate(ApiRequest::rotate(body)));
        if (path == "/api/lock") {
            const DeviceLock::Span span = device_.lock(ApiRequest::lock(body));
            return json({{"from", span.from}, {"until", span.until}});
        }
        if (path == "/api/recording") return recording(body);
        if (path == "/api/flow") return flow(body);
    }
    return status(404);
}

Routes::Answer Routes::clock(const std::string& body) {
    const ApiRequest::Clock request = ApiRequest::clock(body);
    if (request.advance) return json({{"clock", device_.advanceClock(*request.advance)}});
    device_.setClockRate(*request.rate);
    const nlohmann::json state = device_.state();
    return json({{"clock", state["clock"]}, {"clockRate", state["clockRate"]}, {"clockMode", state["clockMode"]}});
}

Routes::Answer Routes::battery(const std::string& body) {
    return json(ApiRequest::battery(body).applyTo(device_));
}

Routes::Answer Routes::recording(const std::string& body) {
    if (const auto name = ApiRequest::recording(body)) {
        recorder_.start(*name, recordingsFolder_);
        device_.events().post("recording", {{"recording", *name}});
        return json({{"recording", *name}});
    }
    const std::filesystem::path file = recorder_.stop();
    const std::string name = file.stem().string();
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    const nlohmann::json stopped = {{"recording", nullptr}, {"stopped", name}, {"bytes", error ? 0 : bytes}};
    device_.events().post("recording", stopped);
    return json(stopped);
}

Routes::Answer Routes::flow(const std::string& body) {
    // Read as if from the device folder's flows/, where its goldens lie; it
    // names no other file.
    std::shared_ptr<const Flow> flow;
    try {
        flow = FlowFile::parse(body, device_.folder() / "flows" / "flow.yaml", true);
    } catch (const FlowFile::Error& e) {
        const std::string where = e.place.text() + ": ";
        const std::string what = std::string(e.what()).substr(where.size());
        throw ApiError(400, "the flow, line " + std::to_string(e.place.line) + ", column " +
                                std::to_string(e.place.column) + ": " + what);
    }
    try {
        flows_.start(flow);
    } catch (const LiveFlowRun::Busy& e) {
        throw ApiError(409, e.what());
    }
    return json({{"flow", flow->name}, {"steps", flow->steps.size()}});
}

Routes::Answer Routes::recordingFile(const std::string& target) const {
    const auto name = parameter(target, "name");
    if (!name || !RecordingName::isPlain(*name))
        throw ApiError(400, "name a recording made here: /api/recording.webm?name=NAME");
    if (recorder_.current() == *name) throw ApiError(409, "the recording \"" + *name + "\" runs still: stop it first");
    std::ifstream in(recordingsFolder_ / (*name + RecordingName::extension), std::ios::binary);
    if (!in) throw ApiError(404, "no recording named \"" + *name + "\" was made here");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return {200, "video/webm", bytes.str()};
}

Routes::Answer Routes::file(const std::string& path) const {
    if (!plainPath(path)) return status(404);
    std::filesystem::path file = webFolder_ / path.substr(1);
    if (path.ends_with("/")) file /= "index.html";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return status(404);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return status(404);
    return {200, contentType(file), bytes.str(), true};
}
