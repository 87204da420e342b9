// SPDX-License-Identifier: MIT
// Shooting from the inner edge: Newton's method on the one starting value
// that the inner edge leaves open, so that the outer-edge condition holds.
#pragma once

#include "model/method.h"
#include "model/progress.h"
#include "model/solver_state.h"
#include "solver/lanes.h"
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

// --- Several plates at once ------------------------------------------------
// One plate's shooting is a chain of dependent divisions: the core waits on
// each. The shootings of two or three plates advanced in one loop fill those
// waits with each other's work. Each plate keeps its own record and its own
// operations in their own order, so its start is the bits solve_edges gives;
// only independent plates' operations are interleaved. Plates of different
// step counts or Newton update counts share the loop while both run: a
// plate that is done leaves its slot, and the caller may start another in it.

constexpr int kPlatesTogether = 3;

// One plate in flight: its Newton iteration and its current trial
// integration (the three trials of an iteration in three lanes).
struct ShootingSlot {
    SolverState* s = nullptr;  // nullptr: the slot is free
    int nstep = 0;
    int edge_kind = 0;
    double w0 = 0.0, s0 = 0.0, c0 = 0.0;
    double u = 0.0;                           // the iterate: c0, or s0 for edge code 1
    double seen[kNewtonIterations + 1] = {};  // the iterates so far (the exact early stop)
    int updates = 0;                          // Newton updates computed
    double trial_slope[kTrialsPerIteration] = {};
    double trial_curv[kTrialsPerIteration] = {};
    PlateLanes<Lanes4> y{};
    RadiusCursor r{};
    int done = 0;  // steps of the current trial integration
};

struct ShootingLanes {
    ShootingSlot slot[kPlatesTogether];
};

// A plate's result, once its slot has reported it done: the solved start
// is in its record (X = R1, Y), as solve_edges leaves it.
struct ShotPlate {
    SolverState* s;
    int iterations;  // Newton updates computed (solve_edges' return)
    double s0, c0;
};

// Starts a prepared plate's shooting in a free slot: main1's Newton updates
// on edge code s.EDGE_KIND from (w0, s0, c0), with the exact early stop and
// no progress reports: solve_edges(s, s.EDGE_KIND, nstep, w0, s0, c0, nullptr).
// A plate whose shooting takes no integration (an unknown edge code) is done
// at once: the result is given here (true) and the slot stays free.
bool start_shooting(ShootingLanes& lanes, int slot, SolverState& s, int nstep, double w0,
                    double s0, double c0, ShotPlate& at_once);

// Advances the plates in the slots together until at least one is done;
// gives those in `finished` (at most kPlatesTogether) and frees their
// slots. Returns how many finished; 0 only when every slot was free. A
// cancellation (the record's cancel check) throws Cancelled out of here:
// the plates in flight are then lost, and `lanes` must be reset.
int advance_shooting(ShootingLanes& lanes, ShotPlate* finished);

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
