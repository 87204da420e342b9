// SPDX-License-Identifier: MIT
// Placeholder until the exact determinant solver lands: it claims no plate.
#include "solver/modes.h"

namespace platebend {

bool has_exact_modes(const PlateSpec&, const ModeAnalysis&) { return false; }

ModesSolved solve_modes_exact(const PlateSpec& p, const ModeAnalysis& a) {
    return solve_modes_numerical(p, a, nullptr);
}

}  // namespace platebend
