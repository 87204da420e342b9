// SPDX-License-Identifier: MIT
// The final integration across the plate, written as the table "OUT_M.xls":
// the solver's pass of rows into the table writer's formatting.
#pragma once

#include "model/progress.h"
#include "model/solver_state.h"
#include "model/table_sink.h"
#include "output/table_writer.h"

namespace platebend {

// Integrates nstep steps from the current X and Y and writes the table: the
// header, a seven-field row before every tenth step (radius, deflection,
// slope, curvature, MR, SR, PE) and a six-field closing row after the last
// step (no PE). Every line ends CR LF whatever the platform. Returns false as
// soon as the sink fails. Without a sink only the observer sees the rows.
// `block`, when given, gathers the rows instead of a block of the call's
// own: a caller writing table after table reuses one.
bool write_results(SolverState& s, int nstep, const TableSink* sink, const RowObserver* observer,
                   const ProgressHook* progress, RowBuffer* block = nullptr);

// write_results for up to three plates at once, with no progress reports:
// their final integrations share one loop (see integrate_rows_together),
// each plate's table and rows exactly as write_results gives them. Each
// plate needs a block of its own.
struct TableJob {
    SolverState* s;
    int nstep;
    const TableSink* sink;
    const RowObserver* observer;
    RowBuffer* block;
    bool ok;  // out: write_results' answer
};

void write_results_together(TableJob* jobs, int count);

}  // namespace platebend
