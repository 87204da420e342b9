// SPDX-License-Identifier: MIT
// Facts of a general plate case that the checks and the solver share.
#pragma once

#include <cmath>

#include "platebend.h"

namespace platebend {

// No load, both edges free, 100 divisions; geometry and material 0.
inline platebend_case default_case() {
    platebend_case c{};
    c.inner_support = PLATEBEND_FREE;
    c.outer_support = PLATEBEND_FREE;
    c.divisions = 100;
    return c;
}

// A support that holds the edge's deflection.
inline bool holds_deflection(int support) {
    return support == PLATEBEND_SIMPLY_SUPPORTED || support == PLATEBEND_CLAMPED ||
           support == PLATEBEND_ELASTIC;
}

// A support whose edge moment is a reaction: it holds the slope, or resists
// it with a spring.
inline bool holds_slope(int support) {
    return support == PLATEBEND_CLAMPED || support == PLATEBEND_GUIDED ||
           support == PLATEBEND_ELASTIC;
}

// Which stress governs at a point: the tangential where it is the larger in
// size, else the radial.
inline bool tangential_governs(double stress_r, double stress_t) {
    return std::fabs(stress_t) > std::fabs(stress_r);
}

// A plate is held when an edge holds w = 0; a solid plate has only its
// outer edge. Otherwise the plate may move as a whole: no solution.
inline bool is_held(const platebend_case& c) {
    if (holds_deflection(c.outer_support)) return true;
    return c.inner_radius > 0 && holds_deflection(c.inner_support);
}

// A solid plate: no hole (its inner support is ignored).
inline bool is_solid(const platebend_case& c) { return !(c.inner_radius > 0); }

}  // namespace platebend
