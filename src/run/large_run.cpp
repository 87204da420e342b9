// SPDX-License-Identifier: MIT
#include "run/large_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "run/case_run.h"

namespace platebend {

LargeDeflectionSpec large_spec_of(const Model& m) {
    LargeDeflectionSpec l;
    l.inner = m.in_plane_free[0] ? InPlane::free : InPlane::held;
    l.outer = m.in_plane_free[1] ? InPlane::free : InPlane::held;
    for (int k = 1; k <= m.steps; ++k) l.load_factors.push_back(static_cast<double>(k) / m.steps);
    return l;
}

double large_w_max(const PlateSpec& p, bool held) {
    // A figure said to three digits: the largest |w| over a fixed set of
    // radii (the rows' own where they are fewer), at a tolerance that keeps
    // five, whatever rows the plate asks for.
    constexpr std::int32_t kFigureDivisions = 100;
    constexpr double kFigureTolerance = 1e-7;
    PlateSpec sampled = p;
    sampled.divisions = std::min(p.divisions, kFigureDivisions);
    LargeDeflectionSpec l;
    l.inner = l.outer = held ? InPlane::held : InPlane::free;
    l.tolerance = kFigureTolerance;
    LargeSolution s;
    const LargeOutcome o = solve_large(sampled, l, s);
    return o.status == PLATEBEND_OK ? o.curve_w_max.back() : std::nan("");
}

bool large_extremes(const PlateSpec& p, const LargeDeflectionSpec& large, double factor,
                    double& stress_eq_max, double& w_max, std::string& why) {
    LargeDeflectionSpec at = large;
    at.load_factors = {factor};
    platebend_case_summary s{};
    PlateOutcome outcome;
    stress_eq_max = w_max = 0;
    if (run_plate(p, nullptr, s, nullptr, &outcome, &at) != PLATEBEND_OK) {
        why = outcome.solve.message;
        return false;
    }
    stress_eq_max = s.stress_eq.value;
    w_max = s.w.value;
    return true;
}

}  // namespace platebend
