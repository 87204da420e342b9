// SPDX-License-Identifier: MIT
// The result of a model: named columns and values and the messages, the
// names defined here once for every door (the CSV header, the C API,
// Python and the page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platebend {

// The columns of a general plate's rows, in the CSV's order.
constexpr const char* kCaseColumns[] = {"r",        "w",        "slope",    "moment_r", "moment_t",
                                        "shear",    "stress_r", "stress_t", "stress_eq"};
constexpr std::size_t kCaseColumnCount = sizeof kCaseColumns / sizeof kCaseColumns[0];

// The summary values of a general plate, in the order a result lists them.
constexpr const char* kCaseValues[] = {
    "w_max",          "w_max_r",       "stress_eq_max",          "stress_eq_max_r",
    "stress_r_max",   "stress_r_max_r", "stress_t_max",          "stress_t_max_r",
    "inner_force",    "inner_force_per_length", "inner_moment",  "outer_force",
    "outer_force_per_length", "outer_moment", "total_load",      "balance_residual",
    "error_estimate"};
constexpr std::size_t kCaseValueCount = sizeof kCaseValues / sizeof kCaseValues[0];

// The design check's figures, after the summary values in a result whose
// model has design limits.
constexpr const char* kDesignValues[] = {"utilisation", "safety_factor", "minimum_thickness",
                                         "maximum_load_factor"};
constexpr std::size_t kDesignValueCount = sizeof kDesignValues / sizeof kDesignValues[0];

enum class Severity { warning = 1, error = 2 };

struct Message {
    Severity severity;
    int line;         // of the case file; 0 for none
    std::string key;  // "" for the plate as a whole
    std::string text;
    const char* code; // what kind of message: one of kMessageCodes
};

// Every message code a run gives, its severity, the key it names ("" for
// the plate as a whole or the key of the finding) and, for a warning on a
// figure, the figure's threshold: the warning is given above it.
//   rounding:       the closed form has no discretisation error; its
//                   rounding, measured against the wider arithmetic, is
//                   reported from 1e-9 of the largest values (a few digits
//                   short of double's, where cancellation has begun).
//   error_estimate: a discretising solver's (numerical, large deflection)
//                   estimated error is reported from 1e-6 of the largest
//                   values; the numerical solver refuses beyond 1e-8 of its
//                   own accord (not_accurate), so it stays below.
struct MessageCode {
    const char* code;
    Severity severity;
    const char* key;
    double threshold;  // 0: not a threshold on a figure
};
constexpr MessageCode kMessageCodes[] = {
    {"refused", Severity::error, "", 0},                      // a finding of the checks
    {"precision_lost", Severity::error, "", 0},               // the closed forms cancel
    {"not_accurate", Severity::error, "", 0},                 // numerical solver refused
    {"not_converged", Severity::error, "analysis.deflection", 0},  // Newton did not converge
    {"too_stretched", Severity::error, "analysis.deflection", 0},  // a membrane beyond bending
    {"no_solution", Severity::error, "", 0},                  // edge conditions fix none
    {"not_finite", Severity::error, "", 0},                   // values overflow double
    {"rounding", Severity::warning, "", 1e-9},                // closed form's rounding
    {"error_estimate", Severity::warning, "", 1e-6},          // a discretising solver's error
    {"thick_plate", Severity::warning, "", 0},                // run/theory_limits.h
    {"large_deflection", Severity::warning, "", 0},           // run/theory_limits.h
    {"design", Severity::warning, "design", 0},               // a design figure not given
};
constexpr std::size_t kMessageCodeCount = sizeof kMessageCodes / sizeof kMessageCodes[0];

// The code's row of kMessageCodes (the code's own pointer kept), or nullptr.
const MessageCode* message_code(const char* code);

struct Result {
    int status = 0;
    std::int64_t row_count = 0;
    std::vector<const char*> column_names;      // the columns kept
    std::vector<std::vector<double>> columns;   // one per name, row_count long
    std::vector<const char*> value_names;
    std::vector<double> values;                 // one per name
    std::vector<Message> messages;
    std::deque<std::string> owned_names;       // names made for this result ("curve_w_max[3]")
};

// The column of that name, or nullptr.
const std::vector<double>* find_column(const Result& r, const char* name);

// The value of that name; false if the result holds none.
bool find_value(const Result& r, const char* name, double& value);

}  // namespace platebend
