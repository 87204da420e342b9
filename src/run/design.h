// SPDX-License-Identifier: MIT
// Finding the design figures of a solved plate: by the exact laws where they
// hold, by solving the plate again (a bracketing root finder) where not.
#pragma once

#include "model/design.h"
#include "model/progress.h"
#include "solver/von_karman.h"
#include "platebend.h"

namespace platebend {

// The design figures of a solved plate (its summary). Re-solves where the
// laws are not exact: to 1e-9 relative (the root finder's bracket).
// PLATEBEND_CANCELLED when `cancel` stops a re-solve.
int evaluate_design(const PlateSpec& p, const DesignLimits& limits,
                    const platebend_case_summary& summary, const CancelCheck* cancel,
                    DesignResult& out);

// The design figures of a plate solved in large deflection (its summary),
// where nothing scales: the utilisation and safety factor from the solved
// plate, the load factor (on every load and edge action) and the thickness
// by solving it again with the same root finder. A figure whose re-solve the
// large-deflection solver refuses inside the bracket is NaN with a note
// saying so. PLATEBEND_OK unless `cancel` stops a re-solve (Cancelled).
int evaluate_large_design(const PlateSpec& p, const LargeDeflectionSpec& large,
                          const DesignLimits& limits, const platebend_case_summary& summary,
                          const CancelCheck* cancel, DesignResult& out);

}  // namespace platebend
