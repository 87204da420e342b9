// SPDX-License-Identifier: MIT
// The fixed numbers of the calculation method, in one place.
#pragma once

#include <cstdint>
#include <limits>

namespace platebend {

// The plate system has three unknowns: deflection, slope, curvature.
constexpr int kEquationCount = 3;

// Newton shooting: a fixed number of updates, each from a central difference
// of half-width kPerturbation, i.e. three trial integrations across the plate.
constexpr int kNewtonIterations = 10;
constexpr double kPerturbation = 0.001;
constexpr int kTrialsPerIteration = 3;

// The converged solution (an option): Newton with the exact derivative until
// the outer-edge residual is at most the tolerance, within an iteration cap.
constexpr double kConvergeTolerance = 1e-12;
constexpr int kConvergeMaxIterations = 50;

// An outer-edge residual above this (main1's method not converging, as for
// edge code 1, whose derivative holds the curvature fixed) is warned about.
constexpr double kResidualWarning = 1e-6;

// The table shows one row every kStepsPerRow integration steps, so a
// division count NDIV means kStepsPerRow x NDIV steps.
constexpr int kStepsPerRow = 10;

// NSTEP = kStepsPerRow x NDIV, or false when that does not fit a 32-bit
// integer (a negative NSTEP is allowed: it takes no step, like 0).
inline bool step_count_for(std::int32_t ndiv, std::int32_t& nstep) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max() / kStepsPerRow;
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min() / kStepsPerRow;
    if (ndiv > kMax || ndiv < kMin) return false;
    nstep = ndiv * kStepsPerRow;
    return true;
}

// The edge condition codes the shooting knows (see solver/shooting.h).
inline bool is_known_edge_kind(std::int32_t edge_kind) { return edge_kind >= 0 && edge_kind <= 2; }

// Integrations across the plate in one call: the trials, then the table.
constexpr int kIntegrationsPerCall = kTrialsPerIteration * kNewtonIterations + 1;

}  // namespace platebend
