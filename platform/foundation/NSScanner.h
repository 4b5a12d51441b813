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
    static std::shared_ptr<NSScanner> scannerWithString(std::string_view text);

    // Reads a hexadecimal unsigned 32-bit number: white space and line breaks are
    // skipped, an optional "0x" or "0X" is accepted, digits of either case are read
    // up to the first other character. A number too large for 32 bits reads as
    // 0xffffffff, its digits all consumed. False, with nothing consumed or
    // written, when no digit follows.
    bool scanHexInt(unsigned* result);

    std::size_t scanLocation() const { return location_; }
    bool isAtEnd() const { return location_ >= text_.size(); }

private:
    std::string text_;
    std::size_t location_ = 0;
};
