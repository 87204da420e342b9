// SPDX-License-Identifier: MIT
// The report of a solved model, to file with a design review: one HTML page
// that needs nothing else to be read or printed (no network, no scripts; its
// style and plots inline). Every door writes it here.
#pragma once

#include <string>

#include "model/model.h"
#include "model/result.h"
#include "output/field_map.h"
#include "output/plot.h"

namespace platebend {

// The units the caller's numbers are in. All empty: the model was given in
// a consistent system of its own, and the page says so; otherwise the tables
// and the plot's axes name them ("mm", "N", "MPa", "N*mm/mm").
struct ReportUnits {
    std::string length, force, stress, moment;
};

// What the report needs besides the model and the result.
struct ReportInputs {
    const PlotCurves* curves = nullptr;  // the solution's curves, for the plots
    // A field's grid (loads around the circumference): the colour maps of w
    // and sigma_eq over the plate, with its supports and loads marked.
    const FieldGrid* field = nullptr;
    ReportUnits units;
    // The case file's bytes, whose SHA-256 the page gives; empty for a model
    // built by setters (the digest is then of the inputs as the page lists
    // them, see inputs_text).
    std::string case_text;
    std::string version;  // the library's, "1.3.0"
};

// A number as the report shows it: 6 significant digits, as every summary
// (sig6).
std::string six_digits(double v);

// The model's given keys with their values, one "key = value" line each, in
// the model's order and then the lists' entries ("pressure[0].value = 1.6"):
// numbers as the shortest text that reads back as the same double.
std::string inputs_text(const Model& m);

// The page for model `m` solved into `r` (status PLATEBEND_OK): title and
// description, the inputs, the model and its assumptions, the validity
// checks, the results, the plots, the reactions and balance, the design
// check where the result holds its values, the version and the digest.
std::string report_html(const Model& m, const Result& r, const ReportInputs& in);

}  // namespace platebend
