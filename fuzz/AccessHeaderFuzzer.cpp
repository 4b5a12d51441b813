// Feeds arbitrary bytes to the live device's token check, as any local client
// could send them: the part before the first newline as the Authorization
// header, the rest as the Cookie header. A token made for this run is never
// shown by bytes that do not hold it, and nothing may crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AccessToken.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AccessToken token = AccessToken::random();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view authorization = input.substr(0, newline);
    const std::string_view cookie = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    if (token.shownBy(authorization, cookie, "quorvel-token-8080") || token.matches(input)) __builtin_trap();
    return 0;
}
