// SPDX-License-Identifier: MIT
// The field solver (solver/field.h) against closed forms derived apart from
// it: Michell's point load on a clamped disc, the linearly varying load on
// clamped and simply supported discs, the tilted hub's stiffness, N point
// loads against the ring they tend to, a central point load against the
// axisymmetric disc load, and the balance of forces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/plate_spec.h"
#include "solver/closed_form.h"
#include "solver/field.h"
#include "solver/solve.h"

namespace platebend {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kE = 2.1e11, kH = 0.01, kNu = 0.3, kB = 0.5;
const double kD = kE * kH * kH * kH / (12 * (1 - kNu * kNu));

PlateSpec disc(int support) {
    PlateSpec p{};
    p.inner_radius = 0;
    p.outer_radius = kB;
    p.thickness = kH;
    p.youngs_modulus = kE;
    p.poisson_ratio = kNu;
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    p.outer = EdgeSpec{support, 0, 0, 0, 0};
    p.divisions = 10;
    return p;
}

FieldSolved solved_ok(const PlateSpec& p) {
    FieldSolved s = solve_field(p);
    EXPECT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
    EXPECT_TRUE(s.solution != nullptr);
    return s;
}

// Michell's Green function of the clamped disc of radius a for a force P
// at (b0, 0):
//   w = P / (16 pi D) [rho^2 ln(rho^2 a^2 / (a^4 - 2 a^2 r b0 cos t + r^2 b0^2))
//                      + (a^2 - r^2)(a^2 - b0^2) / a^2].
// (In long double: near a clamped edge w is a small difference of its
// terms.)
double michell_w(double P, double a, double b0, double r, double t) {
    using LD = long double;
    const LD R = r, A = a, B = b0, c = std::cos(static_cast<LD>(t));
    const LD rho2 = R * R + B * B - 2 * R * B * c;
    const LD far = A * A * A * A - 2 * A * A * R * B * c + R * R * B * B;
    const LD log_part = rho2 > 0 ? rho2 * std::log(rho2 * A * A / far) : 0;
    return static_cast<double>(static_cast<LD>(P) / (16 * static_cast<LD>(kPi) * static_cast<LD>(kD)) *
                               (log_part + (A * A - R * R) * (A * A - B * B) / (A * A)));
}

TEST(FieldSolver, PointLoadOnClampedDiscIsMichells) {
    // A small contact disc: its difference from a point force is of order
    // c^2 ln c, far below the solver's own error here.
    const double P = 1000, b0 = 0.2, c = 1e-8;
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.point_loads = {{P, b0, 0.0, c}};
    const FieldSolved s = solved_ok(p);
    ASSERT_TRUE(s.solution);
    EXPECT_LE(s.outcome.error_estimate, 1e-9);
    EXPECT_GT(s.outcome.error_estimate, 0);
    // Under the load: P (a^2 - b^2)^2 / (16 pi D a^2).
    const double under = P * std::pow(kB * kB - b0 * b0, 2) / (16 * kPi * kD * kB * kB);
    EXPECT_NEAR(s.solution->at(b0, 0).w, under, 1e-9 * under);
    // The field at points well away from the disc, against w's largest.
    double worst_w = 0;
    for (double r : {0.0, 0.05, 0.1, 0.19, 0.21, 0.3, 0.45, 0.5})
        for (double t : {0.0, 0.3, 1.0, 2.0, 3.1, 4.5}) {
            if (std::hypot(r * std::cos(t) - b0, r * std::sin(t)) < 3 * c) continue;
            worst_w = std::max(worst_w,
                               std::fabs(s.solution->at(r, t).w - michell_w(P, kB, b0, r, t)));
        }
    EXPECT_LE(worst_w / under, 1e-9);
    EXPECT_LE(worst_w / under, s.outcome.error_estimate);
    // The edge moment: -P (a^2 - b^2)^2 / [4 pi a^2 (a^2 - 2 a b cos t + b^2)];
    // its largest size is at t = 0.
    const auto edge_moment = [&](double t) {
        return -P * std::pow(kB * kB - b0 * b0, 2) /
               (4 * kPi * kB * kB * (kB * kB - 2 * kB * b0 * std::cos(t) + b0 * b0));
    };
    const double largest = std::fabs(edge_moment(0));
    for (double t : {0.0, 0.5, 1.2, 2.5, kPi, 5.0}) {
        const FieldValues v = s.solution->at(kB, t);
        EXPECT_NEAR(v.moment_r, edge_moment(t), 1e-9 * largest) << t;
        // A clamped edge: w = 0, slope 0, no twist along it.
        EXPECT_NEAR(v.w, 0, 1e-12 * under);
        EXPECT_NEAR(v.moment_rt, 0, 1e-9 * largest);
        // Mt = nu Mr on a clamped edge (its tangential curvature is 0).
        EXPECT_NEAR(v.moment_t, kNu * v.moment_r, 1e-9 * largest);
    }
}

TEST(FieldSolver, PointLoadAnywhereKeepsTheBalanceAndItsAngle) {
    // A load turned by an angle gives the field turned by it; the edge
    // reactions integrate to the load.
    const double P = 500, b0 = 0.35, c = 0.01, phi = 0.7;
    for (int support : {PLATEBEND_CLAMPED, PLATEBEND_SIMPLY_SUPPORTED}) {
        SCOPED_TRACE(support);
        PlateSpec p = disc(support), turned = disc(support);
        p.point_loads = {{P, b0, 0.0, c}};
        turned.point_loads = {{P, b0, phi, c}};
        const FieldSolved s = solved_ok(p), t = solved_ok(turned);
        ASSERT_TRUE(s.solution && t.solution);
        for (double r : {0.1, 0.3, 0.45})
            for (double th : {0.2, 1.5, 4.0}) {
                const FieldValues a = s.solution->at(r, th), b = t.solution->at(r, th + phi);
                EXPECT_NEAR(a.w, b.w, 1e-10 * std::fabs(s.solution->at(b0, 0).w));
                EXPECT_NEAR(a.moment_rt, b.moment_rt, 1e-9 * std::fabs(s.solution->at(b0, 0).moment_r));
            }
        // The edge force over the circumference: trapezoids converge
        // geometrically for the periodic edge reaction.
        const int n = 2000;
        double total = 0;
        for (int k = 0; k < n; ++k) total += s.solution->edge_reaction(true, 2 * kPi * k / n);
        total *= 2 * kPi * kB / n;
        EXPECT_NEAR(total, P, 1e-9 * P);
    }
}

// w = g r (r^4 + A r^2 + B) cos t / (192 D), for the linear load g r cos t.
struct LinearLoadReference {
    double g, A, B;
    double f(double r) const { return r * (r * r * r * r + A * r * r + B); }
    double f1(double r) const { return 5 * r * r * r * r + 3 * A * r * r + B; }
    double f2(double r) const { return 20 * r * r * r + 6 * A * r; }
    double f3(double r) const { return 60 * r * r + 6 * A; }
    double k() const { return g / (192 * kD); }
    double w(double r, double t) const { return k() * f(r) * std::cos(t); }
    double moment_r(double r, double t) const {
        return -kD * k() * (f2(r) + kNu * (f1(r) / r - f(r) / (r * r))) * std::cos(t);
    }
    double moment_t(double r, double t) const {
        return -kD * k() * (f1(r) / r - f(r) / (r * r) + kNu * f2(r)) * std::cos(t);
    }
    // Mrt = -D (1 - nu) d/dr ((1/r) dw/dt) = D (1 - nu) (f'/r - f/r^2) sin t
    double moment_rt(double r, double t) const {
        return kD * (1 - kNu) * k() * (f1(r) / r - f(r) / (r * r)) * std::sin(t);
    }
    // lap w = (f'' + f'/r - f/r^2) cos t = (24 r^3 + 8 A r) cos t
    double shear_r(double r, double t) const { return -kD * k() * (72 * r * r + 8 * A) * std::cos(t); }
    double shear_t(double r, double t) const {
        return kD * k() * (24 * r * r * r + 8 * A * r) / r * std::sin(t);
    }
};

TEST(FieldSolver, LinearlyVaryingLoadOnClampedAndSimplySupportedDiscs) {
    const double q1 = 2e4;  // the load at r = a, theta = 0
    struct Case {
        const char* name;
        int support;
        LinearLoadReference ref;
    };
    const double g = q1 / kB, a2 = kB * kB;
    const Case cases[] = {
        // clamped: q1 a^4 rho (1 - rho^2)^2 cos t / (192 D)
        {"clamped", PLATEBEND_CLAMPED, {g, -2 * a2, a2 * a2}},
        // simply supported: q1 a^4 rho (1 - rho^2)(7 + nu - (3 + nu) rho^2) / (192 (3 + nu) D)
        {"simply supported", PLATEBEND_SIMPLY_SUPPORTED,
         {g, -2 * (5 + kNu) * a2 / (3 + kNu), (7 + kNu) * a2 * a2 / (3 + kNu)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlateSpec p = disc(c.support);
        // the gradient's direction turned: the same load written at angle 0
        p.linear_pressures = {{0, g, 0}};
        const FieldSolved s = solved_ok(p);
        ASSERT_TRUE(s.solution);
        EXPECT_LE(s.outcome.error_estimate, 1e-9);
        const LinearLoadReference& ref = c.ref;
        double wmax = 0, mmax = 0, qmax = 0;
        for (double r = 0.05; r <= kB; r += 0.05) {
            wmax = std::max(wmax, std::fabs(ref.w(r, 0)));
            mmax = std::max({mmax, std::fabs(ref.moment_r(r, 0)), std::fabs(ref.moment_t(r, 0))});
            qmax = std::max(qmax, std::fabs(ref.shear_r(r, 0)));
        }
        for (double r : {0.05, 0.17, 0.3, 0.42, kB})
            for (double t : {0.0, 0.6, 2.0, 3.5}) {
                const FieldValues v = s.solution->at(r, t);
                EXPECT_NEAR(v.w, ref.w(r, t), 1e-9 * wmax);
                EXPECT_NEAR(v.moment_r, ref.moment_r(r, t), 1e-9 * mmax);
                EXPECT_NEAR(v.moment_t, ref.moment_t(r, t), 1e-9 * mmax);
                EXPECT_NEAR(v.moment_rt, ref.moment_rt(r, t), 1e-9 * mmax);
                EXPECT_NEAR(v.shear_r, ref.shear_r(r, t), 1e-9 * qmax);
                EXPECT_NEAR(v.shear_t, ref.shear_t(r, t), 1e-9 * qmax);
                const double sr = 6 * v.moment_r / (kH * kH), st = 6 * v.moment_t / (kH * kH),
                             tau = 6 * v.moment_rt / (kH * kH);
                EXPECT_DOUBLE_EQ(v.stress_eq, std::sqrt(sr * sr - sr * st + st * st + 3 * tau * tau));
            }
        // The centre: w = 0, and the field's value does not depend on theta there.
        EXPECT_NEAR(s.solution->at(0, 1.0).w, 0, 1e-12 * wmax);
        // The edge reactions carry the load's moment about the diameter
        // theta = 90 degrees: g pi a^4 / 4.
        const int n = 64;
        double moment = 0;
        for (int k = 0; k < n; ++k) {
            const double t = 2 * kPi * k / n;
            moment += s.solution->edge_reaction(true, t) * kB * std::cos(t);
        }
        moment *= 2 * kPi * kB / n;
        const double load_moment = g * kPi * a2 * a2 / 4;
        // a clamped edge also takes part of it as an edge moment
        if (c.support == PLATEBEND_SIMPLY_SUPPORTED) {
            EXPECT_NEAR(moment, load_moment, 1e-9 * load_moment);
        }
    }
}

TEST(FieldSolver, HydrostaticPressureAddsItsUniformShare) {
    // p0 + g r cos(t - phi): the uniform share as the axisymmetric solver
    // gives it, and the rest turned by phi.
    const double p0 = 1e4, g = 3e4, phi = 2.0;
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.linear_pressures = {{p0, g, phi}};
    PlateSpec uniform = disc(PLATEBEND_CLAMPED);
    uniform.bands = {{0, kB, p0, p0}};
    PlateSpec gradient = disc(PLATEBEND_CLAMPED);
    gradient.linear_pressures = {{0, g, 0}};
    const FieldSolved s = solved_ok(p), sg = solved_ok(gradient);
    const Solved su = solve_closed_form(uniform);
    ASSERT_TRUE(s.solution && sg.solution && su.solution);
    for (double r : {0.0, 0.2, 0.4})
        for (double t : {0.0, 1.0, 3.0}) {
            const FieldValues v = s.solution->at(r, t);
            const double w = su.solution->at(r, false).w + sg.solution->at(r, t - phi).w;
            EXPECT_NEAR(v.w, w, 1e-10 * std::fabs(su.solution->at(0, false).w));
        }
}

TEST(FieldSolver, TiltedHubStiffnessIsTheClosedForm) {
    // An annulus clamped at both edges, its inner edge on a rigid hub:
    // K = 4 pi D (a^2 + b^2) / [(a^2 + b^2) ln(b/a) - (b^2 - a^2)]
    // (the moment per rotation; from w = (C1 r + C2 r^3 + C3 / r + C4 r ln r) cos t
    // with w = phi a, w' = phi at a and w = w' = 0 at b, checked against
    // twice the strain energy).
    for (double a : {0.05, 0.1, 0.25, 0.4}) {
        SCOPED_TRACE(a);
        PlateSpec p = disc(PLATEBEND_CLAMPED);
        p.inner_radius = a;
        p.inner = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
        p.has_hub = true;
        p.hub_moment = 250;
        const FieldSolved s = solved_ok(p);
        ASSERT_TRUE(s.solution);
        const double a2 = a * a, b2 = kB * kB;
        const double K = 4 * kPi * kD * (a2 + b2) / ((a2 + b2) * std::log(kB / a) - (b2 - a2));
        EXPECT_NEAR(s.hub_stiffness, K, 1e-10 * K);
        EXPECT_NEAR(s.hub_rotation, p.hub_moment / K, 1e-10 * p.hub_moment / K);
        // w(a, t) = phi a cos t: positive where cos t > 0.
        for (double t : {0.0, 1.0, 2.5}) {
            const FieldValues v = s.solution->at(a, t);
            EXPECT_NEAR(v.w, s.hub_rotation * a * std::cos(t), 1e-12 * s.hub_rotation * a);
            EXPECT_NEAR(v.slope, s.hub_rotation * std::cos(t), 1e-10 * s.hub_rotation);
        }
        EXPECT_GT(s.hub_rotation, 0);
    }
}

TEST(FieldSolver, PointLoadsOnACircleTendToTheRing) {
    // N equal point loads on the circle r0 of a clamped disc against the
    // ring load P on it (Timoshenko's closed form, by the continuity of w,
    // w', lap w and the shear's jump P / (2 pi r0) at r0):
    //   r <= r0: w = P/(16 pi D)[a^2 - r0^2 + 2 r0^2 ln(r0/a) - r^2 (2 ln(a/r0) - 1 + r0^2/a^2)]
    //   r >= r0: w = P/(16 pi D)[2 (r^2 + r0^2) ln(r/a) + (a^2 - r^2)(1 + r0^2/a^2)]
    // The difference falls as (r/r0)^N inside and (r0/r)^N outside.
    const double P = 1200, r0 = 0.25, a = kB;
    const auto ring_w = [&](double r) {
        const double k = P / (16 * kPi * kD);
        if (r <= r0)
            return k * (a * a - r0 * r0 + 2 * r0 * r0 * std::log(r0 / a) -
                        r * r * (2 * std::log(a / r0) - 1 + r0 * r0 / (a * a)));
        return k * (2 * (r * r + r0 * r0) * std::log(r / a) + (a * a - r * r) * (1 + r0 * r0 / (a * a)));
    };
    const double w0 = ring_w(0);
    for (int N : {8, 32, 64}) {
        SCOPED_TRACE(N);
        PlateSpec p = disc(PLATEBEND_CLAMPED);
        for (int k = 0; k < N; ++k) p.point_loads.push_back({P / N, r0, 2 * kPi * k / N, 1e-7});
        const FieldSolved s = solved_ok(p);
        ASSERT_TRUE(s.solution);
        for (double r : {0.0, 0.1, 0.4, 0.5}) {
            const double ratio = r < r0 ? r / r0 : r0 / r;
            const double bound = 10 * std::pow(ratio, N) + 1e-9;
            EXPECT_NEAR(s.solution->at(r, 0.1).w, ring_w(r), bound * w0) << r;
        }
    }
}

TEST(FieldSolver, CentralPointLoadIsTheAxisymmetricDiscLoad) {
    // A load P on the central disc of radius c as the pressure P / (pi c^2)
    // there, by the axisymmetric closed form.
    const double P = 800, c = 0.02;
    for (int support : {PLATEBEND_CLAMPED, PLATEBEND_SIMPLY_SUPPORTED}) {
        SCOPED_TRACE(support);
        PlateSpec p = disc(support);
        p.point_loads = {{P, 0, 0.3, c}};
        PlateSpec band = disc(support);
        band.bands = {{0, c, P / (kPi * c * c), P / (kPi * c * c)}};
        const FieldSolved s = solved_ok(p);
        const Solved ref = solve_closed_form(band);
        ASSERT_TRUE(s.solution && ref.solution);
        EXPECT_EQ(s.harmonics, 1);
        const PointValues centre = ref.solution->at(0, false);
        for (double r : {0.0, 0.01, 0.02, 0.06, 0.3, kB})
            for (double t : {0.0, 2.0}) {
                const FieldValues v = s.solution->at(r, t);
                const PointValues e = ref.solution->at(r, false);
                EXPECT_NEAR(v.w, e.w, 1e-11 * centre.w) << r;
                EXPECT_NEAR(v.moment_r, e.moment_r, 1e-10 * std::fabs(centre.moment_r)) << r;
                EXPECT_NEAR(v.moment_t, e.moment_t, 1e-10 * std::fabs(centre.moment_r)) << r;
                EXPECT_NEAR(v.shear_r, e.shear, 1e-9 * P / (2 * kPi * c)) << r;
            }
    }
}

TEST(FieldSolver, BoltsUnderPressureShareTheLoad) {
    // A free disc on 8 bolts under uniform pressure: each takes an eighth;
    // with a linear pressure too the reactions balance its moment; w = 0
    // at every bolt.
    const double q = 1e5, g = 4e5, rb = 0.45;
    PlateSpec p = disc(PLATEBEND_FREE);
    p.point_supports = {{rb, 8, 0.1}};
    p.bands = {{0, kB, q, q}};
    const FieldSolved s = solved_ok(p);
    ASSERT_TRUE(s.solution);
    ASSERT_EQ(s.support_reactions.size(), 8u);
    const double total = q * kPi * kB * kB;
    for (double R : s.support_reactions) EXPECT_NEAR(R, total / 8, 1e-12 * total);
    PlateSpec tilted = p;
    tilted.bands.clear();
    tilted.linear_pressures = {{q, g, 0.0}};
    const FieldSolved t = solved_ok(tilted);
    ASSERT_TRUE(t.solution);
    double force = 0, mx = 0, my = 0;
    for (int k = 0; k < 8; ++k) {
        const double th = 0.1 + 2 * kPi * k / 8, R = t.support_reactions[static_cast<std::size_t>(k)];
        force += R;
        mx += R * rb * std::cos(th);
        my += R * rb * std::sin(th);
        EXPECT_NEAR(t.solution->at(rb, th).w, 0, 1e-10 * std::fabs(t.solution->at(0, 0).w));
    }
    EXPECT_NEAR(force, total, 1e-10 * total);
    EXPECT_NEAR(mx, g * kPi * std::pow(kB, 4) / 4, 1e-10 * total * kB);
    EXPECT_NEAR(my, 0, 1e-10 * total * kB);
    // At a bolt itself w = 0 and the moments are infinite, hogging.
    const FieldValues bolt = t.solution->at(rb, 0.1);
    EXPECT_NEAR(bolt.w, 0, 1e-10 * std::fabs(t.solution->at(0, 0).w));
    EXPECT_TRUE(std::isinf(bolt.moment_r) && bolt.moment_r < 0);
    EXPECT_TRUE(std::isinf(bolt.stress_eq));
    // The free edge: no reaction, Mr = 0 along it.
    EXPECT_EQ(t.solution->edge_reaction(true, 0.3), 0);
    const double mref = std::fabs(t.solution->at(0, 0).moment_r);
    for (double th : {0.0, 0.7, 2.0}) EXPECT_NEAR(t.solution->at(kB, th).moment_r, 0, 1e-9 * mref);
}

TEST(FieldSolver, ReciprocityAndBalanceOnAnnuli) {
    // Maxwell-Betti: the deflection at B under a load at A is the
    // deflection at A under the same load at B, for every support; the
    // edges' reactions add up to the load. Annuli reach the inner edge's
    // data (the loads' harmonics inside their circle).
    const double P = 100, c = 1e-7;
    struct Case {
        const char* name;
        EdgeSpec inner, outer;
    };
    const Case cases[] = {
        {"simply supported both", {PLATEBEND_SIMPLY_SUPPORTED, 0, 0, 0, 0},
         {PLATEBEND_SIMPLY_SUPPORTED, 0, 0, 0, 0}},
        {"clamped inside, free outside", {PLATEBEND_CLAMPED, 0, 0, 0, 0},
         {PLATEBEND_FREE, 0, 0, 0, 0}},
        {"guided outside", {PLATEBEND_SIMPLY_SUPPORTED, 0, 0, 0, 0},
         {PLATEBEND_GUIDED, 0, 0, 0, 0}},
        {"elastic outside", {PLATEBEND_FREE, 0, 0, 0, 0},
         {PLATEBEND_ELASTIC, 5e4, 0, 0, 0}},
    };
    const double rA = 0.2, tA = 0.4, rB = 0.38, tB = 2.2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PlateSpec p = disc(PLATEBEND_CLAMPED);
        p.inner_radius = 0.1;
        p.inner = k.inner;
        p.outer = k.outer;
        PlateSpec at_a = p, at_b = p;
        at_a.point_loads = {{P, rA, tA, c}};
        at_b.point_loads = {{P, rB, tB, c}};
        const FieldSolved sa = solved_ok(at_a), sb = solved_ok(at_b);
        ASSERT_TRUE(sa.solution && sb.solution);
        const double wab = sa.solution->at(rB, tB).w, wba = sb.solution->at(rA, tA).w;
        const double size = std::max(std::fabs(sa.solution->at(rA, tA).w), std::fabs(sb.solution->at(rB, tB).w));
        EXPECT_NEAR(wab, wba, 1e-9 * size);
        const int n = 1000;
        double total = 0;
        for (int j = 0; j < n; ++j) {
            const double t = 2 * kPi * j / n;
            total += sa.solution->edge_reaction(true, t) * kB + sa.solution->edge_reaction(false, t) * p.inner_radius;
        }
        total *= 2 * kPi / n;
        EXPECT_NEAR(total, P, 1e-9 * P);
    }
}

TEST(FieldSolver, ErrorEstimateBoundsTheErrorNearTheEdge) {
    // A load 0.02 from a clamped edge needs hundreds of harmonics; the
    // estimate still bounds the error against Michell's closed form, for w
    // and for the edge moment.
    const double P = 1000, c = 1e-8;
    for (double b0 : {0.3, 0.45, 0.48}) {
        SCOPED_TRACE(b0);
        PlateSpec p = disc(PLATEBEND_CLAMPED);
        p.point_loads = {{P, b0, 0.0, c}};
        const FieldSolved s = solved_ok(p);
        ASSERT_TRUE(s.solution);
        EXPECT_LE(s.outcome.error_estimate, 1e-9);
        const double under = P * std::pow(kB * kB - b0 * b0, 2) / (16 * kPi * kD * kB * kB);
        const double m0 = P * std::pow(kB * kB - b0 * b0, 2) / (4 * kPi * kB * kB * std::pow(kB - b0, 2));
        double err_w = 0, err_m = 0;
        for (double t = 0; t < 2 * kPi; t += 0.04) {
            for (double r = 0.0; r < kB; r += 0.01)
                if (std::hypot(r * std::cos(t) - b0, r * std::sin(t)) >= 3 * c)
                    err_w = std::max(err_w, std::fabs(s.solution->at(r, t).w - michell_w(P, kB, b0, r, t)));
            const double m = -P * std::pow(kB * kB - b0 * b0, 2) /
                             (4 * kPi * kB * kB * (kB * kB - 2 * kB * b0 * std::cos(t) + b0 * b0));
            err_m = std::max(err_m, std::fabs(s.solution->at(kB, t).moment_r - m));
        }
        EXPECT_LE(err_w / under, s.outcome.error_estimate);
        EXPECT_LE(err_m / m0, s.outcome.error_estimate);
    }
}

TEST(FieldSolver, HubRotationUnderALoadIsReciprocal) {
    // Betti between the hub's moment M alone (w1 at A) and a load P at A
    // with the hub free to turn (its rotation phi2): M phi2 = P w1(A).
    const double a = 0.1, M = 300, P = 700;
    PlateSpec p = disc(PLATEBEND_SIMPLY_SUPPORTED);
    p.inner_radius = a;
    p.inner = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
    p.has_hub = true;
    p.hub_moment = M;
    const FieldSolved moment = solved_ok(p);
    ASSERT_TRUE(moment.solution);
    for (double t : {0.0, 0.9, kPi / 2, 2.5}) {
        SCOPED_TRACE(t);
        PlateSpec load = p;
        load.hub_moment = 0;
        load.point_loads = {{P, 0.3, t, 1e-7}};
        const FieldSolved s = solved_ok(load);
        ASSERT_TRUE(s.solution);
        const double w1 = moment.solution->at(0.3, t).w;
        EXPECT_NEAR(M * s.hub_rotation, P * w1, 1e-9 * P * std::fabs(moment.solution->at(0.3, 0).w));
        EXPECT_NEAR(s.hub_stiffness, moment.hub_stiffness, 1e-12 * moment.hub_stiffness);
    }
}

TEST(FieldSolver, SupportsOnAHeldOrGuidedPlate) {
    // A simply supported disc under pressure q on a central point support:
    // w(0) of the pressure, q a^4 (5 + nu) / (64 D (1 + nu)), against that
    // of a central force, P a^2 (3 + nu) / (16 pi D (1 + nu)), gives
    // R = pi q a^2 (5 + nu) / (4 (3 + nu)).
    const double q = 2e4;
    PlateSpec p = disc(PLATEBEND_SIMPLY_SUPPORTED);
    p.bands = {{0, kB, q, q}};
    p.point_supports = {{0, 1, 0}};
    const FieldSolved s = solved_ok(p);
    ASSERT_TRUE(s.solution);
    ASSERT_EQ(s.support_reactions.size(), 1u);
    const double R = kPi * q * kB * kB * (5 + kNu) / (4 * (3 + kNu));
    EXPECT_NEAR(s.support_reactions[0], R, 1e-10 * R);
    // The edge takes the rest: 2 pi a times its reaction.
    EXPECT_NEAR(2 * kPi * kB * s.solution->edge_reaction(true, 1.0), q * kPi * kB * kB - R, 1e-9 * R);
    // A guided disc on three supports: no rigid tilt (the edge holds the
    // slope), the supports take the load, the edge's slope stays 0.
    PlateSpec guided = disc(PLATEBEND_GUIDED);
    guided.bands = {{0, kB, q, q}};
    guided.point_supports = {{0.3, 3, 0.2}};
    const FieldSolved g = solved_ok(guided);
    ASSERT_TRUE(g.solution);
    double total = 0;
    for (double r : g.support_reactions) total += r;
    EXPECT_NEAR(total, q * kPi * kB * kB, 1e-10 * total);
    const double size = std::fabs(g.solution->at(kB, 0).w);
    for (double t : {0.0, 1.1, 2.9}) EXPECT_NEAR(g.solution->at(kB, t).slope, 0, 1e-9 * size / kB);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.solution->at(0.3, 0.2 + 2 * kPi * k / 3).w, 0, 1e-10 * size);
}

TEST(FieldSolver, AxisymmetricActionsSuperpose) {
    // Bands, rings, an edge moment, a settlement and a temperature
    // difference keep their axisymmetric solution; a point load adds its
    // own field on top (linear theory).
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.inner_radius = 0.1;
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 150, 0, 0};
    p.outer = EdgeSpec{PLATEBEND_ELASTIC, 4e4, 0, 0, 1e-4};
    p.bands = {{0.1, 0.4, 1e4, 3e4}};
    p.rings = {{0.3, 2e3}};
    p.thermal_expansion = 1.2e-5;
    p.temperature_difference = 15;
    PlateSpec loaded = p;
    loaded.point_loads = {{400, 0.25, 1.3, 0.01}};
    PlateSpec alone = p;
    alone.bands.clear();
    alone.rings.clear();
    alone.inner.moment = 0;
    alone.outer.displacement = 0;
    alone.temperature_difference = 0;
    alone.point_loads = loaded.point_loads;
    const FieldSolved s = solved_ok(loaded), l = solved_ok(alone);
    const Solved axi = solve_closed_form(p);
    ASSERT_TRUE(s.solution && l.solution && axi.solution);
    for (double r : {0.1, 0.2, 0.35, kB})
        for (double t : {0.0, 1.0, 4.0}) {
            const FieldValues v = s.solution->at(r, t), u = l.solution->at(r, t);
            const PointValues e = axi.solution->at(r, false);
            const double wsize = std::fabs(axi.solution->at(0.1, false).w);
            const double msize = std::fabs(axi.solution->at(0.1, false).moment_t);
            EXPECT_NEAR(v.w, e.w + u.w, 1e-10 * wsize);
            EXPECT_NEAR(v.moment_r, e.moment_r + u.moment_r, 1e-9 * msize);
            EXPECT_NEAR(v.moment_t, e.moment_t + u.moment_t, 1e-9 * msize);
            EXPECT_NEAR(v.moment_rt, u.moment_rt, 1e-9 * msize);
        }
    // The outer edge's reaction: the axisymmetric one plus the load's.
    const double ring_share = static_cast<double>(axi.solution->support_force(true)) / (2 * kPi * kB);
    for (double t : {0.0, 2.0})
        EXPECT_NEAR(s.solution->edge_reaction(true, t), ring_share + l.solution->edge_reaction(true, t),
                    1e-9 * std::fabs(ring_share));
}

TEST(FieldSolver, NumericalHarmonicAgreesWithTheClosedForm) {
    // The annulus solved by the n = 1 harmonic's integration (numerical)
    // against the closed form: the hub's stiffness in closed form, and a
    // hydrostatic pressure's field.
    const double a = 0.1;
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.inner_radius = a;
    p.inner = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
    p.has_hub = true;
    p.hub_moment = 100;
    p.linear_pressures = {{5e3, 2e4, 0.8}};
    PlateSpec numerical = p;
    numerical.numerical = true;
    const FieldSolved s = solved_ok(numerical), exact = solved_ok(p);
    ASSERT_TRUE(s.solution && exact.solution);
    EXPECT_LE(s.outcome.error_estimate, 1e-8);
    const double a2 = a * a, b2 = kB * kB;
    const double K = 4 * kPi * kD * (a2 + b2) / ((a2 + b2) * std::log(kB / a) - (b2 - a2));
    EXPECT_NEAR(s.hub_stiffness, K, 1e-8 * K);
    EXPECT_NEAR(s.hub_rotation, exact.hub_rotation, 1e-8 * std::fabs(exact.hub_rotation));
    double wmax = 0, mmax = 0, qmax = 0;
    for (double r : {a, 0.2, 0.3, 0.4, kB})
        for (double t : {0.0, 1.0, 2.0, 4.0}) {
            const FieldValues e = exact.solution->at(r, t);
            wmax = std::max(wmax, std::fabs(e.w));
            mmax = std::max({mmax, std::fabs(e.moment_r), std::fabs(e.moment_t)});
            qmax = std::max(qmax, std::fabs(e.shear_r));
        }
    for (double r : {a, 0.2, 0.3, 0.4, kB})
        for (double t : {0.0, 1.0, 2.0, 4.0}) {
            const FieldValues v = s.solution->at(r, t), e = exact.solution->at(r, t);
            EXPECT_NEAR(v.w, e.w, 1e-8 * wmax);
            EXPECT_NEAR(v.moment_r, e.moment_r, 1e-8 * mmax);
            EXPECT_NEAR(v.moment_t, e.moment_t, 1e-8 * mmax);
            EXPECT_NEAR(v.moment_rt, e.moment_rt, 1e-8 * mmax);
            EXPECT_NEAR(v.shear_r, e.shear_r, 1e-8 * qmax);
            EXPECT_NEAR(v.shear_t, e.shear_t, 1e-8 * qmax);
        }
    for (double t : {0.0, 2.0})
        EXPECT_NEAR(s.solution->edge_reaction(true, t), exact.solution->edge_reaction(true, t),
                    1e-8 * std::fabs(exact.solution->edge_reaction(true, 0)));
}

TEST(FieldSolver, NumericalHarmonicIsReciprocalOnProfilesAndFoundations) {
    // Betti between the hub's moment M alone (w1 = f1(r) cos t) and a
    // linear pressure g r cos t with the hub free (its rotation phi2):
    // M phi2 = g pi \int_a^b r^2 f1(r) dr, whatever the plate's stiffness
    // or foundation.
    const double a = 0.1, M = 50, g = 1e4;
    PlateSpec base = disc(PLATEBEND_SIMPLY_SUPPORTED);
    base.inner_radius = a;
    base.inner = EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0};
    base.has_hub = true;
    PlateSpec profile = base, foundation = base;
    profile.profile = {{a, 0.02}, {0.3, 0.012}, {0.3, 0.01}, {kB, 0.008}};
    foundation.foundation = 5e7;
    for (const PlateSpec* plate : {&profile, &foundation}) {
        PlateSpec moment = *plate, pressure = *plate;
        moment.hub_moment = M;
        pressure.linear_pressures = {{0, g, 0}};
        const FieldSolved sm = solved_ok(moment), sp = solved_ok(pressure);
        ASSERT_TRUE(sm.solution && sp.solution);
        EXPECT_LE(sm.outcome.error_estimate, 1e-8);
        // Simpson's rule on 400 panels of the smooth f1 (its profile's
        // step at 0.3 is a panel edge).
        const int n = 400;
        const double hstep = (kB - a) / n;
        double integral = 0;
        for (int i = 0; i <= n; ++i) {
            const double r = a + hstep * i;
            const double wgt = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
            integral += wgt * r * r * sm.solution->at(r, 0).w;
        }
        integral *= hstep / 3;
        EXPECT_NEAR(M * sp.hub_rotation, g * kPi * integral, 1e-7 * std::fabs(g * kPi * integral));
        EXPECT_GT(sm.hub_stiffness, 0);
    }
}

TEST(FieldSolver, AskedForTheNumericalSolverASolidPlateKeepsItsHarmonics) {
    // A uniform disc with the numerical solver asked: the point load's
    // harmonics in closed form, the axisymmetric share integrated.
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.point_loads = {{300, 0.2, 0.4, 0.01}};
    p.bands = {{0, kB, 1e4, 1e4}};
    PlateSpec numerical = p;
    numerical.numerical = true;
    const FieldSolved s = solved_ok(numerical), e = solved_ok(p);
    ASSERT_TRUE(s.solution && e.solution);
    EXPECT_GT(s.outcome.error_estimate, e.outcome.error_estimate);
    const double size = std::fabs(e.solution->at(0.2, 0.4).w);
    for (double r : {0.0, 0.1, 0.3})
        EXPECT_NEAR(s.solution->at(r, 1.0).w, e.solution->at(r, 1.0).w, 1e-8 * size);
}

TEST(FieldSolver, NumericalHarmonicOnSolidDiscs) {
    // A profile of constant thickness: the linear load's closed form on a
    // clamped disc, q1 a^4 rho (1 - rho^2)^2 cos t / (192 D), from the
    // integration that starts near the centre.
    const double g = 4e4;
    PlateSpec flat = disc(PLATEBEND_CLAMPED);
    flat.profile = {{0, kH}, {kB, kH}};
    flat.linear_pressures = {{0, g, 0}};
    const FieldSolved s = solved_ok(flat);
    ASSERT_TRUE(s.solution);
    EXPECT_LE(s.outcome.error_estimate, 1e-8);
    const LinearLoadReference ref{g, -2 * kB * kB, kB * kB * kB * kB};
    double wmax = 0, mmax = 0;
    for (double r = 0.05; r <= kB; r += 0.05) {
        wmax = std::max(wmax, std::fabs(ref.w(r, 0)));
        mmax = std::max({mmax, std::fabs(ref.moment_r(r, 0)), std::fabs(ref.moment_t(r, 0))});
    }
    for (double r : {0.0, 1e-5, 0.05, 0.2, 0.4, kB})
        for (double t : {0.0, 1.0, 3.0}) {
            const FieldValues v = s.solution->at(r, t);
            if (r > 0) {
                EXPECT_NEAR(v.w, ref.w(r, t), 1e-8 * wmax) << r;
                EXPECT_NEAR(v.moment_r, ref.moment_r(r, t), 1e-8 * mmax) << r;
                EXPECT_NEAR(v.moment_rt, ref.moment_rt(r, t), 1e-8 * mmax) << r;
            } else {
                EXPECT_EQ(v.w, 0);
            }
        }
    // A tapered, simply supported disc: the edge's reactions carry the
    // load's moment g pi a^4 / 4 about the diameter theta = 90 degrees.
    PlateSpec tapered = disc(PLATEBEND_SIMPLY_SUPPORTED);
    tapered.profile = {{0, 0.02}, {kB, 0.008}};
    tapered.linear_pressures = {{1e3, g, 0}};
    const FieldSolved st = solved_ok(tapered);
    ASSERT_TRUE(st.solution);
    const int n = 16;
    double moment = 0;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * kPi * k / n;
        moment += st.solution->edge_reaction(true, t) * kB * std::cos(t);
    }
    moment *= 2 * kPi * kB / n;
    EXPECT_NEAR(moment, g * kPi * std::pow(kB, 4) / 4, 1e-8 * g * kPi * std::pow(kB, 4) / 4);
}

TEST(FieldSolver, StiffFoundationCarriesALinearPressureWhereItActs) {
    // On a Winkler foundation k, w = q / k solves D lap lap w + k w = q
    // exactly for a linear q (lap lap of r cos t is 0); the edges' share
    // decays over (D/k)^(1/4) = 50 mm here, to exp(-0.2 / 0.050 / sqrt 2),
    // about 6 %, 0.2 from both edges (a foundation of the wrong sign gives
    // another field altogether). A stiffer one would make the edges' share
    // smaller, and the integration's growth (below) larger.
    const double g = 1e5, k = 3e9;
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.inner_radius = 0.1;
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    p.foundation = k;
    p.linear_pressures = {{0, g, 0.5}};
    const FieldSolved s = solved_ok(p);
    ASSERT_TRUE(s.solution);
    EXPECT_LE(s.outcome.error_estimate, 1e-8);
    for (double t : {0.0, 0.5, 2.0, 3.5}) {
        const double expected = g * 0.3 * std::cos(t - 0.5) / k;
        EXPECT_NEAR(s.solution->at(0.3, t).w, expected, 0.15 * g * 0.3 / k);
    }
    // Much stiffer, the integration from the inner edge loses the digits
    // the edge conditions need (its solutions grow as exp(r / (D/k)^(1/4))):
    // refused, not guessed.
    p.foundation = 1e14;
    const FieldSolved stiff = solve_field(p);
    EXPECT_EQ(stiff.outcome.status, PLATEBEND_NOT_ACCURATE) << stiff.outcome.message;
}

TEST(FieldSolver, RefusesWhatItCannotBound) {
    struct Case {
        const char* name;
        PlateSpec plate;
        int status;
    };
    PlateSpec load = disc(PLATEBEND_CLAMPED);
    load.point_loads = {{100, 0.2, 0, 0.01}};
    PlateSpec profile = load;
    profile.profile = {{0, 0.01}, {kB, 0.02}};
    PlateSpec foundation = load;
    foundation.foundation = 1e6;
    PlateSpec no_contact = load;
    no_contact.point_loads[0].contact_radius = 0;
    PlateSpec off = load;
    off.point_loads[0].radius = 0.495;
    PlateSpec two_bolts = disc(PLATEBEND_FREE);
    two_bolts.point_supports = {{0.4, 2, 0}};
    two_bolts.bands = {{0, kB, 1e3, 1e3}};
    PlateSpec thick = disc(PLATEBEND_CLAMPED);
    thick.inner_radius = 0.1;
    thick.thick = true;
    thick.linear_pressures = {{0, 1e3, 0}};
    PlateSpec hub_free = disc(PLATEBEND_CLAMPED);
    hub_free.inner_radius = 0.1;
    hub_free.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    hub_free.has_hub = true;
    const Case cases[] = {
        {"profile", profile, PLATEBEND_INVALID_CASE},
        {"foundation", foundation, PLATEBEND_INVALID_CASE},
        {"no contact radius", no_contact, PLATEBEND_INVALID_CASE},
        {"off the plate", off, PLATEBEND_INVALID_CASE},
        {"two bolts on a free plate", two_bolts, PLATEBEND_PLATE_NOT_HELD},
        {"hub on a free inner edge", hub_free, PLATEBEND_INVALID_CASE},
        {"thick theory", thick, PLATEBEND_INVALID_CASE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldSolved s = solve_field(c.plate);
        EXPECT_EQ(s.outcome.status, c.status);
        EXPECT_STRNE(s.outcome.code, "");
        EXPECT_FALSE(s.outcome.message.empty());
        EXPECT_FALSE(s.solution);
    }
}

}  // namespace
}  // namespace platebend
