#include "run/summary.h"

#include <cmath>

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

void collect_row(RowCollector& c, const SolverState& s, bool closing_row) {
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
}

RowObserver collect_into(RowCollector& c) { return RowObserver{observe, &c}; }

void finish_summary(RowCollector& c, int iterations) {
    platebend_summary& m = c.summary;
    // Edge kind 2 asks for a zero radial moment at the outer edge, the others
    // for a zero slope; either is measured against the largest in the rows.
    const bool moment_edge = c.edge_kind == 2;
    const double end = moment_edge ? m.end_moment_r : m.end_slope;
    const double scale = moment_edge ? m.max_abs_moment_r : m.max_abs_slope;
    m.edge_residual = end == 0 ? 0.0 : std::fabs(end) / scale;
    m.iterations = iterations;
    m.row_count = c.seen;
}

}  // namespace platebend
