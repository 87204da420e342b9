// SPDX-License-Identifier: MIT
// Shooting from the inner edge: Newton's method on the one starting value
// that the inner edge leaves open, so that the outer-edge condition holds.
#pragma once

#include "model/method.h"
#include "model/progress.h"
#include "model/solver_state.h"
#include "solver/ordered_ops.h"

namespace platebend {

// --- Reference definition -------------------------------------------------
// One trial integration exactly as the method defines it: rk4_step(neq) nstep
// times from (r0; w0, s0, c0). The fast lane stepper that the shooting uses
// is tested bit for bit against these.

// Returns the end slope; X and Y are left at the end point.
double edge_slope(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0);

// Same integration; returns the moment bracket at the end point (zero when
// the radial moment vanishes there).
double edge_moment(SolverState& s, int nstep, int neq, double r0, double w0, double s0, double c0);

// --- The shooting ---------------------------------------------------------

// One Newton correction with a central difference of width 2 delta.
inline double newton_update(double u, double delta, double f_minus, double f0, double f_plus) {
    // u - ((2 delta) F0) / (F+ - F-)
    return u - (mul(mul(2.0, delta), f0) / (f_plus - f_minus));
}

// Edge condition codes:
//   0  slope 0 at R1, curvature c0 sought, end slope must vanish;
//   1  moment 0 at R1 (curvature tied to slope), slope s0 sought, end slope must vanish;
//   2  slope 0 at R1, curvature c0 sought, end moment must vanish.
// Gives the result of the method's fixed number of Newton updates (no
// tolerance) and leaves X = R1 and Y at the solved starting point. Once an
// iterate repeats bit for bit the rest are known exactly and not computed.
// Returns the number of updates computed; an unknown code computes none and
// touches nothing.
int solve_edges(SolverState& s, int edge_kind, int nstep, double w0, double& s0, double& c0,
                const ProgressHook* progress);

// The converged solution: Newton's method with the exact derivative (for
// code 1 every trial's curvature follows its own slope), from the same
// start, until the outer-edge residual (the end slope, or the end moment,
// relative to its largest magnitude at the table's rows) is at most
// `tolerance`, or after max_iterations updates. Leaves X = R1 and Y at the
// start found.
struct ConvergeOutcome {
    int iterations;   // Newton updates made
    bool converged;   // the residual met the tolerance
    double residual;  // the residual of the start left in the record
    bool stalled;     // stopped because an update no longer reduced the residual
};

ConvergeOutcome converge_edges(SolverState& s, int edge_kind, int nstep, double tolerance,
                               int max_iterations, double w0, double& s0, double& c0);

}  // namespace platebend
