#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "objc/NSObject.h"

// Reads values from the front of a text, one scan after the other.
class NSScanner : public NSObject {
    OBJC_INTERFACE(NSScanner)
public:
    NSScanner() = default;
    // A scanner over its own copy of the text.
    static std::shared_ptr<NSScanner> scannerWithString(std::string_view text);
    // A scanner over a text that the caller keeps for as long as the scanner
    // lives: made on the stack, it copies and allocates nothing.
    explicit NSScanner(std::string_view text) : text_(text) {}

    // Reads a hexadecimal unsigned 32-bit number: white space and line breaks are
    // skipped, an optional "0x" or "0X" is accepted, digits of either case are read
    // up to the first other character. A number too large for 32 bits reads as
    // 0xffffffff, its digits all consumed. False, with nothing consumed or
    // written, when no digit follows.
    bool scanHexInt(unsigned* result);

    std::size_t scanLocation() const { return location_; }
    bool isAtEnd() const { return location_ >= text_.size(); }

private:
    std::string copy_;       // the text of a scanner made by scannerWithString
    std::string_view text_;  // what is scanned: copy_, or the caller's text
    std::size_t location_ = 0;
};
