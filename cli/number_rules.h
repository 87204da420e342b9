// SPDX-License-Identifier: MIT
// The rule of each numeric option, one check apiece, stated in a sentence
// ("--tolerance nan: the residual to reach is a number of at least 0"), and
// the same rule the C API applies to the value it stands for: a negative
// or NaN tolerance, a negative number of updates, a design limit that is
// not a finite number greater than 0 are refused there too.
#pragma once

#include <CLI/CLI.hpp>

namespace platebend::cli {

// A whole number from `least` to 2147483647 (a C int): "-j 0", "--jobs 1.5".
CLI::Validator whole_number_rule(const char* what, long long least);

// A number of at least 0, infinity included, NaN not (--tolerance).
CLI::Validator non_negative_rule(const char* what);

// A finite number greater than 0 (a design limit, as the case's design.*).
CLI::Validator positive_finite_rule(const char* what);

}  // namespace platebend::cli
