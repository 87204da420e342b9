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
#include <string>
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
        ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
        EXPECT_NEAR(w_max(s, p) / kH, c.w_over_h, 2e-4 * c.w_over_h + 1e-4);
        EXPECT_LT(o.residual, 1e-8);
        EXPECT_LT(o.error_estimate, 1e-6);
    }
}

// Timoshenko & Woinowsky-Krieger's energy estimate for the clamped, held
// disc: w0/h + 0.488 (w0/h)^3 = q a^4 / (64 D h), i.e. Q 3 (1 - nu^2) / 16.
double energy_estimate_load(double w_over_h) {
    return (w_over_h + 0.488 * w_over_h * w_over_h * w_over_h) * 16 / (3 * (1 - kNu * kNu));
}

TEST(LargeDeflectionDisc, AgreesWithTheEnergyEstimateWithinItsAccuracy) {
    struct Band {
        double w_over_h, within;
    };
    for (const Band& c : {Band{0.25, 0.03}, Band{0.5, 0.03}, Band{1.0, 0.03}, Band{3.0, 0.08},
                          Band{6.4, 0.08}}) {
        SCOPED_TRACE(c.w_over_h);
        const PlateSpec p = disc(PLATEBEND_CLAMPED, energy_estimate_load(c.w_over_h));
        LargeSolution s;
        ASSERT_EQ(solve_large(p, edges(InPlane::free, InPlane::held), s).status, PLATEBEND_OK);
        EXPECT_NEAR(w_max(s, p) / kH, c.w_over_h, c.within * c.w_over_h);
    }
}

// At w0 = h/2 the linear answer of the clamped, held disc is about 12 %
// too deep (1 - 1 / (1 + 0.488 / 4) = 11 % by the energy estimate).
TEST(LargeDeflectionDisc, LinearTheoryIsTwelvePercentOffAtHalfTheThickness) {
    // The load at which w0 = h/2, by secants from the energy estimate's.
    double Q = energy_estimate_load(0.5), w = 0, Q_before = 0, w_before = 0;
    LargeSolution s;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(solve_large(disc(PLATEBEND_CLAMPED, Q), edges(InPlane::free, InPlane::held), s)
                      .status,
                  PLATEBEND_OK);
        w = large_row_at(s, 0).w / kH;
        const double next = i == 0 ? Q * 1.05 : Q + (0.5 - w) * (Q - Q_before) / (w - w_before);
        Q_before = Q;
        w_before = w;
        Q = next;
    }
    ASSERT_NEAR(w_before, 0.5, 1e-6);
    CaseSolution<double> linear;
    ASSERT_TRUE(solve_plate(disc(PLATEBEND_CLAMPED, Q_before), linear));
    EXPECT_NEAR(1 - 0.5 * kH / values_at(linear, 0.0).w, 0.12, 0.01);
}

// The membrane limit: C = 0.65344 at nu = 0.3 (tests/reference/hencky.py;
// older books print 0.662, from an error in the original series).
TEST(LargeDeflectionDisc, ApproachesTheMembraneSolutionOfAVeryThinPlate) {
    constexpr double kHencky = 0.65344;
    for (const double Q : {1e5, 1e6}) {
        SCOPED_TRACE(Q);
        const PlateSpec p = disc(PLATEBEND_CLAMPED, Q);
        LargeSolution s;
        const LargeOutcome o = solve_large(p, edges(InPlane::free, InPlane::held), s);
        ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
        const double q = p.bands[0].value;
        const double membrane = kHencky * kA * std::cbrt(q * kA / (kE * kH));
        EXPECT_GE(membrane / kH, 30);
        EXPECT_NEAR(w_max(s, p) / membrane, 1, 0.01);
    }
}

// Plates with a hole, rings and edge actions.
PlateSpec annulus(int inner_support, int outer_support) {
    PlateSpec p{};
    p.inner_radius = 30;
    p.outer_radius = kA;
    p.thickness = kH;
    p.youngs_modulus = kE;
    p.poisson_ratio = kNu;
    p.inner = EdgeSpec{inner_support, 0, 0, 0, 0};
    p.outer = EdgeSpec{outer_support, 0, 0, 0, 0};
    p.divisions = 40;
    return p;
}

struct SmallCase {
    const char* name;
    PlateSpec plate;
    InPlane inner, outer;
};

std::vector<SmallCase> small_load_cases() {
    std::vector<SmallCase> cases;
    cases.push_back({"clamped held disc", disc(PLATEBEND_CLAMPED, 1), InPlane::free,
                     InPlane::held});
    cases.push_back({"simply supported free disc", disc(PLATEBEND_SIMPLY_SUPPORTED, 1),
                     InPlane::free, InPlane::free});
    PlateSpec band = disc(PLATEBEND_CLAMPED, 1);
    band.bands[0] = BandLoad{20, 70, 1, 3};  // a rising band stopping short of the rim
    band.rings.push_back(RingLoad{50, 400});
    cases.push_back({"disc with a band and a ring", band, InPlane::free, InPlane::free});
    PlateSpec ring = annulus(PLATEBEND_FREE, PLATEBEND_SIMPLY_SUPPORTED);
    ring.rings.push_back(RingLoad{30, 1000});  // on the free inner edge
    ring.rings.push_back(RingLoad{60, -300});
    cases.push_back({"annulus with rings", ring, InPlane::free, InPlane::held});
    PlateSpec actions = annulus(PLATEBEND_ELASTIC, PLATEBEND_GUIDED);
    actions.inner.stiffness = 5e4;
    actions.inner.moment = 20;
    actions.inner.displacement = 0.01;
    actions.outer.rotation = 1e-3;
    actions.bands.push_back(BandLoad{30, 100, 0.002, 0.002});
    cases.push_back({"annulus with edge actions", actions, InPlane::held, InPlane::free});
    PlateSpec both = annulus(PLATEBEND_SIMPLY_SUPPORTED, PLATEBEND_CLAMPED);
    both.bands.push_back(BandLoad{30, 100, 0.01, 0.01});
    both.outer.moment = 0;
    cases.push_back({"annulus supported on both edges", both, InPlane::held, InPlane::held});
    return cases;
}

// Scales every load and edge action so that the linear largest |w| is
// `w_over_h` thicknesses.
PlateSpec scaled_to(const PlateSpec& p, double w_over_h) {
    CaseSolution<double> linear;
    solve_plate(p, linear);
    double w = 0;
    for (std::int64_t k = 0; k <= p.divisions; ++k)
        w = std::max(w, std::fabs(values_at(linear, plate_radius(p, k)).w));
    const double f = w_over_h * p.thickness / w;
    PlateSpec out = p;
    for (BandLoad& b : out.bands) b.value *= f, b.value_to *= f;
    for (RingLoad& r : out.rings) r.load *= f;
    for (EdgeSpec* e : {&out.inner, &out.outer}) {
        e->moment *= f;
        e->rotation *= f;
        e->displacement *= f;
    }
    return out;
}

TEST(LargeDeflection, SmallLoadsGiveTheLinearSolution) {
    for (const SmallCase& c : small_load_cases()) {
        SCOPED_TRACE(c.name);
        const PlateSpec p = scaled_to(c.plate, 1e-4);
        CaseSolution<double> linear;
        ASSERT_TRUE(solve_plate(p, linear));
        LargeSolution s;
        const LargeOutcome o = solve_large(p, edges(c.inner, c.outer), s);
        ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
        double size[3] = {}, diff[3] = {};
        for (std::int64_t k = 0; k <= p.divisions; ++k) {
            const double r = plate_radius(p, k);
            const CaseValues<double> v = values_at(linear, r);
            const LargeRow row = large_row_at(s, r);
            const double pairs[3][2] = {
                {v.w, row.w}, {v.moment_r, row.moment_r}, {v.moment_t, row.moment_t}};
            for (int i = 0; i < 3; ++i) {
                size[i] = std::max(size[i], std::fabs(pairs[i][0]));
                diff[i] = std::max(diff[i], std::fabs(pairs[i][0] - pairs[i][1]));
            }
        }
        for (int i = 0; i < 3; ++i) EXPECT_LT(diff[i], 1e-6 * size[i]) << "quantity " << i;
    }
}

// The rows hold the equilibrium of an element, by differences across
// neighbouring rows: Qr = dMr/dr + (Mr - Mt)/r and Nt = d(r Nr)/dr; and the
// edge force 2 pi r (Qr + Nr w') carries the load inside.
TEST(LargeDeflection, RowsAreInEquilibrium) {
    for (SmallCase c : small_load_cases()) {
        SCOPED_TRACE(c.name);
        c.plate.divisions = 2000;
        const PlateSpec p = scaled_to(c.plate, 3);
        LargeSolution s;
        ASSERT_EQ(solve_large(p, edges(c.inner, c.outer), s).status, PLATEBEND_OK);
        double q_size = 0, n_size = 0;
        std::vector<LargeRow> rows;
        for (std::int64_t k = 0; k <= p.divisions; ++k) {
            rows.push_back(large_row_at(s, plate_radius(p, k)));
            q_size = std::max(q_size, std::fabs(rows.back().shear));
            n_size = std::max({n_size, std::fabs(rows.back().force_r),
                               std::fabs(rows.back().force_t)});
        }
        const double dr = rows[1].r - rows[0].r;
        for (std::size_t k = 1; k + 1 < rows.size(); k += 97) {
            const LargeRow &m = rows[k - 1], &o = rows[k], &n = rows[k + 1];
            // Skip the radii where a load changes: the differences straddle a kink.
            bool kink = false;
            for (const RingLoad& ring : p.rings) kink |= std::fabs(ring.radius - o.r) < 2 * dr;
            for (const BandLoad& b : p.bands)
                kink |= std::fabs(b.from - o.r) < 2 * dr || std::fabs(b.to - o.r) < 2 * dr;
            if (kink || o.r == 0) continue;
            const double shear = (n.moment_r - m.moment_r) / (2 * dr) + (o.moment_r - o.moment_t) / o.r;
            EXPECT_NEAR(shear, o.shear, 1e-4 * q_size + 1e-12) << "r " << o.r;
            const double hoop = (n.r * n.force_r - m.r * m.force_r) / (2 * dr);
            EXPECT_NEAR(hoop, o.force_t, 1e-4 * n_size + 1e-12) << "r " << o.r;
        }
        // The rim's vertical force against every load inside it.
        double total = 0;
        for (const BandLoad& b : p.bands) {
            const double s2 = (b.to * b.to - b.from * b.from) / 2;
            const double s3 = (b.to * b.to * b.to - b.from * b.from * b.from) / 3;
            const double rise = (b.value_to - b.value) / (b.to - b.from);
            total += 2 * kPi * (b.value * s2 + rise * (s3 - b.from * s2));
        }
        for (const RingLoad& r : p.rings) total += r.load;
        const LargeRow& rim = rows.back();
        const LargeRow& hole = rows.front();
        const double inner_force =
            is_solid(p) ? 0 : 2 * kPi * hole.r * (hole.shear + hole.force_r * hole.slope);
        const double rim_force = 2 * kPi * rim.r * (rim.shear + rim.force_r * rim.slope);
        // (A ring on the inner edge is already inside the hole's row.)
        double hole_ring = 0;
        for (const RingLoad& r : p.rings)
            if (r.radius == p.inner_radius) hole_ring += r.load;
        EXPECT_NEAR(inner_force + hole_ring - rim_force, total, 1e-9 * std::fabs(total));
    }
}

// The estimate (a solve 100 times looser) bounds the error of the answer,
// measured against a solve at a far tighter tolerance.
TEST(LargeDeflection, ErrorEstimateBoundsTheError) {
    for (const double tolerance : {1e-6, 1e-8}) {
        for (SmallCase c : small_load_cases()) {
            SCOPED_TRACE(testing::Message() << c.name << " tolerance " << tolerance);
            const PlateSpec p = scaled_to(c.plate, 2);
            LargeDeflectionSpec l = edges(c.inner, c.outer);
            l.tolerance = tolerance;
            LargeSolution s, tight;
            const LargeOutcome o = solve_large(p, l, s);
            ASSERT_EQ(o.status, PLATEBEND_OK);
            l.tolerance = 1e-13;
            ASSERT_EQ(solve_large(p, l, tight).status, PLATEBEND_OK);
            double size = 0, diff = 0;
            for (std::int64_t k = 0; k <= p.divisions; ++k) {
                const double r = plate_radius(p, k);
                size = std::max(size, std::fabs(large_row_at(tight, r).w));
                diff = std::max(diff, std::fabs(large_row_at(tight, r).w - large_row_at(s, r).w));
            }
            EXPECT_LE(diff / size, o.error_estimate);
            EXPECT_LT(o.error_estimate, 1e3 * tolerance);
        }
    }
}

TEST(LargeDeflection, CurveFollowsTheLoadFactors) {
    const PlateSpec p = disc(PLATEBEND_CLAMPED, 50);
    LargeDeflectionSpec l = edges(InPlane::free, InPlane::held);
    l.load_factors = {0.2, 0.4, 0.6, 0.8, 1.0};
    LargeSolution s;
    const LargeOutcome o = solve_large(p, l, s);
    ASSERT_EQ(o.status, PLATEBEND_OK);
    ASSERT_EQ(o.curve_factor, l.load_factors);
    ASSERT_EQ(o.curve_w_max.size(), 5u);
    // Each point is the solution at that load (Q = 10 at 0.2).
    EXPECT_NEAR(o.curve_w_max[0] / kH, 1.0520, 2e-4);
    EXPECT_NEAR(o.curve_w_max[4] / kH, 2.1980, 5e-4);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_GT(o.curve_w_max[i], o.curve_w_max[i - 1]);
}

// A guided bore and a clamped, held rim at w/h = 12: at the full tolerance
// the mismatch of the answer sits at its rounding floor, where no Newton
// step lowers it further. The answer is still given, and within its estimate
// of a solve 1000 times tighter.
TEST(LargeDeflection, SolvesWhereTheMismatchSitsAtItsRoundingFloor) {
    PlateSpec p{};
    p.inner_radius = 80;
    p.outer_radius = 300;
    p.thickness = 2;
    p.youngs_modulus = kE;
    p.poisson_ratio = kNu;
    p.inner = EdgeSpec{PLATEBEND_GUIDED, 0, 0, 0, 0};
    p.outer = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
    p.divisions = 60;
    p.bands.push_back(BandLoad{80, 300, 3, 3});
    p.rings.push_back(RingLoad{200, 3e4});
    LargeDeflectionSpec l = edges(InPlane::free, InPlane::held);
    LargeSolution s, tight;
    const LargeOutcome o = solve_large(p, l, s);
    ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
    EXPECT_GT(w_max(s, p) / p.thickness, 10);
    l.tolerance = 1e-13;
    ASSERT_EQ(solve_large(p, l, tight).status, PLATEBEND_OK);
    EXPECT_LE(std::fabs(w_max(s, p) - w_max(tight, p)) / w_max(tight, p), o.error_estimate);
    EXPECT_LT(o.error_estimate, 1e-6);
}

TEST(LargeDeflection, RefusesAPlateStretchedBeyondReach) {
    const PlateSpec p = disc(PLATEBEND_CLAMPED, 1e13);
    LargeSolution s;
    const LargeOutcome o = solve_large(p, edges(InPlane::free, InPlane::held), s);
    EXPECT_NE(o.status, PLATEBEND_OK);
    EXPECT_NE(o.message.find("no answer is given"), std::string::npos) << o.message;
}

}  // namespace
}  // namespace platebend
