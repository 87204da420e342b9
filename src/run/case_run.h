// SPDX-License-Identifier: MIT
// A general plate case from values to rows and the summary an engineer acts
// on: extremes, the governing stress, the reactions and their balance, and
// the estimated error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/plate_spec.h"
#include "model/progress.h"
#include "platebend.h"

namespace platebend {

// What a row of the numerical solver adds: the local thickness, the
// cross-section's rotation psi (= slope in thin theory) and the average
// shear stress Q / h.
struct RowExtras {
    double thickness, rotation, stress_shear;
};

// Receives each row in order, as it is computed; `extras` (if set) the
// numerical solver's additions to the same row, right after it.
struct CaseRowObserver {
    void (*row)(void* context, std::int64_t index, const platebend_case_row& row);
    void* context;
    // Where given, rows [first, first + n) at once instead of `row` for each
    // (a call per row costs as much as computing it).
    void (*rows)(void* context, std::int64_t first, const platebend_case_row* rows,
                 std::size_t n) = nullptr;
    void (*extras)(void* context, std::int64_t index, const RowExtras& extras) = nullptr;
};

// Which quantity rounding left without digits (0 w, 1 slope, 2 Mr, 3 Mt,
// 4 Q, 5 sigma_r, 6 sigma_t, 7 sigma_eq), and double's error in it against
// its largest size.
struct PrecisionLoss {
    int quantity;
    double share;
};

// What a solve reports besides platebend_case_summary.
struct PlateOutcome {
    bool numerical = false;       // solved by the numerical solver
    std::int64_t row_count = 0;   // the equally spaced rows and a second at each step
    double foundation_force = 0;  // 2 pi \int k w r dr
    platebend_extreme shear_stress{0, 0};  // the largest 1.5 |Q| / h (thick theory's peak)
    std::string refusal;          // why the numerical solver refused
    PrecisionLoss precision_loss{0, 0};  // where the closed form's rounding left no digits
};

// Solves a case that check_case found nothing in. Every row goes to the
// observer (if any); memory does not grow with the divisions. Returns
// PLATEBEND_OK; PLATEBEND_PRECISION_LOST, before any row, where the
// cancellation of the closed forms leaves no error estimate to vouch for
// (outcome->precision_loss then says where); or PLATEBEND_INTERNAL_ERROR if
// the edge conditions did not fix a solution. A plate that needs_numerical
// goes to the numerical solver, which refuses with PLATEBEND_NOT_ACCURATE
// (and outcome->refusal) rather than give a result beyond its stated
// accuracy.
int run_plate(const PlateSpec& p, const CaseRowObserver* observer,
              platebend_case_summary& summary, const CancelCheck* cancel = nullptr,
              PlateOutcome* outcome = nullptr);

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
