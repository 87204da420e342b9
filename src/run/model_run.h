// SPDX-License-Identifier: MIT
// One sequence for a model (a general plate) and every door: check, solve
// in closed form, and hand the rows to the sinks the door chose: the CSV,
// the plot, columns kept in the result, rows in memory; the summary values
// and the warnings go into the result.
#pragma once

#include <cstddef>

#include "model/design.h"
#include "model/model.h"
#include "model/progress.h"
#include "model/result.h"
#include "output/field_map.h"
#include "output/plot.h"
#include "output/table_writer.h"
#include "platebend.h"

namespace platebend {

struct ModelSinks {
    const TableSink* csv = nullptr;   // every row at full precision
    const TableSink* plot = nullptr;  // the SVG, written after the last row
    bool keep_rows = false;           // the columns into the result
    platebend_case_row* rows = nullptr;  // the first `capacity` rows
    std::size_t capacity = 0;
    const CancelCheck* cancel = nullptr;  // asked every few thousand rows
    PlotCurves* curves = nullptr;     // the plot's curves, gathered for a report (and the
                                      // plot's, when both are asked for)
    FieldGrid* field = nullptr;       // a field's grid of w and sigma_eq, gathered for a
                                      // report's maps (loads around the circumference)
    bool large_answers = true;        // the theory warnings solve the plate again (in
                                      // large deflection, in thick theory) to give their
                                      // answers (not for a caller that keeps no messages)
};

struct ModelOutcome {
    platebend_case_summary summary;  // valid when result.status is PLATEBEND_OK
    bool csv_ok;
    bool plot_ok;
};

// A model holding every value of a 1.1 case (its own defaults kept): a
// load's radius counts as given where the load is not 0.
Model model_of(const platebend_case& c);

// Checks and solves. A refused model leaves result.status at the refusal
// (PLATEBEND_INVALID_CASE before PLATEBEND_PLATE_NOT_HELD) and its findings
// as the messages, and writes nothing to the sinks.
ModelOutcome run_model(const Model& m, const ModelSinks& sinks, Result& result);

// A checked model whose numbers overflow (a modulus of 1e-308, radii of
// 1e100) gives infinities or NaN: then the result is refused as not finite,
// its rows, columns and values dropped, and no file is written. True where
// it was refused.
bool refuse_unless_finite(Result& result, ModelOutcome& outcome);

// The design figures join the result's values; a figure no limit allows is
// NaN, with a warning that says why.
void add_design_values(const DesignResult& d, Result& result);

}  // namespace platebend
