// SPDX-License-Identifier: MIT
// Any annular or solid plate with the four supports and the two loads, in
// closed form (linear Kirchhoff theory, axisymmetric).
//
// Every solution of D lap(lap(w)) = q is a sum of four homogeneous parts and
// the particular parts of the loads. The homogeneous parts are written about
// the inner edge r = a, each with one unit initial value there: w, a w',
// a^2 lap(w), a^3 lap(w)'. A solid plate keeps only the two regular ones,
// 1 and r^2. A load's particular part starts at its radius with w, w',
// lap(w) zero; a pressure's also with lap(w)' zero, a ring load's with the
// jump of the shear that the ring carries. The edge conditions give the four
// (or two) amounts of the homogeneous parts, from a small linear system.
//
// Everything is a template of the arithmetic type: the rows are computed in
// the widest type available, and a second evaluation in double estimates the
// rounding error.
#pragma once

#include <cstdint>
#include <vector>

#include "model/plate_spec.h"
#include "platebend.h"

namespace platebend {

// pi in the arithmetic of the solution (the load terms and the reactions).
template <typename T>
constexpr T kPi = static_cast<T>(3.141592653589793238462643383279502884L);

// What every quantity of the plate needs at one radius: w, w', lap(w),
// lap(w)' and w' / r (its limit at the centre of a solid plate).
template <typename T>
struct Jet {
    T w, slope, lap, dlap, slope_over_r;
};

// A band's particular part, over D: q0 = q/D at `from`, `slope` its rise
// per unit radius; where the band stops short of the rim, the same with q1
// at `to` is taken off again.
template <typename T>
struct BandPart {
    T from, to, q0, slope, q1;
    bool stops;
};

// A ring inside the plate: P / (2 pi D) on the circle rp.
template <typename T>
struct RingPart {
    T rp, p;
};

template <typename T>
struct CaseSolution {
    T a, b;            // inner (0 for a solid plate) and outer radius
    T D, nu, h;
    T thermal;         // (1 + nu) alpha dT / h: the curvature a free plate takes
    bool solid;
    T amount[4];       // of the homogeneous parts (solid: [0] for 1, [1] for r^2)
    std::vector<BandPart<T>> bands;
    std::vector<RingPart<T>> rings;  // rings on an edge enter its conditions
    T edge_ring[2];    // P / (2 pi D) of the rings on the inner and outer edge
};

// The values at one radius, in the plate's sign convention.
template <typename T>
struct CaseValues {
    T w, slope, moment_r, moment_t, shear, stress_r, stress_t, stress_eq;
};

// Solves a checked, held plate. False only if the edge conditions do not
// fix the solution, which no checked plate reaches.
template <typename T>
bool solve_plate(const PlateSpec& p, CaseSolution<T>& solution);

// A 1.1 case, the same way.
template <typename T>
bool solve_case(const platebend_case& c, CaseSolution<T>& solution);

template <typename T>
Jet<T> jet_at(const CaseSolution<T>& s, T r);

template <typename T>
CaseValues<T> values_at(const CaseSolution<T>& s, T r);

// The radius of row k of n: a + k (b - a) / n, and b itself for the last.
double case_radius(const platebend_case& c, std::int64_t k);
double plate_radius(const PlateSpec& p, std::int64_t k);

}  // namespace platebend
