// SPDX-License-Identifier: MIT
// A general plate from values to rows and the summary an engineer acts on,
// the one sequence for every solver (closed form, numerical, large
// deflection): solve, lay the rows out, take the extremes from the
// solution, the reactions and their balance, the estimated error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/plate_spec.h"
#include "model/progress.h"
#include "platebend.h"
#include "solver/solve.h"

namespace platebend {

// Receives each row in order, as it is computed.
struct CaseRowObserver {
    void (*row)(void* context, std::int64_t index, const platebend_case_row& row);
    void* context;
    // Where given, rows [first, first + n) at once instead of `row` for each
    // (a call per row costs as much as computing it).
    void (*rows)(void* context, std::int64_t first, const platebend_case_row* rows,
                 std::size_t n) = nullptr;
    // Where given, every quantity of rows [first, first + n) instead of
    // either of the above.
    void (*points)(void* context, std::int64_t first, const PointValues* rows,
                   std::size_t n) = nullptr;
};

// What a solve reports besides platebend_case_summary.
struct PlateOutcome {
    SolverKind solver = SolverKind::closed_form;
    SolveOutcome solve;           // the solver's outcome
    bool numerical = false;       // solved by the numerical solver
    std::int64_t row_count = 0;   // the equally spaced rows and a second at each step
    double foundation_force = 0;  // 2 pi \int k w r dr
    platebend_extreme shear_stress{0, 0};  // the largest 1.5 |Q| / h over the rows (thick theory's peak)
    std::string refusal;          // the solver's sentence where it refused
    PrecisionLoss precision_loss{0, 0};  // where the closed form's rounding left no digits
    int stress_eq_face = 0;       // the face of the largest sigma_eq: 0 bottom, 1 top
    PointValues at_stress_eq{};   // every quantity where sigma_eq is largest (its side of a step)
    LargeCurve curve;             // large deflection's load-deflection curve
};

// Solves a plate that the checks found nothing in; with `large` set, in
// large deflection. Every row goes to the observer (if any); memory does not
// grow with the divisions. The extremes are the solution's: the rows',
// each local peak then followed between its neighbouring rows. Returns
// PLATEBEND_OK or the solver's refusal (outcome->solve says why):
// PLATEBEND_PRECISION_LOST, before any row, where the cancellation of the
// closed forms leaves no error estimate to vouch for; PLATEBEND_NOT_ACCURATE
// where the numerical solver cannot reach its accuracy;
// PLATEBEND_NOT_CONVERGED where the large deflection's Newton iteration does
// not converge; PLATEBEND_INTERNAL_ERROR if the edge conditions did not fix
// a solution.
int run_plate(const PlateSpec& p, const CaseRowObserver* observer,
              platebend_case_summary& summary, const CancelCheck* cancel = nullptr,
              PlateOutcome* outcome = nullptr, const LargeDeflectionSpec* large = nullptr);

// The rows a plate gives: divisions + 1, and at each thickness step its two
// sides (in place of a row that falls on it).
std::int64_t plate_row_count(const PlateSpec& p);

// Every load's total force: the bands' integrals and the rings, summed in
// the wider arithmetic.
double plate_total_load(const PlateSpec& p);

// A 1.1 case, the same way.
int run_case(const platebend_case& c, const CaseRowObserver* observer,
             platebend_case_summary& summary);

}  // namespace platebend
