// SPDX-License-Identifier: MIT
// The closed form (solver/general.h) behind the solver contract: the plate
// solved in the widest arithmetic there is, its rounding error estimated by
// repeating it in double, and the rows in double where that keeps every
// digit the estimate claims.
#pragma once

#include "model/progress.h"
#include "solver/outcome.h"

namespace platebend {

// Which quantity rounding left without digits (0 w, 1 slope, 2 Mr, 3 Mt,
// 4 Q, 5 sigma_r, 6 sigma_t, 7 sigma_eq), and double's error in it against
// its largest size.
struct PrecisionLoss {
    int quantity;
    double share;
};

// Solves a checked, held plate of constant thickness (needs_numerical
// false). Refuses with PLATEBEND_PRECISION_LOST ("precision_lost") where the
// cancellation of the closed forms leaves no error estimate to vouch for
// (`loss`, if given, then says where), with PLATEBEND_INTERNAL_ERROR
// ("no_solution") where the edge conditions do not fix a solution. The
// caller holds the extended precision (run/float_environment.h) over the
// solve and every use of the solution.
// `cancel`, where given, is asked as the work over the loads goes (a
// nonzero answer throws Cancelled), by the solve and by its solution's rows;
// it must outlive the solution.
Solved solve_closed_form(const PlateSpec& p, PrecisionLoss* loss = nullptr,
                         const CancelCheck* cancel = nullptr);

}  // namespace platebend
