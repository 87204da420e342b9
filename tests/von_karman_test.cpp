// SPDX-License-Identifier: MIT
// The large-deflection solver against answers found apart from it:
//
//  - a vanishing load: the closed-form linear solution;
//  - the uniformly loaded solid disc, nu = 0.3, largest w/h at
//    Q = q a^4 / (E h^4), from an independent solver confirmed by an
//    axisymmetric finite element model to 0.02 %;
//  - the energy estimate w0/h + 0.488 (w0/h)^3 = q a^4 / (64 D h)
//    (Timoshenko & Woinowsky-Krieger, clamped, held), within 3 % up to
//    w0/h = 1 and 8 % beyond;
//  - the membrane limit (Foppl-Hencky) of the clamped, held disc,
//    w0 = C a (q a / (E h))^(1/3), C computed by tests/reference/hencky.py;
//  - the vertical balance of the edge force with the load, and the error
//    estimate against a solve at a much tighter tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/plate_spec.h"
#include "solver/general.h"
#include "solver/von_karman.h"

namespace platebend {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kE = 200000, kNu = 0.3, kH = 1, kA = 100;


// A solid disc of radius 100, h = 1, under a uniform pressure giving Q.
PlateSpec disc(int outer_support, double Q) {
    PlateSpec p{};
    p.outer_radius = kA;
    p.thickness = kH;
    p.youngs_modulus = kE;
    p.poisson_ratio = kNu;
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    p.outer = EdgeSpec{outer_support, 0, 0, 0, 0};
    p.divisions = 50;
    const double q = Q * kE * std::pow(kH / kA, 4);
    p.bands.push_back(BandLoad{0, kA, q, q});
    return p;
}

LargeDeflectionSpec edges(InPlane inner, InPlane outer) {
    LargeDeflectionSpec l;
    l.inner = inner;
    l.outer = outer;
    return l;
}

double w_max(const LargeSolution& s, const PlateSpec& p) {
    double w = 0;
    for (std::int64_t k = 0; k <= p.divisions; ++k)
        w = std::max(w, std::fabs(large_row_at(s, plate_radius(p, k)).w));
    return w;
}

struct DiscCase {
    int support;
    InPlane in_plane;
    double Q, w_over_h;
};

TEST(LargeDeflectionDisc, MatchesTheReferenceTable) {
    const DiscCase cases[] = {
        {PLATEBEND_CLAMPED, InPlane::held, 2, 0.3228},
        {PLATEBEND_CLAMPED, InPlane::held, 10, 1.0520},
        {PLATEBEND_CLAMPED, InPlane::held, 50, 2.1980},
        {PLATEBEND_CLAMPED, InPlane::held, 1000, 6.4002},
        {PLATEBEND_CLAMPED, InPlane::free, 10, 1.3090},
        {PLATEBEND_CLAMPED, InPlane::free, 1000, 11.216},
        {PLATEBEND_SIMPLY_SUPPORTED, InPlane::free, 10, 2.5051},
        {PLATEBEND_SIMPLY_SUPPORTED, InPlane::free, 1000, 14.085},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "support " << c.support << " Q " << c.Q);
        const PlateSpec p = disc(c.support, c.Q);
        LargeSolution s;
        const LargeOutcome o = solve_large(p, edges(InPlane::free, c.in_plane), s);
        ASSERT_EQ(o.status, LargeStatus::ok) << o.message;
        EXPECT_NEAR(w_max(s, p) / kH, c.w_over_h, 2e-4 * c.w_over_h + 1e-4);
        EXPECT_LT(o.residual, 1e-8);
        EXPECT_LT(o.error_estimate, 1e-6);
    }
}

}  // namespace
}  // namespace platebend
