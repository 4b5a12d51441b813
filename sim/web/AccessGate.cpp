/*
 * Decides whether a request goes on to its answer: nullopt lets it through, anything else is sent
 * in its place. Once a token is held, paths under /api/ are judged by their headers alone, and
 * other paths are looked at only for a token in the query. The cookie's name takes port_, which is
 * 0 until setPort, so the port must be set before requests are checked.
 */
#include "AccessGate.h"

#include "AddressFile.h"

std::string AccessGate::cookieName() const { return "quorvel-token-" + std::to_string(port_); }

std::optional<Routes::Answer> AccessGate::check(const std::string& method, const std::string& target,
                                                const std::string& authorization, const std::string& cookie) const {
    if (!token_) return std::nullopt;
    const std::string path = Routes::pathOf(target);
    if (path.starts_with("/api/")) {
        if (token_->shownBy(authorization, cookie, cookieName())) return std::nullopt;
        Routes::Answer refused = Routes::error(
            401, "this device answers its owner only: open the address that quorvel-sim run printed, with its token, "
                 "or send \"Authorization: Bearer TOKEN\" with the token from the address in the device folder's " +
                     std::string(AddressFile::name) + " file");
        refused.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"quorvel-sim\"");
        return refused;
    }
    // A missing or wrong token is no refusal here: the page load goes on, without a cookie.
    const auto named = Routes::parameter(target, "token");
    if ((method == "GET" || method == "HEAD") && named && token_->matches(*named)) {
        Routes::Answer signedIn = Routes::json(nlohmann::json::object(), 303);
        signedIn.headers.emplace_back("Location", path);
        signedIn.headers.emplace_back("Set-Cookie",
                                      cookieName() + "=" + token_->text() + "; Path=/; HttpOnly; SameSite=Strict");
        return signedIn;
    }
    return std::nullopt;
}
