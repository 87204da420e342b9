// SPDX-License-Identifier: MIT
// Placeholder until the numerical modes solver lands: it refuses every plate.
#include "solver/modes.h"

namespace platebend {

ModesSolved solve_modes_numerical(const PlateSpec&, const ModeAnalysis&, const PlateSolution*) {
    ModesSolved s;
    s.outcome.status = PLATEBEND_NOT_ACCURATE;
    s.outcome.code = "not_accurate";
    s.outcome.message = "modes are not solved yet";
    return s;
}

}  // namespace platebend
