#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The secret that admits a client to a running device: made anew for each run
// from the system's random source, handed to the device's owner in the
// printed address and the address file, and written nowhere else (not in the
// log, not in any event). Scripts show it as "Authorization: Bearer TOKEN";
// the page trades it for a cookie (AccessGate).
class AccessToken {
public:
    // 192 bits, written as 48 lowercase hex digits.
    static constexpr std::size_t randomBytes = 24;

    // A fresh token from getrandom(2); std::runtime_error when the system
    // gives no randomness.
    static AccessToken random();

    const std::string& text() const { return text_; }
    // Whether `candidate` is this token. Takes the same time whatever
    // characters it has in common with the token, so that timing the answers
    // tells a client nothing of it.
    bool matches(std::string_view candidate) const;
    // Whether a request shows it: its Authorization header is "Bearer TOKEN",
    // or its Cookie header holds the cookie `cookieName` with the token as its
    // value. Either header may be empty (absent).
    bool shownBy(std::string_view authorization, std::string_view cookie, std::string_view cookieName) const;

private:
    explicit AccessToken(std::string text) : text_(std::move(text)) {}

    std::string text_;
};
