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

#include <algorithm>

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

// The steps of the plates `live` (indices into s, r, y, rows) between two
// of their rows, in one loop: independent chains of divisions the core
// overlaps. Each plate's steps are those integrate_rows takes.
template <int N, class Rows>
inline void step_rows_together(SolverState* const* s, RadiusCursor* r, PlateLanes<double>* y,
                               Rows* const* rows, const int* live, int m) {
    for (int e = 0; e < m; ++e) {
        for (int j = 0; j < N; ++j) {
            const int k = live[j];
            step_lanes(*s[k], r[k], y[k]);
            rows[k]->stepped();
        }
    }
}

// integrate_rows for n plates (at most 3) at once: each plate's rows,
// steps, questions whether to stop and closing row are those integrate_rows
// gives it, in its order; only different plates' work is interleaved. A
// plate whose rows.sampled answers false drops out. ok[j] is what
// integrate_rows would return for plate j.
template <class Rows>
void integrate_rows_together(SolverState* const* s, const int* nstep, Rows* const* rows, bool* ok,
                             int n) {
    RadiusCursor r[3];
    PlateLanes<double> y[3];
    bool live[3] = {};
    for (int j = 0; j < n; ++j) {
        r[j] = radius_cursor<double>(*s[j], s[j]->X);
        y[j] = PlateLanes<double>{s[j]->Y[0], s[j]->Y[1], s[j]->Y[2]};
        live[j] = true;
    }
    auto publish = [&](int j) {
        s[j]->X = r[j].x;
        s[j]->Y[0] = y[j].w;
        s[j]->Y[1] = y[j].slope;
        s[j]->Y[2] = y[j].curv;
    };
    for (int e = 0;;) {
        int idx[3];
        int count = 0;
        int m = kStepsBetweenChecks - e % kStepsBetweenChecks;
        for (int j = 0; j < n; ++j) {
            if (!live[j]) continue;
            if (e >= nstep[j]) {
                // The closing row at the outer edge has no pitch error.
                publish(j);
                compute_moment_and_stress(*s[j]);
                ok[j] = rows[j]->closing(*s[j]);
                live[j] = false;
                continue;
            }
            if (e % kStepsPerRow == 0) {
                publish(j);
                compute_moment_and_stress(*s[j]);
                compute_pitch_error(*s[j]);
                if (!rows[j]->sampled(*s[j])) {
                    ok[j] = false;
                    live[j] = false;
                    continue;
                }
            }
            idx[count++] = j;
            m = std::min(m, std::min(nstep[j] - e, kStepsPerRow - e % kStepsPerRow));
        }
        if (count == 0) return;
        if (count == 1) step_rows_together<1>(s, r, y, rows, idx, m);
        if (count == 2) step_rows_together<2>(s, r, y, rows, idx, m);
        if (count == 3) step_rows_together<3>(s, r, y, rows, idx, m);
        e += m;
        if (e % kStepsBetweenChecks == 0) {
            for (int j = 0; j < count; ++j) check_cancel(s[idx[j]]->cancel);
        }
    }
}

}  // namespace platebend
