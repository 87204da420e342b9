// SPDX-License-Identifier: MIT
// The report of a solved model, for every door: the page of
// output/report.h with the model's units, the library's version and the
// plot's curves, and written to a file all or nothing.
#pragma once

#include <string>

#include "model/model.h"
#include "model/result.h"
#include "output/field_map.h"
#include "output/plot.h"
#include "output/report.h"

namespace platebend {

// The units a model's numbers are in: those its [units] declare, all empty
// for a model in consistent units.
ReportUnits report_units(const Model& m);

// The page for model `m` solved into `r` (status PLATEBEND_OK). The plot's
// curves are `curves` when given (gathered by run_model), else the result's
// kept columns, else those of solving the model again (a closed form: the
// same numbers). A plate with loads around the circumference has its maps
// too, from `field` when given (gathered by run_model), else from solving
// again. `case_text` is the case file's bytes, or "" for a model built by
// setters.
std::string model_report(const Model& m, const Result& r, const PlotCurves* curves,
                         const std::string& case_text, const FieldGrid* field = nullptr);

// Whether a path names a PDF (ends in .pdf, in any case).
bool names_pdf(const char* path);

// model_report written to `path`: staged beside it and renamed over it, so
// the file is complete or untouched. PLATEBEND_OK, PLATEBEND_INVALID_ARGUMENT
// for a result that is not a solution or a path that names a PDF (the page
// is HTML; the program prints it to PDF), PLATEBEND_OUTPUT_LINK_REFUSED,
// PLATEBEND_OUTPUT_NOT_REGULAR, PLATEBEND_OUTPUT_FAILED.
int write_model_report(const Model& m, const Result& r, const std::string& case_text,
                       const char* path);

}  // namespace platebend
