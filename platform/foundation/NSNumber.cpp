/*
 * Converts a stored number on reading: reals start from real_, the other kinds from integer_,
 * which keeps large integers exact where a double would round them.
 */
#include "foundation/NSNumber.h"

#include <cmath>
#include <limits>

namespace {

// Converts like the phone's processors do: toward zero, saturating, NaN to 0.
template <class Int>
Int saturate(double value) {
    // NaN fails both comparisons below and would reach a cast that is undefined for it.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    // For a 64-bit Int the limit rounds up to 2^63 as a double, so >= is needed: 2^63 itself does
    // not fit.
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

template <class Int>
Int narrow(long long value) {
    // With an unsigned Int the lower limit is 0, so -1 reads as 0.
    if (value < static_cast<long long>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (value > static_cast<long long>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

}  // namespace

NSNumber NSNumber::numberWithDouble(double value) { return NSNumber(Kind::real, saturate<long long>(value), value); }

// A real is tested unconverted: 0.5 is true, although its integer value is 0.
bool NSNumber::boolValue() const { return kind_ == Kind::real ? real_ != 0.0 : integer_ != 0; }

int NSNumber::intValue() const { return kind_ == Kind::real ? saturate<int>(real_) : narrow<int>(integer_); }

NSInteger NSNumber::integerValue() const {
    return kind_ == Kind::real ? saturate<NSInteger>(real_) : narrow<NSInteger>(integer_);
}

long long NSNumber::longLongValue() const { return kind_ == Kind::real ? saturate<long long>(real_) : integer_; }

unsigned NSNumber::unsignedIntValue() const {
    return kind_ == Kind::real ? saturate<unsigned>(real_) : narrow<unsigned>(integer_);
}
