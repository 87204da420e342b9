// SPDX-License-Identifier: MIT
// The one entry to the general-plate solvers: the model's plate goes to
// the closed form (constant thickness, thin, no foundation), the numerical
// solver (a profile, a foundation, thick theory) or, in large deflection,
// the von Karman solver; each answers with the solver contract
// (solver/outcome.h).
#pragma once

#include <vector>

#include "solver/closed_form.h"
#include "solver/outcome.h"
#include "solver/von_karman.h"

namespace platebend {

enum class SolverKind { closed_form, numerical, large };

// What a large-deflection solve adds to the contract: the load-deflection
// curve (the largest |w| over the rows at each load factor) and the linear
// solution's largest |w| (NaN where there is none).
struct LargeCurve {
    std::vector<double> factor, w_max;
    double w_linear = 0;
};

// The solver a plate goes to; `large` set for large deflection.
SolverKind solver_for(const PlateSpec& p, const LargeDeflectionSpec* large);

// The ring loads standing on the circle of that radius (an edge's), summed
// in the wider arithmetic.
long double edge_ring_load(const PlateSpec& p, double radius);

// Solves a checked, held plate. `loss` (closed form) and `curve` (large
// deflection), where given, receive what those solvers add. `cancel`, where
// given, is asked by every solver and by the solution's evaluations (it must
// outlive the solution) well within 100 ms apart, whatever the loads; a
// nonzero answer throws Cancelled.
Solved solve_general(const PlateSpec& p, const LargeDeflectionSpec* large,
                     PrecisionLoss* loss = nullptr, LargeCurve* curve = nullptr,
                     const CancelCheck* cancel = nullptr);

}  // namespace platebend
