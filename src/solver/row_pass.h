// SPDX-License-Identifier: MIT
// The final integration across the plate, as rows: the seed method's last
// pass, which the table OUT_M.xls shows. The pass only computes; what is
// done with a row (formatted, watched, dropped) is the caller's.
#pragma once

#include "model/method.h"
#include "model/progress.h"
#include "model/solver_state.h"
#include "solver/equations.h"
#include "solver/lanes.h"

namespace platebend {

// Integrates nstep steps from the current X and Y. Before every tenth step
// the state of a sampled row (X, Y, MR, SR and PE computed) goes to
// rows.sampled(s); after every step rows.stepped() is called (a caller
// formatting a row's numbers one per step overlaps that integer work with
// the step's chain of divisions); after the last step the closing row's
// state (MR, SR; no PE) goes to rows.closing(s), whose answer is returned.
// A false answer from rows.sampled stops the pass: false.
template <class Rows>
bool integrate_rows(SolverState& s, int nstep, Rows& rows) {
    // The state at a sampled row, for the output formulas.
    auto publish = [&s](const RadiusCursor& r, const PlateLanes<double>& y) {
        s.X = r.x;
        s.Y[0] = y.w;
        s.Y[1] = y.slope;
        s.Y[2] = y.curv;
    };
    // A sampled row shows the state before the step of its counter is taken.
    RadiusCursor r = radius_cursor<double>(s, s.X);
    PlateLanes<double> y{s.Y[0], s.Y[1], s.Y[2]};
    for (int e = 0; e < nstep; ++e) {
        if (e % kStepsPerRow == 0) {
            publish(r, y);
            compute_moment_and_stress(s);
            compute_pitch_error(s);
            if (!rows.sampled(s)) return false;
        }
        step_lanes(s, r, y);
        rows.stepped();
        if (e % kStepsBetweenChecks == kStepsBetweenChecks - 1) check_cancel(s.cancel);
    }
    publish(r, y);

    // The closing row at the outer edge has no pitch error.
    compute_moment_and_stress(s);
    return rows.closing(s);
}

}  // namespace platebend
