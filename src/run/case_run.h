// SPDX-License-Identifier: MIT
// A general plate case from values to rows and the summary an engineer acts
// on: extremes, the governing stress, the reactions and their balance, and
// the estimated error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/plate_spec.h"
#include "model/progress.h"
#include "platebend.h"

namespace platebend {

// Receives each row in order, as it is computed.
struct CaseRowObserver {
    void (*row)(void* context, std::int64_t index, const platebend_case_row& row);
    void* context;
    // Where given, rows [first, first + n) at once instead of `row` for each
    // (a call per row costs as much as computing it).
    void (*rows)(void* context, std::int64_t first, const platebend_case_row* rows,
                 std::size_t n) = nullptr;
};

// Which quantity rounding left without digits (0 w, 1 slope, 2 Mr, 3 Mt,
// 4 Q, 5 sigma_r, 6 sigma_t, 7 sigma_eq), and double's error in it against
// its largest size.
struct PrecisionLoss {
    int quantity;
    double share;
};

// Solves a case that check_case found nothing in. Every row goes to the
// observer (if any); memory does not grow with the divisions. Returns
// PLATEBEND_OK; PLATEBEND_PRECISION_LOST, before any row, where the
// cancellation of the closed forms leaves no error estimate to vouch for
// (`loss` then says where); or PLATEBEND_INTERNAL_ERROR if the edge
// conditions did not fix a solution.
int run_plate(const PlateSpec& p, const CaseRowObserver* observer,
              platebend_case_summary& summary, const CancelCheck* cancel = nullptr,
              PrecisionLoss* loss = nullptr);

// A 1.1 case, the same way.
int run_case(const platebend_case& c, const CaseRowObserver* observer,
             platebend_case_summary& summary);

}  // namespace platebend
