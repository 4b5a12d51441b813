#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// The device's stream (/api/stream) as a test drives it: a WebSocket client
// (Boost.Beast) whose every wait is bounded.
class StreamClient {
public:
    struct Message {
        enum class Kind { text, binary, closed, timedOut } kind = Kind::timedOut;
        std::string bytes;         // the message; for closed, the close reason
        int closeCode = 0;         // for closed: the code the server gave
        nlohmann::json json() const { return nlohmann::json::parse(bytes, nullptr, false); }
    };

    // Connects and upgrades, showing the token when given as
    // "Authorization: Bearer TOKEN"; throws std::runtime_error when it cannot.
    StreamClient(int port, const std::string& token, const std::string& origin = "");
    ~StreamClient();
    StreamClient(const StreamClient&) = delete;
    StreamClient& operator=(const StreamClient&) = delete;

    // False when the connection could not take it.
    bool sendText(const std::string& text);
    bool sendBinary(const std::string& bytes);
    bool send(const nlohmann::json& message) { return sendText(message.dump()); }
    Message read(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The next text message of that type, skipping others (binary ones too);
    // nothing when none came in time or the stream closed.
    std::optional<nlohmann::json> readUntil(const std::string& type, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Closes the connection from this side.
    void close();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
