#pragma once
#include <optional>
#include <string>

#include "AccessToken.h"
#include "Routes.h"

// Who may use the device's HTTP side. With a token (the default), every API
// request, the event stream and the WebSocket must show it (AccessToken::shownBy);
// one that does not gets 401 and goes no further, so it changes nothing. The
// page's own files load without it, so that the page can say what is wrong;
// they hold nothing private. The page's first load names the token in its
// address, the one `run` prints: it gets an HttpOnly, SameSite=Strict cookie
// for it and is sent on to the same path without the token, which so leaves
// the address bar and the browser's history. A token in the query of an API
// path counts for nothing: addresses end up in logs and histories, headers do not.
// Without a token (`run --no-token`) everyone who reaches the server may.
class AccessGate {
public:
    explicit AccessGate(std::optional<AccessToken> token) : token_(std::move(token)) {}

    void setPort(int port) { port_ = port; }
    const std::optional<AccessToken>& token() const { return token_; }
    // The page's cookie. Its name holds the port: browsers share a host's
    // cookies between all its ports, and each device on the machine has its own token.
    std::string cookieName() const;

    // What a request gets at the door in place of its answer: 401 for an API
    // request that does not show the token, 303 with the cookie for a page
    // load that names it; nothing when the request goes on. `authorization`
    // and `cookie` are its headers' values, empty when absent.
    std::optional<Routes::Answer> check(const std::string& method, const std::string& target,
                                        const std::string& authorization, const std::string& cookie) const;

private:
    std::optional<AccessToken> token_;
    int port_ = 0;
};
