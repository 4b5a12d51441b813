#pragma once
#include <cstdint>

#include "foundation/NSObjCRuntime.h"

// A number as property lists and the settings hold them: a boolean, an integer or
// a real. The readers convert between kinds as the platform does; a real converted
// to an integer drops its fraction toward zero, saturates at the integer's limits
// and reads 0 when it is not a number.
class NSNumber {
public:
    enum class Kind { boolean, integer, real };

    static NSNumber numberWithBool(bool value) { return NSNumber(Kind::boolean, value ? 1 : 0, value ? 1.0 : 0.0); }
    static NSNumber numberWithInt(int value) { return numberWithLongLong(value); }
    static NSNumber numberWithLongLong(long long value) {
        return NSNumber(Kind::integer, value, static_cast<double>(value));
    }
    static NSNumber numberWithDouble(double value);

    Kind kind() const { return kind_; }
    bool boolValue() const;
    int intValue() const;
    NSInteger integerValue() const;
    long long longLongValue() const;
    unsigned unsignedIntValue() const;
    float floatValue() const { return static_cast<float>(real_); }
    double doubleValue() const { return real_; }

    bool operator==(const NSNumber& other) const = default;

private:
    NSNumber(Kind kind, long long integer, double real) : kind_(kind), integer_(integer), real_(real) {}

    Kind kind_;
    long long integer_;  // exact value for booleans and integers
    double real_;        // exact value for reals, the integer widened otherwise
};
