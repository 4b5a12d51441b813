/*
 * Sends HTTP requests with Beast and returns either a whole answer or its pieces as they arrive.
 * `get` and `post` go through `request`, which chains connect, write and read as asynchronous
 * steps and drives them on a local loop until the last one ends or time runs out. `stream` uses
 * blocking calls instead, so its callback runs on the caller's thread between reads. Both paths
 * build their head in `makeRequest`.
 */
#include "HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

http::request<http::string_body> makeRequest(http::verb method, const std::string& target, const std::string& address,
                                             int port, const std::string& token, const HttpClient::Headers& headers) {
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, address + ":" + std::to_string(port));
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
    // Caller headers come last because `set` replaces a field of the same name: {"Host",
    // "a.example"} displaces the Host set above, and of two equal names the later wins.
    for (const auto& [name, value] : headers) request.set(name, value);
    return request;
}

// Runs the loop until `done` or the timeout; false on timeout.
bool runUntil(asio::io_context& loop, const bool& done, std::chrono::milliseconds timeout) {
    // A loop that ran out of work stays stopped, and would run nothing more without this.
    loop.restart();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done && std::chrono::steady_clock::now() < deadline)
        if (loop.run_one_until(deadline) == 0) break;
    return done;
}

}  // namespace

std::optional<HttpClient::Answer> HttpClient::get(const std::string& target, const Headers& headers) const {
    return request("GET", target, "", headers, "");
}

std::optional<HttpClient::Answer> HttpClient::post(const std::string& target, const std::string& body,
                                                   const Headers& headers, const std::string& contentType) const {
    return request("POST", target, body, headers, contentType);
}

std::optional<HttpClient::Answer> HttpClient::request(const std::string& method, const std::string& target,
                                                      const std::string& body, const Headers& headers,
                                                      const std::string& contentType) const {
    asio::io_context loop;
    beast::tcp_stream stream(loop);
    auto request = makeRequest(http::string_to_verb(method), target, address_, port_, token_, headers);
    if (method == "POST") {
        // Set after the caller's headers, so `contentType` wins over a Content-Type among them.
        request.set(http::field::content_type, contentType);
        request.body() = body;
        // Derives Content-Length from the body, so it must follow the assignment.
        request.prepare_payload();
    }
    request.keep_alive(false);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises Beast's default limit to 64 MiB; a longer body fails the read and gives no answer.
    parser.body_limit(64 * 1024 * 1024);
    bool done = false;
    beast::error_code failure;
    // Set once and not renewed, so connect, write and read share a single span of `timeout_`.
    stream.expires_after(timeout_);
    // `make_address` takes numeric addresses and throws on a name such as "localhost". The
    // handlers capture locals by reference, which works because the loop runs only inside this
    // call.
    stream.async_connect(tcp::endpoint(asio::ip::make_address(address_), port_), [&](beast::error_code error) {
        if (error) {
            failure = error;
            done = true;
            return;
        }
        http::async_write(stream, request, [&](beast::error_code error, std::size_t) {
            if (error) {
                failure = error;
                done = true;
                return;
            }
            http::async_read(stream, buffer, parser, [&](beast::error_code error, std::size_t) {
                failure = error;
                done = true;
            });
        });
    });
    // Only transport and parse errors count as failure; a 404 is still an Answer with its status.
    if (!runUntil(loop, done, timeout_) || failure) return std::nullopt;
    Answer answer{int(parser.get().result_int()), parser.get().body()};
    for (const auto& field : parser.get()) answer.headers.emplace_back(field.name_string(), field.value());
    return answer;
}

std::string HttpClient::Answer::header(const std::string& name) const {
    for (const auto& [field, value] : headers)
        if (beast::iequals(field, name)) return value;
    return {};
}

bool HttpClient::stream(const std::string& target, const std::function<bool(std::string_view)>& receive,
                        const Headers& headers) const {
    asio::io_context loop;
    beast::tcp_stream stream(loop);
    beast::error_code error;
    stream.connect(tcp::endpoint(asio::ip::make_address(address_), port_), error);
    if (error) return false;
    auto request = makeRequest(http::verb::get, target, address_, port_, token_, headers);
    http::write(stream, request, error);
    if (error) return false;
    beast::flat_buffer buffer;
    http::response_parser<http::buffer_body> parser;
    http::read_header(stream, buffer, parser, error);
    if (error) return false;
    char piece[4096];
    for (;;) {
        // The parser moves `data` and shrinks `size` as it fills the piece, so both are reset each
        // turn. With 3996 bytes left of 4096, 100 arrived.
        parser.get().body().data = piece;
        parser.get().body().size = sizeof piece;
        http::read_some(stream, buffer, parser, error);
        // `need_buffer` only says the piece is full. Any other error ends the stream, still true
        // since the header had come.
        if (error && error != http::error::need_buffer) return true;
        const std::size_t size = sizeof piece - parser.get().body().size;
        if (size > 0 && !receive(std::string_view(piece, size))) return true;
        if (parser.is_done()) return true;
    }
}
