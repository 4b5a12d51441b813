#pragma once
#include <CLI/CLI.hpp>

// Checks of the verbs' numeric options. Their messages name the bound, not a
// type's limits: "--width: must be at most 10000".
namespace OptionChecks {

// A finite number within [minimum, maximum].
CLI::Validator numberWithin(double minimum, double maximum);
// A whole number within [minimum, maximum].
CLI::Validator wholeNumberWithin(long long minimum, long long maximum);

}  // namespace OptionChecks
