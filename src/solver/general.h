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
#include "model/progress.h"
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

// The rows' form: on each stretch between the radii where the load changes
// the solution is one sum
//   w = c0 + c1 L + c2 x^2 + c3 x^2 L + c4 x^4 + c5 x^5,   x = r / s, L = ln x,
// s the inner radius (the outer one for a solid plate), and every other
// quantity follows from the same six numbers. A row costs one logarithm and
// a few multiplications; near a load's start the sum cancels as the closed
// forms do, which the caller measures against the wide solution.
struct Stretch {
    double from;  // the stretch holds from <= r < the next one's from
    double c[6];
    bool has_log;  // false where c1 = c3 = 0 (a solid plate's centre)
};

struct RowForm {
    double s, D, nu, h, thermal;
    double per_s, per_s2, per_s3, stress_per_moment;  // 1/s, 1/s^2, 1/s^3, 6/h^2
    std::vector<Stretch> stretches;  // by from, the first at the inner radius
};

// The row form of a solution, its coefficients found in T.
template <typename T>
void row_form_of(const CaseSolution<T>& solution, RowForm& form,
                 const CancelCheck* cancel = nullptr);

// Up to kSize rows at once, column by column: the logarithms first, then
// the arithmetic of every row in one loop the compiler can vectorise (a
// row at a time is a chain of dependent operations ending in a square
// root, and waits on each).
struct RowBlock {
    static constexpr int kSize = 256;
    double r[kSize];  // given, ascending
    double w[kSize], slope[kSize], moment_r[kSize], moment_t[kSize], shear[kSize],
        stress_r[kSize], stress_t[kSize], stress_eq[kSize];
};

// Fills the first n rows of `block` from its radii; `stretch` is where to
// look first and is left at the last row's stretch.
void row_block(const RowForm& form, RowBlock& block, int n, std::size_t& stretch);

// The values at r, by the same arithmetic as row_block's.
CaseValues<double> row_values(const RowForm& form, double r, std::size_t& stretch);

// The radius of row k of n: a + k (b - a) / n, and b itself for the last.
double case_radius(const platebend_case& c, std::int64_t k);
double plate_radius(const PlateSpec& p, std::int64_t k);

}  // namespace platebend
