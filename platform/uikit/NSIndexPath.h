#pragma once
#include <compare>

#include "foundation/NSObjCRuntime.h"

// Where a row lies in a table: its section and its row within the section.
// A plain value, compared and ordered section first.
class NSIndexPath {
public:
    constexpr NSIndexPath() = default;  // row 0 of section 0
    static constexpr NSIndexPath indexPathForRow(NSInteger row, NSInteger inSection) {
        NSIndexPath path;
        path.section_ = inSection;
        path.row_ = row;
        return path;
    }

    constexpr NSInteger section() const { return section_; }
    constexpr NSInteger row() const { return row_; }

    constexpr auto operator<=>(const NSIndexPath&) const = default;

private:
    NSInteger section_ = 0;  // first, so that the order is by section, then row
    NSInteger row_ = 0;
};
