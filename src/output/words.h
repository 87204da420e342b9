// SPDX-License-Identifier: MIT
// The plate, its supports and loads, and the design checks in words: the
// one wording every door shows (summaries, plot subtitles, help texts).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "model/plate_spec.h"
#include "platebend.h"

namespace platebend {

// The shortest text that reads back as the same double.
std::string shortest(double v);

// A number as a summary shows it: rounded to 6 significant digits, without
// trailing zeros, in plain notation from 1e-4 up to 1e7 ("200000", "1.1508",
// "100", "-0.5", "0") and with an exponent beyond ("1e-09", "2.5e+07"); both
// zeros read "0", and "nan", "inf", "-inf" as printf writes them. The tables
// and CSVs keep full precision; this is for people reading a result.
std::string sig6(double v);

// A residual or an error estimate as the summaries show it: two significant
// digits, as printf's "%.2g" writes them ("3e-16", "0.0012", "nan").
std::string two_digits(double v);

// The seed method's Newton count in words, the one wording every door
// shows. main1's method: "Newton updates computed: 4 of 10 (the rest
// repeat exactly)" (its ten updates stop being computed once an iterate
// repeats bit for bit: the remaining ones would repeat the same value, or
// the same cycle, often two doubles a last bit apart). The
// converged solution: "Newton updates computed: 2 (tolerance 1e-12 met)" or
// "... (tolerance 1e-12 not met)".
std::string newton_updates_words(int computed, bool converge, bool converged, double tolerance);

// The method and its count, as the summaries show it: "main1's shooting,
// Newton updates computed: 4 of 10 (the rest repeat exactly)" or
// "converged solution, Newton updates computed: ...".
std::string seed_method_words(int computed, bool converge, bool converged, double tolerance);

// The warning where a solution leaves the outer-edge condition unmet (its
// residual above kResidualWarning, as main1's method leaves edge code 1),
// without "warning: ".
std::string edge_residual_warning(std::int32_t edge_kind, double edge_residual);

// printf-formatted text appended to `text`.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 0)))
#endif
void vappendf(std::string& text, const char* format, std::va_list args);
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void appendf(std::string& text, const char* format, ...);

// The seed plate's load kind: "uniform pressure q" (1) or "total load P".
const char* load_words(std::int32_t load_kind);

// The seed plate's edge code without its number: what each edge holds and
// how the load crosses the plate. Codes other than 0, 1 read as 2 (the run
// refuses them before anything is described).
const char* edge_words(std::int32_t edge_kind);

// The code and its words: "0: inner edge on a rigid hub ...".
std::string edge_code_words(std::int32_t edge_kind);

// "uniform pressure q = 0.5, edge condition 0: ...": the plot's subtitle.
std::string plate_words(std::int32_t load_kind, double load, std::int32_t edge_kind);

// A plate's supports and loads in words, for summaries and plots: "inner
// edge free, outer edge clamped (rotation 0.001)"; "pressure 1.6 on r = 57 to
// 150; ring load 500 at r = 50" (every band, ring and the temperature
// difference).
std::string case_supports_in_words(const PlateSpec& p);
std::string case_loads_in_words(const PlateSpec& p);

}  // namespace platebend
