// SPDX-License-Identifier: MIT
// Test and benchmark seam of the shooting: the iteration count and the way
// the three trials of an iteration are run, which production fixes.
#pragma once

#include "model/progress.h"
#include "model/solver_state.h"

namespace platebend {

// How the three trial integrations of an iteration are run. All give the
// same bits; they differ only in speed.
enum class TrialSchedule {
    together,          // three lanes advanced in one loop, widest vectors the CPU has
    together_narrow,   // the same, with the baseline instruction set only
    one_lane_in_turn,  // the same lane stepper, one trial after another
    reference,         // edge_slope / edge_moment over rk4_step
};

// Whether the iteration stops exactly once an iterate repeats (production),
// or runs every update literally (the definition it is tested against).
enum class EarlyStop { exact, literal };

// solve_edges with a chosen iteration count, trial schedule and stop.
int solve_edges_scheduled(SolverState& s, int edge_kind, int nstep, int iterations, double w0,
                          double& s0, double& c0, TrialSchedule schedule, EarlyStop stop,
                          const ProgressHook* progress);

}  // namespace platebend
