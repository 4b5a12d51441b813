/*
 * Builds CLI11 validators that hold a numeric option within inclusive bounds. Each returns an
 * empty string to accept the text and a message to refuse it.
 */
#include "OptionChecks.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Stream output keeps bounds short in messages: 0.1 stays "0.1", where std::to_string would give
// "0.100000".
std::string describe(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

// The bounds are captured by value because the validator is used after this function has returned.
CLI::Validator OptionChecks::numberWithin(double minimum, double maximum) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // Empty text needs its own test, since strtod would leave end on the terminator and
            // give 0.
            if (text.empty() || *end != '\0' || !std::isfinite(value)) return "not a number: " + text;
            if (value < minimum) return "must be at least " + describe(minimum);
            if (value > maximum) return "must be at most " + describe(maximum);
            return {};
        },
        "NUMBER");
}

CLI::Validator OptionChecks::wholeNumberWithin(long long minimum, long long maximum) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc::result_out_of_range) return "must be at most " + std::to_string(maximum);
            // Refuses text with a remainder, such as "3.5", where reading stops at the point.
            if (error != std::errc() || end != text.data() + text.size()) return "not a whole number: " + text;
            if (value < minimum) return "must be at least " + std::to_string(minimum);
            if (value > maximum) return "must be at most " + std::to_string(maximum);
            return {};
        },
        "INTEGER");
}
