// SPDX-License-Identifier: MIT
// The rows of a solution in memory and the summary an engineer reads first:
// extremes with their radii, and how well the outer-edge condition holds.
#pragma once

#include <cstddef>

#include "model/plate.h"
#include "output/table_writer.h"
#include "run/run.h"

namespace platebend {

// The row at the record's radius, once the table integration has computed
// MR and SR there: the table's numbers plus the tangential moment and
// stresses. The pitch error is computed for every row, the closing one too.
platebend_row row_of(const SolverState& s);

// Gathers rows (into an array, if one is given) and the summary.
struct RowCollector {
    platebend_row* rows;  // nullptr: summary only
    std::size_t capacity;
    std::int64_t seen;
    int edge_kind;
    platebend_summary summary;
};

RowCollector start_collecting(int edge_kind, platebend_row* rows, std::size_t capacity);

// Takes one row, and returns it; rows beyond the capacity are summarised
// but not stored.
platebend_row collect_row(RowCollector& c, const SolverState& s, bool closing_row);

// A RowObserver calling collect_row.
RowObserver collect_into(RowCollector& c);

// Completes the summary: the residual of the outer-edge condition, the
// Newton updates computed, and whether the residual met the tolerance
// (`converged` says the converge method found it did).
void finish_summary(RowCollector& c, int iterations, bool converged, double tolerance);

// Solves a prepared record in memory: the rows into `rows` (if given, at
// least the row count of them) and the summary, with no table written.
platebend_summary solve_in_memory(SolverState& s, std::int32_t nstep, platebend_row* rows,
                                  std::size_t capacity, const ProgressHook* progress,
                                  const SolveMethod& method);

// Solves the plate (its nine inputs in `plate`, NDIV replaced by ndiv) for
// the summary alone. False if the plate is refused.
bool summary_at(const SolverState& plate, std::int32_t ndiv, const SolveMethod& method,
                platebend_summary& summary);

// The estimated discretisation error of a result at NDIV, by step halving
// with the fourth-order rule: |f(NDIV) - f(2 NDIV)| x 16/15, for the largest
// |w| and the largest von Mises stress. False when 2 NDIV is too large.
struct ErrorEstimate {
    double w;
    double stress_eq;
};

bool estimate_error(const SolverState& plate, const SolveMethod& method,
                    const platebend_summary& at_ndiv, ErrorEstimate& estimate);

}  // namespace platebend
