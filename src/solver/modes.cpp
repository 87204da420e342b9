// SPDX-License-Identifier: MIT
#include "solver/modes.h"

namespace platebend {

ModesSolved solve_modes(const PlateSpec& p, const ModeAnalysis& a, const PlateSolution* state) {
    // A supplied state, or a model that asks for the numerical method, skips the exact solver,
    // which takes no state.
    if (state == nullptr && !p.numerical && has_exact_modes(p, a)) return solve_modes_exact(p, a);
    return solve_modes_numerical(p, a, state);
}

}  // namespace platebend
