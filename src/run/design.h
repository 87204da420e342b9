// SPDX-License-Identifier: MIT
// Finding the design figures of a solved plate: by the exact laws where they
// hold, by solving the plate again (a bracketing root finder) where not.
#pragma once

#include "model/design.h"
#include "model/progress.h"
#include "platebend.h"

namespace platebend {

// The design figures of a solved plate (its summary). Re-solves where the
// laws are not exact: to 1e-9 relative (the root finder's bracket).
// PLATEBEND_CANCELLED when `cancel` stops a re-solve.
int evaluate_design(const PlateSpec& p, const DesignLimits& limits,
                    const platebend_case_summary& summary, const CancelCheck* cancel,
                    DesignResult& out);

}  // namespace platebend
