#pragma once
#include <functional>
#include <utility>

// One of the server's limited connections, held by whoever serves it (an HTTP
// session, then the stream it turned into): the slot frees itself when its
// holder goes, however the connection ended.
class ConnectionSlot {
public:
    ConnectionSlot() = default;
    explicit ConnectionSlot(std::function<void()> release) : release_(std::move(release)) {}
    ConnectionSlot(ConnectionSlot&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    ConnectionSlot& operator=(ConnectionSlot&& other) noexcept {
        if (this != &other) {
            free();
            release_ = std::exchange(other.release_, nullptr);
        }
        return *this;
    }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ~ConnectionSlot() { free(); }

private:
    void free() {
        if (release_) std::exchange(release_, nullptr)();
    }

    std::function<void()> release_;
};
