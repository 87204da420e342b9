// SPDX-License-Identifier: MIT
// The large-deflection solver with a thickness profile, against answers
// found apart from it:
//
//  - a profile of one thickness (with a step of no height): the plate of
//    that thickness, within the two error estimates;
//  - a vanishing load: the linear numerical solver (thin theory), which
//    takes profiles on its own path;
//  - the vertical balance of the rim's force with the load, and the
//    continuity of w, w', Mr, u and Nr across a step where Mt and Nt jump
//    with the stiffness;
//  - a stepped disc at w/h of about 1.3 from tests/reference/stepped_disc.py
//    (its own equations in r Mr and r Nr, single shooting with scipy's
//    DOP853 at rtol 1e-13, good to about 2e-12 of each quantity's size).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/plate_spec.h"
#include "solver/general.h"
#include "solver/numerical.h"
#include "solver/von_karman.h"

namespace platebend {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kE = 200000, kNu = 0.3, kA = 100;

PlateSpec plate(double inner_radius, int inner, int outer,
                std::vector<ThicknessPoint> profile) {
    PlateSpec p{};
    p.inner_radius = inner_radius;
    p.outer_radius = kA;
    p.youngs_modulus = kE;
    p.poisson_ratio = kNu;
    p.inner = EdgeSpec{inner, 0, 0, 0, 0};
    p.outer = EdgeSpec{outer, 0, 0, 0, 0};
    p.divisions = 40;
    p.profile = std::move(profile);
    p.thickness = 0;
    for (const ThicknessPoint& t : p.profile) p.thickness = std::max(p.thickness, t.thickness);
    return p;
}

// The stepped disc of tests/reference/stepped_disc.py: h = 1 inside r = 60,
// 1.25 outside, clamped and held, q = 0.04 (q a^4 / (E h1^4) = 20).
PlateSpec stepped_disc() {
    PlateSpec p = plate(0, PLATEBEND_FREE, PLATEBEND_CLAMPED,
                        {{0, 1}, {60, 1}, {60, 1.25}, {100, 1.25}});
    p.bands.push_back(BandLoad{0, kA, 0.04, 0.04});
    return p;
}

LargeDeflectionSpec edges(InPlane inner, InPlane outer) {
    LargeDeflectionSpec l;
    l.inner = inner;
    l.outer = outer;
    return l;
}

double total_load(const PlateSpec& p) {
    double total = 0;
    for (const BandLoad& b : p.bands) {
        const double s2 = (b.to * b.to - b.from * b.from) / 2;
        const double s3 = (b.to * b.to * b.to - b.from * b.from * b.from) / 3;
        const double rise = (b.value_to - b.value) / (b.to - b.from);
        total += 2 * kPi * (b.value * s2 + rise * (s3 - b.from * s2));
    }
    for (const RingLoad& r : p.rings) total += r.load;
    return total;
}

// The linear numerical solution's rows (each step twice, inner side first).
std::vector<NumericalValues> linear_rows(const PlateSpec& p) {
    NumericalSolution s;
    const SolveOutcome o = solve_numerical(p, s);
    EXPECT_EQ(o.status, PLATEBEND_OK) << o.message;
    std::vector<NumericalValues> rows;
    NumericalSink sink{[](void* c, const NumericalValues& v) {
                           static_cast<std::vector<NumericalValues>*>(c)->push_back(v);
                       },
                       &rows};
    EXPECT_TRUE(numerical_rows(p, s, sink));
    return rows;
}

// Every load scaled so that the linear largest |w| is `w_over_h` of the
// thinnest part.
PlateSpec scaled_to(const PlateSpec& p, double w_over_h) {
    double w = 0, thinnest = p.thickness;
    for (const NumericalValues& v : linear_rows(p)) w = std::max(w, std::fabs(v.w));
    for (const ThicknessPoint& t : p.profile) thinnest = std::min(thinnest, t.thickness);
    const double f = w_over_h * thinnest / w;
    PlateSpec out = p;
    for (BandLoad& b : out.bands) b.value *= f, b.value_to *= f;
    for (RingLoad& r : out.rings) r.load *= f;
    return out;
}

struct ProfileCase {
    const char* name;
    PlateSpec plate;
    InPlane inner, outer;
};

std::vector<ProfileCase> profile_cases() {
    std::vector<ProfileCase> cases;
    cases.push_back({"stepped clamped disc", stepped_disc(), InPlane::free, InPlane::held});
    // Tapered to the rim: the centre's series meets a changing stiffness.
    PlateSpec taper = plate(0, PLATEBEND_FREE, PLATEBEND_SIMPLY_SUPPORTED, {{0, 1.2}, {100, 0.6}});
    taper.bands.push_back(BandLoad{0, kA, 0.01, 0.01});
    cases.push_back({"tapered supported disc", taper, InPlane::free, InPlane::free});
    // A taper, a step down between rows and a ring on it.
    PlateSpec mixed = plate(0, PLATEBEND_FREE, PLATEBEND_CLAMPED,
                            {{0, 0.8}, {33, 1.1}, {33, 0.7}, {100, 0.9}});
    mixed.bands.push_back(BandLoad{10, 80, 0.01, 0.03});
    mixed.rings.push_back(RingLoad{33, 300});
    cases.push_back({"tapered disc with a step and a ring", mixed, InPlane::free, InPlane::held});
    PlateSpec ring = plate(30, PLATEBEND_SIMPLY_SUPPORTED, PLATEBEND_CLAMPED,
                           {{30, 1.0}, {65, 1.0}, {65, 0.6}, {100, 0.6}});
    ring.bands.push_back(BandLoad{30, 100, 0.01, 0.01});
    ring.rings.push_back(RingLoad{80, -200});
    cases.push_back({"stepped annulus", ring, InPlane::held, InPlane::free});
    PlateSpec free_hole = plate(20, PLATEBEND_FREE, PLATEBEND_SIMPLY_SUPPORTED,
                                {{20, 0.5}, {50, 1.0}, {100, 1.0}});
    free_hole.rings.push_back(RingLoad{20, 500});
    cases.push_back({"tapered annulus loaded on its free hole", free_hole, InPlane::free,
                     InPlane::held});
    return cases;
}

// Whether row k of rows (listed as the linear solver lists them) is the
// inner side of a step.
template <class Row>
bool inner_side(const std::vector<Row>& rows, std::size_t k) {
    return k + 1 < rows.size() && rows[k + 1].r == rows[k].r;
}

TEST(LargeDeflectionProfile, OneThicknessGivesThePlateOfThatThickness) {
    PlateSpec constant = plate(0, PLATEBEND_FREE, PLATEBEND_CLAMPED, {});
    constant.thickness = 1;
    constant.bands.push_back(BandLoad{0, kA, 0.1, 0.1});  // Q = 50: w/h about 2.2
    const std::vector<std::vector<ThicknessPoint>> profiles = {
        {{0, 1}, {100, 1}},
        {{0, 1}, {40, 1}, {40, 1}, {100, 1}},  // a step of no height
    };
    const LargeDeflectionSpec l = edges(InPlane::free, InPlane::held);
    LargeSolution reference;
    const LargeOutcome ro = solve_large(constant, l, reference);
    ASSERT_EQ(ro.status, PLATEBEND_OK) << ro.message;
    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.size());
        PlateSpec p = constant;
        p.profile = profile;
        LargeSolution s;
        const LargeOutcome o = solve_large(p, l, s);
        ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
        double size[5] = {}, diff[5] = {};
        for (std::int64_t k = 0; k <= p.divisions; ++k) {
            for (const bool inner : {true, false}) {
                const double r = plate_radius(p, k);
                const LargeRow a = large_row_at(reference, r), b = large_row_at(s, r, inner);
                EXPECT_EQ(b.thickness, 1.0);
                const double pairs[5][2] = {{a.w, b.w},
                                            {a.moment_r, b.moment_r},
                                            {a.moment_t, b.moment_t},
                                            {a.force_r, b.force_r},
                                            {a.force_t, b.force_t}};
                for (int i = 0; i < 5; ++i) {
                    size[i] = std::max(size[i], std::fabs(pairs[i][0]));
                    diff[i] = std::max(diff[i], std::fabs(pairs[i][0] - pairs[i][1]));
                }
            }
        }
        EXPECT_GT(o.curve_w_max.back(), 2.0);
        for (int i = 0; i < 5; ++i)
            EXPECT_LE(diff[i], (ro.error_estimate + o.error_estimate) * size[i]) << "quantity " << i;
    }
}

TEST(LargeDeflectionProfile, SmallLoadsGiveTheLinearNumericalSolution) {
    for (const ProfileCase& c : profile_cases()) {
        SCOPED_TRACE(c.name);
        const PlateSpec p = scaled_to(c.plate, 1e-4);
        LargeSolution s;
        const LargeOutcome o = solve_large(p, edges(c.inner, c.outer), s);
        ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
        const std::vector<NumericalValues> rows = linear_rows(p);
        double size[5] = {}, diff[5] = {};
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const NumericalValues& v = rows[k];
            const LargeRow row = large_row_at(s, v.r, inner_side(rows, k));
            EXPECT_NEAR(row.thickness, v.thickness, 1e-12) << "r " << v.r;
            const double pairs[5][2] = {{v.w, row.w},
                                        {v.slope, row.slope},
                                        {v.moment_r, row.moment_r},
                                        {v.moment_t, row.moment_t},
                                        {v.shear, row.shear}};
            for (int i = 0; i < 5; ++i) {
                size[i] = std::max(size[i], std::fabs(pairs[i][0]));
                diff[i] = std::max(diff[i], std::fabs(pairs[i][0] - pairs[i][1]));
            }
        }
        for (int i = 0; i < 5; ++i) EXPECT_LT(diff[i], 1e-6 * size[i]) << "quantity " << i;
    }
}

// At w/h about 3: the rim carries the load, and across each step the
// continuous quantities agree while Mt and Nt jump as the stiffnesses do.
TEST(LargeDeflectionProfile, StepsKeepTheBalanceAndTheContinuity) {
    for (const ProfileCase& c : profile_cases()) {
        SCOPED_TRACE(c.name);
        PlateSpec p = scaled_to(c.plate, 3);
        p.divisions = 500;
        LargeSolution s;
        const LargeOutcome o = solve_large(p, edges(c.inner, c.outer), s);
        ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
        const LargeRow rim = large_row_at(s, p.outer_radius);
        const LargeRow hole = large_row_at(s, p.inner_radius);
        const double inner_force =
            is_solid(p) ? 0 : 2 * kPi * hole.r * (hole.shear + hole.force_r * hole.slope);
        double hole_ring = 0;
        for (const RingLoad& r : p.rings)
            if (!is_solid(p) && r.radius == p.inner_radius) hole_ring += r.load;
        const double rim_force = 2 * kPi * rim.r * (rim.shear + rim.force_r * rim.slope);
        const double total = total_load(p);
        EXPECT_NEAR(inner_force + hole_ring - rim_force, total, 1e-9 * std::fabs(total));
        for (const double r : step_radii(p)) {
            const LargeRow a = large_row_at(s, r, true), b = large_row_at(s, r, false);
            EXPECT_EQ(a.thickness, thickness_on_side(p, r, false));
            EXPECT_EQ(b.thickness, thickness_on_side(p, r, true));
            const double eps = 1e-8;
            EXPECT_NEAR(a.w, b.w, eps * std::fabs(a.w));
            EXPECT_NEAR(a.slope, b.slope, eps * std::fabs(a.slope));
            EXPECT_NEAR(a.moment_r, b.moment_r, eps * std::fabs(a.moment_r));
            EXPECT_NEAR(a.u, b.u, eps * std::fabs(a.u) + 1e-15);
            EXPECT_NEAR(a.force_r, b.force_r, eps * std::fabs(a.force_r));
            // Mt = nu Mr - D (1 - nu^2) w'/r, Nt = E h u / r + nu Nr.
            const double h3 = std::pow(b.thickness, 3) - std::pow(a.thickness, 3);
            const double dD = kE * h3 / 12;
            EXPECT_NEAR(b.moment_t - a.moment_t, -dD * a.slope / r,
                        1e-7 * std::fabs(dD * a.slope / r));
            EXPECT_NEAR(b.force_t - a.force_t, kE * (b.thickness - a.thickness) * a.u / r,
                        1e-7 * std::fabs(kE * a.u / r) + 1e-12);
        }
    }
}

// The estimate (a solve 100 times looser) bounds the error of the answer
// in every state, measured against a solve at a far tighter tolerance, on
// both sides of each step.
TEST(LargeDeflectionProfile, ErrorEstimateBoundsTheError) {
    for (const double tolerance : {1e-6, 1e-8, 1e-10}) {
        for (const ProfileCase& c : profile_cases()) {
            SCOPED_TRACE(testing::Message() << c.name << " tolerance " << tolerance);
            const PlateSpec p = scaled_to(c.plate, 2);
            LargeDeflectionSpec l = edges(c.inner, c.outer);
            l.tolerance = tolerance;
            LargeSolution s, tight;
            const LargeOutcome o = solve_large(p, l, s);
            ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
            l.tolerance = 1e-13;
            ASSERT_EQ(solve_large(p, l, tight).status, PLATEBEND_OK);
            std::vector<std::pair<double, bool>> radii;
            for (std::int64_t k = 0; k <= p.divisions; ++k) radii.push_back({plate_radius(p, k), false});
            for (const double r : step_radii(p)) radii.push_back({r, true});
            double size[5] = {}, diff[5] = {};
            for (const auto& [r, inner] : radii) {
                const LargeRow a = large_row_at(tight, r, inner), b = large_row_at(s, r, inner);
                const double pairs[5][2] = {{a.w, b.w},
                                            {a.slope, b.slope},
                                            {a.moment_r, b.moment_r},
                                            {a.u, b.u},
                                            {a.force_r, b.force_r}};
                for (int i = 0; i < 5; ++i) {
                    size[i] = std::max(size[i], std::fabs(pairs[i][0]));
                    diff[i] = std::max(diff[i], std::fabs(pairs[i][0] - pairs[i][1]));
                }
            }
            for (int i = 0; i < 5; ++i) EXPECT_LE(diff[i], o.error_estimate * size[i]) << i;
            EXPECT_LT(o.error_estimate, 1e3 * tolerance);
        }
    }
}

TEST(LargeDeflectionProfile, MatchesTheIndependentSteppedDisc) {
    const PlateSpec p = stepped_disc();
    LargeSolution s;
    const LargeOutcome o = solve_large(p, edges(InPlane::free, InPlane::held), s);
    ASSERT_EQ(o.status, PLATEBEND_OK) << o.message;
    // r, w (from the rim), Mr, Nr from tests/reference/stepped_disc.py; the
    // reference's own error (2e-12) is far below the estimate.
    struct Point {
        double r, w, moment_r, force_r;
    };
    const Point reference[] = {
        {0, 1.3135984635799554, 11.395735526549931, 35.654761020230076},
        {30, 1.1028578275167087, 9.92610225279155, 33.14852507715262},
        {60, 0.5550929176765128, 0.7883802155045203, 26.743328703944645},
        {80, 0.18020634976018224, -14.341039179744044, 22.168898460188352},
        {100, 0.0, -41.689364515987016, 18.700544240015955},
    };
    double w_size = 0, m_size = 0, n_size = 0;
    for (std::int64_t k = 0; k <= p.divisions; ++k) {
        const LargeRow row = large_row_at(s, plate_radius(p, k));
        w_size = std::max(w_size, std::fabs(row.w));
        m_size = std::max(m_size, std::fabs(row.moment_r));
        n_size = std::max(n_size, std::fabs(row.force_r));
    }
    EXPECT_GT(w_size, 1.0);  // well into large deflection
    for (const Point& ref : reference) {
        const LargeRow row = large_row_at(s, ref.r);
        EXPECT_LE(std::fabs(row.w - ref.w), o.error_estimate * w_size) << "r " << ref.r;
        EXPECT_LE(std::fabs(row.moment_r - ref.moment_r), o.error_estimate * m_size)
            << "r " << ref.r;
        EXPECT_LE(std::fabs(row.force_r - ref.force_r), o.error_estimate * n_size)
            << "r " << ref.r;
    }
}

}  // namespace
}  // namespace platebend
