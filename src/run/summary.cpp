// SPDX-License-Identifier: MIT
#include "run/summary.h"

#include <cmath>
#include <limits>

#include "run/seed_run.h"
#include "solver/equations.h"

namespace platebend {
namespace {

// Keeps the first row with the largest value. The first row always enters,
// so a NaN there is reported rather than hidden behind a later number.
void track(platebend_extreme& e, double value, double r, bool first) {
    if (first || value > e.value) e = platebend_extreme{value, r};
}

void observe(void* context, const SolverState& s, bool closing_row) {
    collect_row(*static_cast<RowCollector*>(context), s, closing_row);
}

}  // namespace

platebend_row row_of(const SolverState& s) {
    platebend_row row;
    row.r = s.X;
    row.w = s.Y[0];
    row.slope = s.Y[1];
    row.curvature = s.Y[2];
    row.moment_r = s.MR;
    row.stress_r = s.SR;
    row.pitch_error = pitch_error(s.Y[1], s.H);
    row.moment_t = tangential_moment(s);
    row.stress_t = surface_stress(row.moment_t, s.H);
    row.stress_eq = equivalent_stress(row.stress_r, row.stress_t);
    return row;
}

RowCollector start_collecting(int edge_kind, platebend_row* rows, std::size_t capacity) {
    RowCollector c{};
    c.rows = rows;
    c.capacity = rows != nullptr ? capacity : 0;
    c.edge_kind = edge_kind;
    return c;
}

platebend_row collect_row(RowCollector& c, const SolverState& s, bool closing_row) {
    const platebend_row row = row_of(s);
    const bool first = c.seen == 0;
    if (c.seen >= 0 && static_cast<std::size_t>(c.seen) < c.capacity) c.rows[c.seen] = row;
    ++c.seen;
    platebend_summary& m = c.summary;
    track(m.w, std::fabs(row.w), row.r, first);
    track(m.stress_r, std::fabs(row.stress_r), row.r, first);
    track(m.stress_t, std::fabs(row.stress_t), row.r, first);
    track(m.stress_eq, row.stress_eq, row.r, first);
    if (std::fabs(row.slope) > m.max_abs_slope) m.max_abs_slope = std::fabs(row.slope);
    if (std::fabs(row.moment_r) > m.max_abs_moment_r) m.max_abs_moment_r = std::fabs(row.moment_r);
    if (closing_row) {
        m.end_slope = row.slope;
        m.end_moment_r = row.moment_r;
    }
    return row;
}

RowObserver collect_into(RowCollector& c) { return RowObserver{observe, &c}; }

void finish_summary(RowCollector& c, int iterations, bool converged, double tolerance) {
    platebend_summary& m = c.summary;
    // Edge kind 2 asks for a zero radial moment at the outer edge, the others
    // for a zero slope; either is measured against the largest in the rows.
    const bool moment_edge = c.edge_kind == 2;
    const double end = moment_edge ? m.end_moment_r : m.end_slope;
    const double scale = moment_edge ? m.max_abs_moment_r : m.max_abs_slope;
    m.edge_residual = end == 0 ? 0.0 : std::fabs(end) / scale;
    m.iterations = iterations;
    // Converged means the residual meets the tolerance, whichever method got
    // there: main1's ten updates usually do, and then say so too.
    m.converged = converged || m.edge_residual <= tolerance ? 1 : 0;
    m.row_count = c.seen;
}

platebend_summary solve_in_memory(SolverState& s, std::int32_t nstep, platebend_row* rows,
                                  std::size_t capacity, const ProgressHook* progress,
                                  const SolveMethod& method) {
    SeedSinks sinks;
    sinks.rows = rows;
    sinks.capacity = capacity;
    return solve_seed(s, nstep, sinks, progress, method).summary;
}

bool summary_at(const SolverState& plate, std::int32_t ndiv, const SolveMethod& method,
                platebend_summary& summary) {
    SolverState s = state_for(plate_of(plate));
    s.NDIV = ndiv;
    std::int32_t nstep = 0;
    if (prepare_plate(s, nstep) != PLATEBEND_OK) return false;
    summary = solve_in_memory(s, nstep, nullptr, 0, nullptr, method);
    return true;
}

bool estimate_error(const SolverState& plate, const SolveMethod& method,
                    const platebend_summary& at_ndiv, ErrorEstimate& estimate) {
    platebend_summary finer{};
    if (plate.NDIV > std::numeric_limits<std::int32_t>::max() / 2 ||
        !summary_at(plate, plate.NDIV * 2, method, finer)) {
        return false;
    }
    // Halving the step divides a fourth-order error by 16: f(N) - f(2N) is
    // 15/16 of the error at N.
    estimate.w = std::fabs(at_ndiv.w.value - finer.w.value) * 16.0 / 15.0;
    estimate.stress_eq = std::fabs(at_ndiv.stress_eq.value - finer.stress_eq.value) * 16.0 / 15.0;
    return true;
}

}  // namespace platebend
