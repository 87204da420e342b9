// SPDX-License-Identifier: MIT
// Classical fourth-order Runge-Kutta step over the plate system: the
// reference definition of one step. The shooting and the table use the lane
// stepper of lanes.h, which is tested bit for bit against this.
#pragma once

#include "model/solver_state.h"

namespace platebend {

// Advances X by DX and Y[0..n-1] by one RK4 step. The plate system has
// three equations, so n is clamped to 0..3 (the model only ever passes 3).
void rk4_step(SolverState& s, int n);

}  // namespace platebend
