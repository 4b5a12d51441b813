#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small HTTP/1.1 client for the tests (Boost.Beast), one connection a
// request, every wait bounded by a timeout. It connects to ADDRESS:PORT
// (127.0.0.1 unless told), and its requests name that as their Host and show
// the token as "Authorization: Bearer TOKEN" unless a header says otherwise.
class HttpClient {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Answer {
        int status = 0;
        std::string body;
        Headers headers{};
        // The value of a header field; empty when absent.
        std::string header(const std::string& name) const;
    };

    explicit HttpClient(int port, std::string token = "", std::string address = "127.0.0.1",
                        std::chrono::milliseconds timeout = std::chrono::seconds(30))
        : port_(port), token_(std::move(token)), address_(std::move(address)), timeout_(timeout) {}

    // Nothing when the server could not be reached or did not answer in time.
    std::optional<Answer> get(const std::string& target, const Headers& headers = {}) const;
    std::optional<Answer> post(const std::string& target, const std::string& body, const Headers& headers = {},
                               const std::string& contentType = "application/json") const;
    // Reads a streamed answer (server-sent events), handing each piece of its
    // body to `receive` until that gives false or the server closes; false
    // when no answer came.
    bool stream(const std::string& target, const std::function<bool(std::string_view)>& receive,
                const Headers& headers = {}) const;

private:
    std::optional<Answer> request(const std::string& method, const std::string& target, const std::string& body,
                                  const Headers& headers, const std::string& contentType) const;

    int port_;
    std::string token_;
    std::string address_;
    std::chrono::milliseconds timeout_;
};
