/*
 * Scans hexadecimal numbers from a text view, moving the shared location only when a scan
 * succeeds, so a failed one can be followed by another attempt at the same place.
 */
#include "foundation/NSScanner.h"

#include <cctype>
#include <cstdint>

OBJC_IMPLEMENTATION(NSScanner, NSObject)

std::shared_ptr<NSScanner> NSScanner::scannerWithString(std::string_view text) {
    auto scanner = NSScanner::alloc();
    scanner->copy_ = text;
    // The view must point at the scanner's own copy, not at the caller's text, which may be gone
    // before the scan.
    scanner->text_ = scanner->copy_;
    return scanner;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool NSScanner::scanHexInt(unsigned* result) {
    std::size_t at = location_;
    while (at < text_.size() && std::isspace(static_cast<unsigned char>(text_[at]))) ++at;
    // "0x" counts as a prefix only when a digit follows it; otherwise its "0" is the number.
    if (at + 2 < text_.size() && text_[at] == '0' && (text_[at + 1] == 'x' || text_[at + 1] == 'X') &&
        hexDigit(text_[at + 2]) >= 0)
        at += 2;
    if (at >= text_.size() || hexDigit(text_[at]) < 0) return false;
    uint64_t value = 0;
    bool overflow = false;
    for (; at < text_.size() && hexDigit(text_[at]) >= 0; ++at) {
        // The value is at most UINT32_MAX before this step, so the product fits 64 bits however
        // many digits follow.
        value = value * 16 + static_cast<uint64_t>(hexDigit(text_[at]));
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    location_ = at;
    // A null result still consumes the number.
    if (result) *result = overflow ? UINT32_MAX : static_cast<unsigned>(value);
    return true;
}
