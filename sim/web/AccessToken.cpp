#include "AccessToken.h"

#include <sys/random.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace {

// A header's value without the spaces and tabs around it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

AccessToken AccessToken::random() {
    std::array<unsigned char, randomBytes> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the system gives no random bytes for the device's token");
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return AccessToken(std::move(text));
}

bool AccessToken::matches(std::string_view candidate) const {
    // Every token has the same length, so the length tells nothing; the
    // characters are all compared, their differences gathered without a branch.
    if (candidate.size() != text_.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < text_.size(); ++i)
        difference |= static_cast<unsigned char>(text_[i] ^ candidate[i]);
    return difference == 0;
}

bool AccessToken::shownBy(std::string_view authorization, std::string_view cookie, std::string_view cookieName) const {
    // "Bearer" is a scheme name, which HTTP compares without regard to case.
    authorization = trimmed(authorization);
    const std::size_t space = authorization.find(' ');
    std::string scheme(authorization.substr(0, space));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (space != std::string_view::npos && scheme == "bearer" && matches(trimmed(authorization.substr(space + 1))))
        return true;
    // "name=value; name=value": every cookie of that name is tried, as a
    // browser may hold one for each path.
    while (!cookie.empty()) {
        const std::size_t end = cookie.find(';');
        const std::string_view pair = trimmed(cookie.substr(0, end));
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && trimmed(pair.substr(0, equals)) == cookieName &&
            matches(trimmed(pair.substr(equals + 1))))
            return true;
        if (end == std::string_view::npos) break;
        cookie.remove_prefix(end + 1);
    }
    return false;
}
