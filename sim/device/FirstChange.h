#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

// The moment a value computed from a time changes, found by solving for it,
// can land a hair before the moment the value itself changes, once the
// solution is rounded to a double. From `guess`, steps forward by a growing
// amount (a few units in the last place first, then doubling) until `changed`
// holds at the time, and gives that time; `limit` when it is reached first.
template <class Changed>
double firstChange(double guess, double limit, Changed changed) {
    double step = std::max(std::abs(guess), 1.0) * std::numeric_limits<double>::epsilon();
    for (int tries = 0; tries < 128 && guess < limit; ++tries) {
        if (changed(guess)) return guess;
        guess += step;
        step *= 2;
    }
    return limit;
}
