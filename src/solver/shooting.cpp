#include "solver/shooting.h"

#include "solver/equations.h"
#include "solver/rk4.h"

namespace platebend {
namespace {

void start_at(SolverState& s, double r0, double w0, double s0, double c0) {
    s.X = r0;
    s.Y[0] = w0;
    s.Y[1] = s0;
    s.Y[2] = c0;
}

void integrate(SolverState& s, int nstep, int neq) {
    for (int step = 0; step < nstep; ++step) rk4_step(s, neq);
}

// Cases 0 and 2: slope 0 at R1; the curvature is sought.
void solve_for_curvature(SolverState& s, bool moment_edge, int nstep, int neq, double delta,
                         int iterations, double w0, double s0, double& c0,
                         const ProgressHook* progress) {
    auto end_value = moment_edge ? edge_moment : edge_slope;
    for (int k = 0; k < iterations; ++k) {
        const double f_minus = end_value(s, nstep, neq, s.R1, w0, s0, c0 - delta);
        const double f0 = end_value(s, nstep, neq, s.R1, w0, s0, c0);
        const double f_plus = end_value(s, nstep, neq, s.R1, w0, s0, c0 + delta);
        c0 = newton_update(c0, delta, f_minus, f0, f_plus);
        start_at(s, s.R1, w0, s0, c0);
        report_progress(progress, 3 * (k + 1));
    }
}

// Case 1: zero radial moment at R1 ties the curvature to the slope,
// phi' = -phi nu / r. The perturbation moves only the slope; all three
// trials of an iteration share the curvature of the unperturbed slope.
void solve_for_slope(SolverState& s, int nstep, int neq, double delta, int iterations, double w0,
                     double& s0, const ProgressHook* progress) {
    for (int k = 0; k < iterations; ++k) {
        const double tied = ((-s0) * s.NU) / s.R1;
        const double f_minus = edge_slope(s, nstep, neq, s.R1, w0, s0 - delta, tied);
        const double f0 = edge_slope(s, nstep, neq, s.R1, w0, s0, tied);
        const double f_plus = edge_slope(s, nstep, neq, s.R1, w0, s0 + delta, tied);
        s0 = newton_update(s0, delta, f_minus, f0, f_plus);
        s.X = s.R1;
        s.Y[0] = w0;
        s.Y[1] = s0;
        s.Y[2] = ((-s.Y[1]) * s.NU) / s.R1;
        report_progress(progress, 3 * (k + 1));
    }
}

}  // namespace

double edge_slope(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0) {
    start_at(s, r0, w0, s0, c0);
    integrate(s, nstep, neq);
    return s.Y[1];
}

double edge_moment(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0) {
    start_at(s, r0, w0, s0, c0);
    integrate(s, nstep, neq);
    return moment_bracket(s);
}

void solve_edges(SolverState& s, int edge_kind, int nstep, int neq, double delta, int iterations,
                 double w0, double& s0, double& c0, const ProgressHook* progress) {
    switch (edge_kind) {
        case 0:
            solve_for_curvature(s, false, nstep, neq, delta, iterations, w0, s0, c0, progress);
            break;
        case 1:
            solve_for_slope(s, nstep, neq, delta, iterations, w0, s0, progress);
            break;
        case 2:
            solve_for_curvature(s, true, nstep, neq, delta, iterations, w0, s0, c0, progress);
            break;
        default:
            break;
    }
}

}  // namespace platebend
