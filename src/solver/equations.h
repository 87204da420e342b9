// SPDX-License-Identifier: MIT
// The thin-plate bending equation as a first-order system, and the
// quantities derived from its solution.
//
// Unknowns of the radius r: deflection w, slope phi = dw/dr, curvature
// phi' = dphi/dr. Equilibrium of an axisymmetric plate element gives
//     phi'' = Q/D - phi'/r + phi/r^2
// with Q the shear force per unit length at r: q r / 2 for a pressure q,
// P / (2 pi r) for a total load P carried across the circle of radius r.
//
// Every expression is written in the exact order and association of the
// model; the tables are compared digit for digit, so none may be rearranged.
#pragma once

#include <cmath>

#include "model/solver_state.h"
#include "solver/ordered_ops.h"

namespace platebend {

// Q / D at radius x. It depends on x only, so several integrations at the
// same radii may share it.
template <bool pinned = true>
inline double load_term(const SolverState& s, double x) {
    // q r / (2 D) for a pressure, P / (2 pi r D) for a total load.
    if (s.LOAD_KIND == 1) return mul_in_order<pinned>(s.LOAD, x) / mul_in_order<pinned>(2.0, s.D);
    return s.LOAD /
           mul_in_order<pinned>(mul_in_order<pinned>(mul_in_order<pinned>(2.0, s.PI), x), s.D);
}

// phi'' from the shear term and the trial state y.
inline double curvature_rate(double shear, double x, const double* y) {
    // (Q/D - phi'/r) + phi/r^2
    return add(shear - (y[2] / x), y[1] / mul(x, x));
}

// Right-hand side FY of component i (0, 1 or 2) at the trial state y.
inline double deriv(const SolverState& s, int i, double x, const double* y) {
    if (i == 0) return y[1];
    if (i == 1) return y[2];
    return curvature_rate(load_term(s, x), x, y);
}

// phi nu / r + phi': zero exactly where the radial moment vanishes.
inline double moment_bracket(double slope, double curv, double nu, double x) {
    return add(mul(slope, nu) / x, curv);
}

inline double moment_bracket(const SolverState& s) {
    return moment_bracket(s.Y[1], s.Y[2], s.NU, s.X);
}

// Surface bending stress of a moment per unit length: 6 M / h^2.
inline double surface_stress(double moment, double h) { return mul(moment, 6.0) / mul(h, h); }

// Radial moment, then the surface stress from it (6 M / h^2).
inline void compute_moment_and_stress(SolverState& s) {
    s.MR = mul(-s.D, moment_bracket(s));  // -D (phi nu / r + phi')
    s.SR = surface_stress(s.MR, s.H);
}

// Pitch error: slope times half the thickness.
inline double pitch_error(double slope, double h) { return mul(slope, h) / 2.0; }

inline void compute_pitch_error(SolverState& s) { s.PE = pitch_error(s.Y[1], s.H); }

// Tangential moment -D (phi / r + nu phi'). In the table's units, like MR.
inline double tangential_moment(const SolverState& s) {
    return mul(-s.D, add(s.Y[1] / s.X, mul(s.NU, s.Y[2])));
}

// Equivalent (von Mises) surface stress of the plane stress state (sr, st):
// sqrt(sr^2 - sr st + st^2).
inline double equivalent_stress(double sr, double st) {
    return std::sqrt(add(mul(sr, sr) - mul(sr, st), mul(st, st)));
}

}  // namespace platebend
