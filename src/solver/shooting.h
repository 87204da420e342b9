// Shooting from the inner edge: Newton's method on the one starting value
// that the inner edge leaves open, so that the outer-edge condition holds.
#pragma once

#include "run/progress.h"
#include "run/solver_state.h"
#include "solver/ordered_ops.h"

namespace platebend {

// Integrate nstep steps from (r0; w0, s0, c0) and return the end slope.
// X and Y are left at the end point.
double edge_slope(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0);

// Same integration; returns the moment bracket at the end point (zero when
// the radial moment vanishes there).
double edge_moment(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0);

// One Newton correction with a central difference of width 2 delta.
inline double newton_update(double u, double delta, double f_minus, double f0, double f_plus) {
    // u - ((2 delta) F0) / (F+ - F-)
    return u - (mul(mul(2.0, delta), f0) / (f_plus - f_minus));
}

// How the three trial integrations of an iteration are run. All give the
// same bits; they differ only in speed.
enum class TrialSchedule {
    together,          // three lanes advanced in one loop, widest vectors the CPU has
    together_narrow,   // the same, with the baseline instruction set only
    one_lane_in_turn,  // the same lane stepper, one trial after another
    reference,         // edge_slope / edge_moment over rk4_step
};

// Edge condition codes:
//   0  slope 0 at R1, curvature c0 sought, end slope must vanish;
//   1  moment 0 at R1 (curvature tied to slope), slope s0 sought, end slope must vanish;
//   2  slope 0 at R1, curvature c0 sought, end moment must vanish.
// Runs exactly `iterations` updates (no tolerance) and leaves X = R1 and Y at
// the solved starting point. An unknown code touches nothing.
void solve_edges(SolverState& s, int edge_kind, int nstep, int neq, double delta, int iterations,
                 double w0, double& s0, double& c0, const ProgressHook* progress = nullptr,
                 TrialSchedule schedule = TrialSchedule::together);

}  // namespace platebend
