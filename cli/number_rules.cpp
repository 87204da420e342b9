// SPDX-License-Identifier: MIT
#include "number_rules.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace platebend::cli {

namespace {

// The whole text as a number (strtod's syntax: "1e-3", "inf", "nan"), or
// false for any other text.
bool read_number(const std::string& text, double& value) {
    // strtod skips leading whitespace, so without this check " 5" would pass as 5; the text must
    // be the number and nothing else.
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // Only a full parse counts: "1.5x" stops at the x and is refused. An overflowing "1e999" still
    // parses to infinity, which is left to each rule's range test.
    return end == text.c_str() + text.size();
}

// CLI11 puts the option's name before the sentence.
std::string refused(const std::string& text, const char* what, const std::string& rule) {
    return "\"" + text + "\" refused: " + what + " is " + rule;
}

}  // namespace

CLI::Validator whole_number_rule(const char* what, long long least) {
    // The upper bound is a C int's largest value, so every accepted number fits an int.
    const long long most = std::numeric_limits<int>::max();
    const std::string rule =
        "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
    return CLI::Validator(
        [what, least, most, rule](std::string& text) -> std::string {
            double value = 0;
            // Negated comparisons also refuse NaN, since NaN compares false with everything. The
            // character test refuses forms strtod accepts: "1e3" reads as 1000, whole and in
            // range, but its e is outside the set.
            if (!read_number(text, value) || !(value >= static_cast<double>(least)) ||
                !(value <= static_cast<double>(most)) || value != std::floor(value) ||
                text.find_first_not_of("+-0123456789") != std::string::npos)
                return refused(text, what, rule);
            // An empty message is CLI11's sign that the value is accepted.
            return std::string();
        },
        rule, "whole number");
}

CLI::Validator non_negative_rule(const char* what) {
    const std::string rule = "a number of at least 0";
    return CLI::Validator(
        [what, rule](std::string& text) -> std::string {
            double value = 0;
            // !(value >= 0) refuses negatives and NaN alike while letting infinity through.
            if (!read_number(text, value) || !(value >= 0)) return refused(text, what, rule);
            return std::string();
        },
        rule, "at least 0");
}

CLI::Validator positive_finite_rule(const char* what) {
    const std::string rule = "a finite number greater than 0";
    return CLI::Validator(
        [what, rule](std::string& text) -> std::string {
            double value = 0;
            // Infinity passes > 0, so isfinite is what refuses "inf".
            if (!read_number(text, value) || !(value > 0) || !std::isfinite(value))
                return refused(text, what, rule);
            return std::string();
        },
        rule, "greater than 0");
}

}  // namespace platebend::cli
