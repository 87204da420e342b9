// SPDX-License-Identifier: MIT
// RK4 integration of several independent trial plates in lock-step.
//
// The three trial integrations of one Newton iteration start at the same
// radius and step by the same DX, so they share every radius, x*x and load
// term; only their states differ. Advancing them together lets their
// dependency chains (each a sequence of divisions) overlap in the core,
// while each lane performs exactly the operations of rk4_step, in the same
// order, and so yields the same bits as an integration on its own.
//
// `V` is the lane type: double for one lane, or a GCC/Clang vector of
// doubles (element-wise IEEE arithmetic, scalars broadcast).
#pragma once

// The stepper must inline into each instruction-set variant of its callers.
#if defined(__GNUC__) || defined(__clang__)
#  define PLATEBEND_HOT inline __attribute__((always_inline))
#else
#  define PLATEBEND_HOT inline
#endif

#include <type_traits>

#include "model/solver_state.h"
#include "solver/equations.h"
#include "solver/ordered_ops.h"

namespace platebend {

typedef double Lanes4 __attribute__((vector_size(32)));

// Element k of a lane value.
inline double lane(double v, int) { return v; }
inline double lane(const Lanes4& v, int k) { return v[k]; }
inline void set_lane(double& v, int, double value) { v = value; }
inline void set_lane(Lanes4& v, int k, double value) { v[k] = value; }
constexpr int lane_count(double) { return 1; }
constexpr int lane_count(Lanes4) { return 4; }

// Vector lanes use the plain operators: the compiler may order their
// operands freely, which changes nothing but the sign of a NaN made from
// two NaNs. The shooting repeats any trial that ends in a NaN with the
// order-pinned scalar lane (see ordered_ops.h).
PLATEBEND_HOT Lanes4 add(Lanes4 a, Lanes4 b) { return a + b; }
PLATEBEND_HOT Lanes4 mul(Lanes4 a, double b) { return a * b; }
PLATEBEND_HOT Lanes4 mul(double a, Lanes4 b) { return a * b; }

template <class V>
struct PlateLanes {
    V w;      // deflection
    V slope;  // dw/dr
    V curv;   // d2w/dr2
};

// What every lane needs at one stage radius.
struct StageRadius {
    double x;
    double xx;     // x * x
    double shear;  // load term Q/D at x
};

// Order-pinned arithmetic for a scalar lane; plain for vector lanes.
template <class V>
constexpr bool kPinned = std::is_same_v<V, double>;

template <class V>
PLATEBEND_HOT StageRadius stage_radius(const SolverState& s, double x) {
    return StageRadius{x, mul_in_order<kPinned<V>>(x, x), load_term<kPinned<V>>(s, x)};
}

// phi'' = Q/D - phi'/r + phi/r^2, as deriv evaluates it for component 2.
template <class V>
PLATEBEND_HOT V curvature_rate_lanes(const StageRadius& r, const V& slope, const V& curv) {
    return add(r.shear - (curv / r.x), slope / r.xx);
}

// One RK4 step of every lane from `start`, through `mid` (both middle
// stages) to `end`. K are increments: derivatives times dx.
//
// The deflection feeds nothing else (no derivative reads it), so a trial
// integration that only needs the end slope and curvature may skip it
// (with_deflection = false) without changing a bit of the others.
template <class V, bool with_deflection = true>
PLATEBEND_HOT void rk4_lanes(PlateLanes<V>& y, const StageRadius& start, const StageRadius& mid,
                      const StageRadius& end, double dx) {
    // Stage 1 at the start of the interval.
    const V k1s = mul(y.curv, dx);
    const V k1c = mul(curvature_rate_lanes(start, y.slope, y.curv), dx);

    // Stage 2 at the midpoint, reached with half of K1.
    const V c2s = add(k1s / 2.0, y.slope);
    const V c2c = add(k1c / 2.0, y.curv);
    const V k2s = mul(c2c, dx);
    const V k2c = mul(curvature_rate_lanes(mid, c2s, c2c), dx);

    // Stage 3 at the midpoint again, reached with half of K2.
    const V c3s = add(k2s / 2.0, y.slope);
    const V c3c = add(k2c / 2.0, y.curv);
    const V k3s = mul(c3c, dx);
    const V k3c = mul(curvature_rate_lanes(mid, c3s, c3c), dx);

    // Stage 4 at the end, reached with all of K3.
    const V c4s = add(y.slope, k3s);
    const V c4c = add(y.curv, k3c);
    const V k4s = mul(c4c, dx);
    const V k4c = mul(curvature_rate_lanes(end, c4s, c4c), dx);

    // ((((2 K2 + K1) + 2 K3) + K4) / 6: the usual (K1 + 2 K2 + 2 K3 + K4) / 6,
    // summed in this order. The deflection's increments are the slopes of
    // the four trial states times dx.
    if (with_deflection) {
        const V k1w = mul(y.slope, dx);
        const V k2w = mul(c2s, dx);
        const V k3w = mul(c3s, dx);
        const V k4w = mul(c4s, dx);
        y.w = add(add(add(add(mul(2.0, k2w), k1w), mul(2.0, k3w)), k4w) / 6.0, y.w);
    }
    y.slope = add(add(add(add(mul(2.0, k2s), k1s), mul(2.0, k3s)), k4s) / 6.0, y.slope);
    y.curv = add(add(add(add(mul(2.0, k2c), k1c), mul(2.0, k3c)), k4c) / 6.0, y.curv);
}

// The radius of an integration in progress, with the stage values at it.
struct RadiusCursor {
    double x;
    StageRadius start;
};

template <class V>
inline RadiusCursor radius_cursor(const SolverState& s, double x) {
    return RadiusCursor{x, stage_radius<V>(s, x)};
}

// One step of every lane; the radius advances by repeated addition of DX.
// The start-of-step values at a radius are those of the previous step's
// end, computed from the same x, so they are reused rather than recomputed.
template <class V, bool with_deflection = true>
PLATEBEND_HOT void step_lanes(const SolverState& s, RadiusCursor& r, PlateLanes<V>& y) {
    const double dx = s.DX;
    constexpr bool pinned = kPinned<V>;
    const StageRadius mid = stage_radius<V>(s, add_in_order<pinned>(dx / 2.0, r.x));
    const StageRadius end = stage_radius<V>(s, add_in_order<pinned>(r.x, dx));
    rk4_lanes<V, with_deflection>(y, r.start, mid, end, dx);
    r.x = add_in_order<pinned>(r.x, dx);
    r.start = end;
}

// Integrates nstep steps from radius x (updated in place).
template <class V, bool with_deflection = true>
PLATEBEND_HOT void integrate_lanes(const SolverState& s, int nstep, double& x, PlateLanes<V>& y) {
    RadiusCursor r = radius_cursor<V>(s, x);
    for (int step = 0; step < nstep; ++step) step_lanes<V, with_deflection>(s, r, y);
    x = r.x;
}

}  // namespace platebend
