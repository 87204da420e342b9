// SPDX-License-Identifier: MIT
// Large deflection of a circular or annular plate of constant thickness or
// a thickness profile (linear pieces and steps): the axisymmetric von Karman
// equations, pressures normal to the undeformed plate.
//
// Method. The equations are written as a first-order system in the scaled
// quantities (x = r/b, W = w/h, Phi = w' b/h, M = Mr b^2/(D h),
// U = u b/h^2, N = Nr b^2/D, h and D those of the reference thickness: the
// plate's, or a profile's largest); the vertical force inside a circle,
// V = r (Qr + Nr w'), is known from the loads up to its value at the inner
// edge, so it is a parameter, not a state. A profile's thickness h(x) enters
// as the bending stiffness d = (h(x)/h)^3 and the membrane stiffness
// a = h(x)/h; W, Phi, M, U, N and V are continuous across a step of the
// thickness (Mt, Nt and the stresses jump), so segments split at every
// profile point match as they do anywhere else. The system is solved by
// multiple shooting: the radial span is cut into segments short enough that
// no solution grows by more than about e^3 across one (the bending boundary
// layer of a stretched plate has the width sqrt(D/N), so single shooting
// loses every digit once w reaches a few thicknesses; the thinnest part of a
// profile sets it); each segment is
// integrated with Boost.Odeint's controlled Dormand-Prince stepper (the
// steps controlled by the states; for a Jacobian the sensitivities ride
// along), and Newton's method matches the segments and meets the edge
// conditions, keeping a Jacobian's factors while their steps cut the
// mismatch tenfold. A solid plate starts from the regular power series at
// the centre (through x^12, a tapered centre's stiffnesses included). The
// load is raised along the load factors, each step from a
// prediction by the last two, with a step halved where Newton fails; steps
// on the way to a load factor are solved to 1e-5, each load factor at a
// tolerance 100 times looser than the answer's, then refined to it.
//
// Error estimate: the largest difference of w, the slope, the moments and
// the forces between the answer and the solution at the tolerance 100 times
// looser it was refined from, over each quantity's largest size (the answer
// is the tighter one), plus the truncation of the centre's series.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/plate_spec.h"
#include "model/progress.h"
#include "solver/outcome.h"

namespace platebend {

// An edge's in-plane condition: held (u = 0) or free (Nr = 0).
enum class InPlane { held, free };

struct LargeDeflectionSpec {
    InPlane inner = InPlane::free;  // ignored for a solid plate
    InPlane outer = InPlane::held;
    // Load factors at which the curve is reported, rising; the last is the
    // answer's (1 for the loads as given). Empty: only 1.
    std::vector<double> load_factors;
    // The integrator's relative and absolute tolerance (the absolute one on
    // states scaled by the thickness, times the linear w/h when below 1).
    double tolerance = 1e-10;
};


// The values at one radius, the library's signs (w along the load, a
// positive moment stretches the bottom face).
struct LargeRow {
    double r, w, slope, moment_r, moment_t, shear, u, force_r, force_t;
    double thickness;  // on the row's side of a step
};

// The segment loads, scaled: the pressure q + dq (x - x0) and the vertical
// force of the loads inside x0.
struct SegmentLoad {
    double x0, q, dq, vload;
};

// A segment's thickness over the reference one: t0 + dt (x - x0).
struct SegmentThickness {
    double t0, dt;
};

// The plate as the shooting sees it, scaled (x = r / b), at one load factor.
struct LargeProblem {
    double nu;
    bool solid;
    double x_in;                  // the inner edge (0 for a solid plate)
    double x_start;               // where the centre's series hands over
    std::vector<double> nodes;    // segment starts, then 1
    std::vector<SegmentLoad> loads;  // per segment, at factor 1
    std::vector<SegmentThickness> thick;  // per segment
    double d_min;                 // the smallest (h(x)/h)^3: the stiffness the mesh resolves
    double vload_outer;           // every load's vertical force, the rim's rings too
    double factor;
    EdgeSpec edge[2];             // [0] inner, [1] outer, unscaled
    InPlane in_plane[2];
    double h, b, D;               // the reference thickness and its stiffness
    double tolerance;
    double w_linear;              // the linear largest |w| / h (reference h) at factor 1
    const CancelCheck* cancel = nullptr;  // asked by each segment's integration while solving
};

// A solved plate: the problem at the last factor and its unknowns (the
// vertical force at the inner edge, the segments' start states; a solid
// plate's first segment by the centre's w0, curvature and strain).
struct LargeSolution {
    LargeProblem problem;
    std::vector<double> unknowns;
};

// The solver contract's outcome (residual: the largest scaled mismatch of
// segments and edge conditions; error estimate relative, see above): refused
// with PLATEBEND_NOT_CONVERGED, code "not_converged" where Newton's method
// does not converge, "too_stretched" where the plate acts as a membrane
// beyond what the segments resolve.
struct LargeOutcome : SolveOutcome {
    int newton_iterations = 0;    // over all steps
    std::vector<double> curve_factor, curve_w_max;  // largest |w| over the rows at each factor
};

// Solves a checked plate through the load factors. The rows' radii are the
// plate's output radii (divisions + 1); curve values are taken over them.
// The linear solution's largest |w| over the rows (the closed form's, or
// the numerical solver's for a thickness profile); NaN when there is none.
double linear_w_max(const PlateSpec& p, const CancelCheck* cancel = nullptr);

// `cancel`, where given, is asked at each load step, Newton iteration and
// segment integration (a nonzero answer throws Cancelled).
LargeOutcome solve_large(const PlateSpec& p, const LargeDeflectionSpec& large,
                         LargeSolution& solution, const CancelCheck* cancel = nullptr);

// The values at radius r (inner radius <= r <= outer radius); at a step of
// the thickness, its outer side unless inner_side.
LargeRow large_row_at(const LargeSolution& s, double r, bool inner_side = false);

// Where a sweep of rows at rising radii has got to: each row goes on with
// the integration from the last one in the same segment. A row below the
// last starts its segment again.
struct LargeSweep {
    std::size_t segment = static_cast<std::size_t>(-1);
    double x = 0, dx = 0;
    std::array<double, 5> y{};  // the scaled states at x
};

LargeRow large_row_at(const LargeSolution& s, double r, LargeSweep& sweep,
                      bool inner_side = false);

}  // namespace platebend
