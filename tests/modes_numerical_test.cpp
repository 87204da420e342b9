// SPDX-License-Identifier: MIT
// The numerical modes solver against answers it does not use:
//
//  - uniform thin discs, clamped and simply supported: the roots of the
//    frequency equations in Bessel functions (std::cyl_bessel_j / _i),
//      clamped:  J_n(l) I_(n+1)(l) + I_n(l) J_(n+1)(l) = 0,
//      simply supported: J_(n+1)/J_n + I_(n+1)/I_n = 2 l / (1 - nu),
//    found here by bisection, l^2 = omega a^2 sqrt(rho h / D);
//  - buckling of the same discs under a uniform radial compression:
//      clamped J_1(k) = 0, simply supported k J_0(k) = (1 - nu) J_1(k),
//    N a^2 / D = k^2; the same field from a temperature rise with the edge
//    held, and in an annulus held at both edges (u = 0: a uniform field);
//  - a clamped annulus under equal edge forces (a uniform field): the
//    determinant of J_n(kr), Y_n(kr), r^n, r^-n (1, ln r for n = 0);
//  - a Winkler foundation adds k / (rho h) to omega^2 of every mode, whatever
//    the edges;
//  - thick (Mindlin, kappa = 5/6, rotary inertia) uniform discs, clamped and
//    simply supported (psi_theta held): the determinant of Mindlin's
//    solutions in Bessel functions, w = J_n(d1 r) and I_n(d2 r) with
//    psi = sigma grad w, and the rotation potential I_n(d3 r) (below the
//    thickness-shear cutoff), derived below;
//  - the tangent about a large-deflection state (a clamped disc, held in its
//    plane, under a pressure, deflected about twice its thickness): its
//    lowest frequency lies just below the Rayleigh quotient of the static
//    increment dw/dq (from two large-deflection solves, the tangent's own
//    static answer to a uniform pressure), which bounds it from above; and
//    above the frequency of the forces alone, as a prestress (the coupling
//    through w0' only adds stretching energy);
//  - an elastic edge tends to the simply supported one as its stiffness
//    falls and to the clamped one as it rises (the spring's sign).
// Each error is within 1e-7 and within the solver's own estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/plate_spec.h"
#include "platebend.h"
#include "solver/modes.h"
#include "solver/solve.h"
#include "solver/von_karman.h"

namespace platebend {
namespace {

constexpr double kE = 200000.0, kH = 10.0, kB = 100.0, kRho = 7.85e-9;

PlateSpec plate(double a, int inner, int outer, double nu = 0.3) {
    PlateSpec p{};
    p.inner_radius = a;
    p.outer_radius = kB;
    p.thickness = kH;
    p.youngs_modulus = kE;
    p.poisson_ratio = nu;
    p.inner = EdgeSpec{inner, 0, 0, 0, 0};
    p.outer = EdgeSpec{outer, 0, 0, 0, 0};
    p.divisions = 40;
    p.numerical = true;
    return p;
}

double rigidity(double nu) { return kE * kH * kH * kH / (12 * (1 - nu * nu)); }

ModeAnalysis vibration(int modes) {
    ModeAnalysis a;
    a.density = kRho;
    a.modes = modes;
    return a;
}

ModeAnalysis buckling(int modes, double outer_force, double inner_force = 0) {
    ModeAnalysis a;
    a.kind = ModeKind::buckling;
    a.modes = modes;
    a.outer_force = outer_force;
    a.inner_force = inner_force;
    return a;
}

// The k-th root (k = 0, 1, ...) of f above `from`, stepping by `step`.
double root(const std::function<double(double)>& f, double from, double step, int k) {
    double a = from, fa = f(a);
    for (int found = 0;; a += step) {
        const double b = a + step, fb = f(b);
        if ((fa < 0) != (fb < 0)) {
            if (found++ == k) {
                double lo = a, hi = b, flo = fa;
                for (int i = 0; i < 200; ++i) {
                    const double mid = 0.5 * (lo + hi), fm = f(mid);
                    if ((fm < 0) == (flo < 0)) {
                        lo = mid;
                        flo = fm;
                    } else {
                        hi = mid;
                    }
                }
                return 0.5 * (lo + hi);
            }
        }
        fa = fb;
    }
}

const PlateMode* find(const ModesSolved& s, int n, int circles) {
    for (const PlateMode& m : s.modes)
        if (m.nodal_diameters == n && m.nodal_circles == circles) return &m;
    return nullptr;
}

void expect_close(const ModesSolved& s, int n, int circles, double exact, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
    const PlateMode* m = find(s, n, circles);
    ASSERT_NE(m, nullptr) << "n " << n << " s " << circles;
    const double error = std::fabs(m->parameter - exact) / exact;
    EXPECT_LE(error, 1e-7) << "n " << n << " s " << circles << " " << m->parameter << " vs " << exact;
    EXPECT_LE(error, s.outcome.error_estimate) << "n " << n << " s " << circles;
}

double clamped_equation(int n, double l) {
    return std::cyl_bessel_j(n, l) * std::cyl_bessel_i(n + 1, l) +
           std::cyl_bessel_i(n, l) * std::cyl_bessel_j(n + 1, l);
}

double supported_equation(int n, double l, double nu) {
    // Times J_n I_n: no poles.
    const double jn = std::cyl_bessel_j(n, l), in = std::cyl_bessel_i(n, l);
    return std::cyl_bessel_j(n + 1, l) * in + std::cyl_bessel_i(n + 1, l) * jn -
           2 * l / (1 - nu) * jn * in;
}

TEST(ModesNumerical, UniformDiscsMatchTheBesselFrequencyEquations) {
    const double nu = 0.3;
    const ModesSolved clamped = solve_modes_numerical(plate(0, 0, PLATEBEND_CLAMPED, nu), vibration(12));
    const ModesSolved supported =
        solve_modes_numerical(plate(0, 0, PLATEBEND_SIMPLY_SUPPORTED, nu), vibration(12));
    ASSERT_EQ(clamped.modes.size(), 12u);
    // The values the literature quotes, to their digits.
    EXPECT_NEAR(clamped.modes[0].parameter, 10.2158, 1e-4);
    EXPECT_NEAR(clamped.modes[1].parameter, 21.260, 1e-3);
    EXPECT_NEAR(clamped.modes[2].parameter, 34.877, 1e-3);
    EXPECT_NEAR(clamped.modes[3].parameter, 39.771, 1e-3);
    EXPECT_NEAR(supported.modes[0].parameter, 4.93515, 1e-5);
    struct Case {
        int n, s;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{0, 1}, Case{3, 0}, Case{1, 1},
                         Case{0, 2}}) {
        const double lc = root([&](double l) { return clamped_equation(c.n, l); }, 0.5, 0.01, c.s);
        expect_close(clamped, c.n, c.s, lc * lc, "clamped");
        const double ls =
            root([&](double l) { return supported_equation(c.n, l, nu); }, 0.5, 0.01, c.s);
        expect_close(supported, c.n, c.s, ls * ls, "simply supported");
    }
    // The frequency itself: omega = l^2 sqrt(D / (rho h)) / a^2.
    EXPECT_NEAR(clamped.modes[0].eigenvalue,
                clamped.modes[0].parameter * std::sqrt(rigidity(nu) / (kRho * kH)) / (kB * kB),
                1e-9 * clamped.modes[0].eigenvalue);
    // Rising, and (n, s) each once.
    for (std::size_t i = 1; i < clamped.modes.size(); ++i)
        EXPECT_LE(clamped.modes[i - 1].eigenvalue, clamped.modes[i].eigenvalue);
}

TEST(ModesNumerical, ShapesAreScaledCountedAndMeetTheEdges) {
    const ModesSolved s = solve_modes_numerical(plate(30, PLATEBEND_FREE, PLATEBEND_CLAMPED), vibration(10));
    ASSERT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
    for (const PlateMode& m : s.modes) {
        double largest = 0;
        int changes = 0, sign = 0;
        for (int i = 0; i <= 2000; ++i) {
            const double r = 30 + 70.0 * i / 2000;
            const double w = m.shape->at(r, false);
            largest = std::fmax(largest, std::fabs(w));
            if (i == 0 || i == 2000 || std::fabs(w) < 1e-9) continue;
            const int here = w > 0 ? 1 : -1;
            if (sign != 0 && here != sign) ++changes;
            sign = here;
        }
        EXPECT_NEAR(largest, 1.0, 1e-6);
        EXPECT_EQ(changes, m.nodal_circles) << "n " << m.nodal_diameters;
        EXPECT_NEAR(m.shape->at(100, false), 0.0, 1e-7);
    }
}

TEST(ModesNumerical, UniformCompressionBucklesDiscsAtTheBesselRoots) {
    const double nu = 0.3;
    const double D = rigidity(nu);
    const double j1 = root([](double k) { return std::cyl_bessel_j(1, k); }, 1.0, 0.01, 0);
    const double ks = root(
        [&](double k) { return k * std::cyl_bessel_j(0, k) - (1 - nu) * std::cyl_bessel_j(1, k); },
        0.5, 0.01, 0);
    // Buckling of a disc with J_(n+1)(k) = 0 for the clamped one at every n.
    const double j2 = root([](double k) { return std::cyl_bessel_j(2, k); }, 1.0, 0.01, 0);
    const ModesSolved clamped = solve_modes_numerical(plate(0, 0, PLATEBEND_CLAMPED), buckling(3, -1.0));
    expect_close(clamped, 0, 0, j1 * j1, "clamped");
    expect_close(clamped, 1, 0, j2 * j2, "clamped, n = 1");
    EXPECT_NEAR(clamped.modes[0].parameter, 14.6820, 1e-4);
    EXPECT_NEAR(clamped.modes[0].eigenvalue, j1 * j1 * D / (kB * kB), 1e-7 * clamped.modes[0].eigenvalue);
    const ModesSolved supported =
        solve_modes_numerical(plate(0, 0, PLATEBEND_SIMPLY_SUPPORTED), buckling(2, -2.0));
    expect_close(supported, 0, 0, ks * ks, "simply supported");
    EXPECT_NEAR(supported.modes[0].parameter, 4.19779, 1e-5);
    // Twice the force: half the factor.
    EXPECT_NEAR(supported.modes[0].eigenvalue, ks * ks * D / (2 * kB * kB), 1e-7 * supported.modes[0].eigenvalue);

    // A temperature rise with the edge held: N = -E h alpha dT / (1 - nu).
    PlateSpec hot = plate(0, 0, PLATEBEND_CLAMPED);
    hot.thermal_expansion = 1.2e-5;
    ModeAnalysis rise = buckling(1, 0);
    rise.temperature_rise = 10;
    rise.outer_held = true;
    const ModesSolved thermal = solve_modes_numerical(hot, rise);
    expect_close(thermal, 0, 0, j1 * j1, "thermal");
    const double force = kE * kH * 1.2e-5 * 10 / (1 - nu);
    EXPECT_NEAR(thermal.modes[0].eigenvalue * force, j1 * j1 * D / (kB * kB), 1e-6 * force);
    // Not held: the plate expands freely and nothing compresses it.
    rise.outer_held = false;
    EXPECT_EQ(solve_modes_numerical(hot, rise).outcome.status, PLATEBEND_NOT_ACCURATE);
}

// A clamped annulus under a uniform compression N = k^2 D: W = A J_n(kr) +
// B Y_n(kr) + C r^n + E r^-n (C + E ln r for n = 0), clamped at both edges.
double annulus_buckling_equation(int n, double a, double b, double k) {
    auto column = [&](double r, int which, bool slope) -> double {
        const double x = k * r;
        switch (which) {
            case 0:
                return slope ? k * (n * std::cyl_bessel_j(n, x) / x - std::cyl_bessel_j(n + 1, x))
                             : std::cyl_bessel_j(n, x);
            case 1:
                return slope ? k * (n * std::cyl_neumann(n, x) / x - std::cyl_neumann(n + 1, x))
                             : std::cyl_neumann(n, x);
            case 2: return n == 0 ? (slope ? 0.0 : 1.0) : (slope ? n * std::pow(r, n - 1) : std::pow(r, n));
            default:
                return n == 0 ? (slope ? 1 / r : std::log(r))
                              : (slope ? -n * std::pow(r, -n - 1) : std::pow(r, -n));
        }
    };
    double m[4][4];
    const double radii[2] = {a, b};
    for (int e = 0; e < 2; ++e)
        for (int j = 0; j < 4; ++j) {
            m[2 * e][j] = column(radii[e], j, false);
            m[2 * e + 1][j] = column(radii[e], j, true);
        }
    // Gaussian elimination with partial pivoting: the determinant.
    double det = 1;
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
        if (p != c) {
            for (int j = 0; j < 4; ++j) std::swap(m[p][j], m[c][j]);
            det = -det;
        }
        det *= m[c][c];
        for (int r = c + 1; r < 4; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int j = c; j < 4; ++j) m[r][j] -= f * m[c][j];
        }
    }
    return det;
}

TEST(ModesNumerical, UniformlyCompressedAnnuliBuckleAtTheirDeterminantsRoots) {
    const double a = 40;
    // Equal edge forces, and a rise with both edges held: both uniform.
    const ModesSolved forces =
        solve_modes_numerical(plate(a, PLATEBEND_CLAMPED, PLATEBEND_CLAMPED), buckling(8, -1.0, -1.0));
    PlateSpec hot = plate(a, PLATEBEND_CLAMPED, PLATEBEND_CLAMPED);
    hot.thermal_expansion = 1e-5;
    ModeAnalysis rise = buckling(8, 0);
    rise.temperature_rise = 5;
    rise.inner_held = rise.outer_held = true;
    const ModesSolved thermal = solve_modes_numerical(hot, rise);
    // A narrow annulus: its lowest modes lie close together over n.
    for (int n = 0; n <= 4; ++n) {
        // In r / b units: k b.
        const double k = root([&](double kb) { return annulus_buckling_equation(n, a / kB, 1.0, kb); },
                              1.0, 0.01, 0);
        const ModesSolved* both[2] = {&forces, &thermal};
        for (const ModesSolved* s : both) {
            ASSERT_EQ(s->outcome.status, PLATEBEND_OK) << s->outcome.message;
            const PlateMode* m = find(*s, n, 0);
            ASSERT_NE(m, nullptr) << "n " << n;
            const double error = std::fabs(m->parameter - k * k) / (k * k);
            EXPECT_LE(error, 1e-7) << "n " << n;
            EXPECT_LE(error, s->outcome.error_estimate) << "n " << n;
        }
    }
}

TEST(ModesNumerical, AFoundationAddsItsStiffnessOverTheMassToEveryOmegaSquared) {
    struct Case {
        double a;
        int inner, outer;
        double stiffness;
    };
    const double k = 0.05;  // N / mm^3
    for (const Case c : {Case{0, 0, PLATEBEND_CLAMPED, 0}, Case{0, 0, PLATEBEND_FREE, 0},
                         Case{0, 0, PLATEBEND_GUIDED, 0},
                         Case{30, PLATEBEND_SIMPLY_SUPPORTED, PLATEBEND_FREE, 0},
                         Case{30, PLATEBEND_FREE, PLATEBEND_ELASTIC, 2e5},
                         Case{30, PLATEBEND_GUIDED, PLATEBEND_GUIDED, 0}}) {
        SCOPED_TRACE(testing::Message() << "a " << c.a << " supports " << c.inner << " " << c.outer);
        PlateSpec bare = plate(c.a, c.inner, c.outer);
        bare.outer.stiffness = c.stiffness;
        PlateSpec bedded = bare;
        bedded.foundation = k;
        const ModesSolved s0 = solve_modes_numerical(bare, vibration(8));
        const ModesSolved s1 = solve_modes_numerical(bedded, vibration(8 + s0.rigid_modes));
        ASSERT_EQ(s0.outcome.status, PLATEBEND_OK) << s0.outcome.message;
        ASSERT_EQ(s1.outcome.status, PLATEBEND_OK) << s1.outcome.message;
        EXPECT_EQ(s1.rigid_modes, 0);
        const double shift = k / (kRho * kH);
        // The rigid modes are real modes on a foundation, at k / (rho h).
        for (int n = 0; n < s0.rigid_modes; ++n) {
            const PlateMode* m = find(s1, n, 0);
            ASSERT_NE(m, nullptr) << "rigid " << n;
            EXPECT_NEAR(m->eigenvalue * m->eigenvalue, shift, 1e-7 * shift);
        }
        for (const PlateMode& m0 : s0.modes) {
            const PlateMode* m1 = find(s1, m0.nodal_diameters, m0.nodal_circles);
            ASSERT_NE(m1, nullptr) << m0.nodal_diameters << " " << m0.nodal_circles;
            const double expected = m0.eigenvalue * m0.eigenvalue + shift;
            const double error = std::fabs(m1->eigenvalue * m1->eigenvalue - expected) / expected;
            EXPECT_LE(error, 2e-7);
            EXPECT_LE(error, 2 * (s0.outcome.error_estimate + s1.outcome.error_estimate));
        }
    }
}

TEST(ModesNumerical, RigidModesAreLeftOutOnlyWhereNothingHoldsThePlate) {
    struct Case {
        double a;
        int inner, outer;
        double prestress;
        int rigid;
    };
    for (const Case c : {Case{0, 0, PLATEBEND_FREE, 0, 2}, Case{0, 0, PLATEBEND_FREE, 5, 1},
                         Case{30, PLATEBEND_FREE, PLATEBEND_FREE, 0, 2},
                         Case{30, PLATEBEND_GUIDED, PLATEBEND_FREE, 0, 1},
                         Case{0, 0, PLATEBEND_GUIDED, 0, 1},
                         Case{30, PLATEBEND_CLAMPED, PLATEBEND_FREE, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "a " << c.a << " supports " << c.inner << " " << c.outer
                                        << " N " << c.prestress);
        ModeAnalysis a = vibration(6);
        a.prestress = c.prestress;
        const ModesSolved s = solve_modes_numerical(plate(c.a, c.inner, c.outer), a);
        ASSERT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
        EXPECT_EQ(s.rigid_modes, c.rigid);
        // Every n's circles run from 0, or from 1 past a rigid mode.
        for (const PlateMode& m : s.modes) {
            if (m.nodal_circles == 0) continue;
            EXPECT_TRUE(find(s, m.nodal_diameters, m.nodal_circles - 1) != nullptr ||
                        (m.nodal_circles == 1 && m.nodal_diameters < c.rigid))
                << m.nodal_diameters << " " << m.nodal_circles;
        }
    }
}

TEST(ModesNumerical, AFreeDiscHasThePublishedFrequencies) {
    // nu = 0.3 (Leissa, Vibration of Plates, NASA SP-160, table 2.3).
    const ModesSolved s = solve_modes_numerical(plate(0, 0, PLATEBEND_FREE), vibration(4));
    ASSERT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
    EXPECT_EQ(s.rigid_modes, 2);
    struct Case {
        int n, s;
        double value;
    };
    const Case cases[] = {{2, 0, 5.358}, {0, 1, 9.003}, {3, 0, 12.439}, {1, 1, 20.475}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.modes[i].nodal_diameters, cases[i].n);
        EXPECT_EQ(s.modes[i].nodal_circles, cases[i].s);
        EXPECT_NEAR(s.modes[i].parameter, cases[i].value, 1e-3);
    }
}

TEST(ModesNumerical, AnElasticEdgeLiesBetweenTheSupportedAndTheClampedEdge) {
    for (const bool outer : {true, false}) {
        SCOPED_TRACE(outer ? "outer" : "inner");
        auto with = [&](int support, double stiffness) {
            PlateSpec p = outer ? plate(40, PLATEBEND_CLAMPED, support) : plate(40, support, PLATEBEND_CLAMPED);
            (outer ? p.outer : p.inner).stiffness = stiffness;
            const ModesSolved s = solve_modes_numerical(p, vibration(3));
            EXPECT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
            return s.modes.empty() ? 0.0 : s.modes.front().parameter;
        };
        const double supported = with(PLATEBEND_SIMPLY_SUPPORTED, 0);
        const double clamped = with(PLATEBEND_CLAMPED, 0);
        const double D = rigidity(0.3);
        EXPECT_NEAR(with(PLATEBEND_ELASTIC, 0), supported, 1e-9 * supported);
        const double soft = with(PLATEBEND_ELASTIC, D / kB);
        const double stiff = with(PLATEBEND_ELASTIC, 1e9 * D / kB);
        EXPECT_GT(soft, supported * (1 + 1e-3));
        EXPECT_LT(soft, clamped * (1 - 1e-3));
        EXPECT_NEAR(stiff, clamped, 1e-6 * clamped);
    }
}

// Mindlin's frequency determinant for a uniform disc of radius 1, D = 1,
// rho h = 1, thickness h: omega = mu. `clamped`: W = R = Th = 0; else
// W = Mr = Th = 0 at r = 1.
double mindlin_equation(int n, double h, bool clamped, double mu) {
    const double nu = 0.3, w2 = mu * mu;
    const double inertia = h * h / 12, kgh = 5 * (1 - nu) / (h * h);
    // kgh X^2 - X w2 (1 + kgh I) + w2 (I w2 - kgh) = 0 (D = rho h = 1).
    const double b = w2 * (1 + kgh * inertia), c = w2 * (inertia * w2 - kgh);
    const double root = std::sqrt(b * b - 4 * kgh * c);
    const double xs[2] = {(b + root) / (2 * kgh), (b - root) / (2 * kgh)};
    double m[3][3];
    const double nd = n;
    for (int i = 0; i < 2; ++i) {
        const double x = xs[i], d = std::sqrt(std::fabs(x));
        const double f = x > 0 ? std::cyl_bessel_j(n, d) : std::cyl_bessel_i(n, d);
        const double df = x > 0 ? d * (nd * std::cyl_bessel_j(n, d) / d - std::cyl_bessel_j(n + 1, d))
                                : d * (nd * std::cyl_bessel_i(n, d) / d + std::cyl_bessel_i(n + 1, d));
        const double ddf = -df - (x - nd * nd) * f;
        const double sigma = w2 / (kgh * x) - 1;
        m[0][i] = f;
        m[1][i] = clamped ? sigma * df : sigma * (ddf + nu * (df - nd * nd * f));
        m[2][i] = -sigma * nd * f;
    }
    const double beta = std::sqrt((kgh - inertia * w2) * 2 / (1 - nu));
    const double g = std::cyl_bessel_i(n, beta);
    const double dg = beta * (nd * g / beta + std::cyl_bessel_i(n + 1, beta));
    m[0][2] = 0;
    m[1][2] = clamped ? nd * g : nd * (1 - nu) * (dg - g);
    m[2][2] = -dg;
    if (n == 0) return m[0][0] * m[1][1] - m[0][1] * m[1][0];
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST(ModesNumerical, ThickDiscsMatchMindlinsDeterminant) {
    for (const double ratio : {0.1, 0.2}) {
        for (const bool clamped : {true, false}) {
            SCOPED_TRACE(testing::Message() << "h/a " << ratio << (clamped ? " clamped" : " supported"));
            PlateSpec p = plate(0, 0, clamped ? PLATEBEND_CLAMPED : PLATEBEND_SIMPLY_SUPPORTED);
            p.thickness = ratio * kB;
            p.thick = true;
            const ModesSolved s = solve_modes_numerical(p, vibration(8));
            ASSERT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
            struct Case {
                int n, s;
            };
            for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{0, 1}, Case{3, 0}}) {
                const double mu = root([&](double m) { return mindlin_equation(c.n, ratio, clamped, m); },
                                       1.0, 0.02, c.s);
                expect_close(s, c.n, c.s, mu, "mindlin");
            }
            // Shear and rotary inertia lower every mode below the thin one.
            p.thick = false;
            const ModesSolved thin = solve_modes_numerical(p, vibration(8));
            for (std::size_t i = 0; i < 5; ++i) EXPECT_LT(s.modes[i].parameter, thin.modes[i].parameter);
        }
    }
}

TEST(ModesNumerical, TheTangentAboutADeflectedStateLiesBelowTheStaticIncrementsQuotient) {
    PlateSpec p = plate(0, 0, PLATEBEND_CLAMPED);
    p.thickness = 1.0;
    p.divisions = 20;
    const double q = 0.05;  // w about 2 h
    LargeDeflectionSpec large;
    large.outer = InPlane::held;
    auto solve_at = [&](double load) {
        PlateSpec loaded = p;
        loaded.bands = {BandLoad{0, kB, load, load}};
        return solve_general(loaded, &large);
    };
    const Solved state = solve_at(q);
    ASSERT_EQ(state.outcome.status, PLATEBEND_OK) << state.outcome.message;
    const double dq = 1e-4 * q;
    const Solved up = solve_at(q + dq), down = solve_at(q - dq);
    ASSERT_EQ(up.outcome.status, PLATEBEND_OK);
    ASSERT_EQ(down.outcome.status, PLATEBEND_OK);
    EXPECT_GT(state.solution->at(0, false).w, 1.5 * p.thickness);
    // The Rayleigh quotient of the increment: K dw = dq, so
    // omega^2 <= \int dq dw r dr / \int rho h dw^2 r dr.
    double top = 0, bottom = 0;
    const int samples = 4000;
    for (int i = 0; i <= samples; ++i) {
        const double r = kB * i / samples, weight = (i == 0 || i == samples ? 0.5 : 1.0) * r;
        const double dw = (up.solution->at(r, false).w - down.solution->at(r, false).w) / (2 * dq);
        top += dw * weight;
        bottom += kRho * p.thickness * dw * dw * weight;
    }
    const double bound = top / bottom;
    ModeAnalysis a = vibration(4);
    a.outer_held = true;
    const ModesSolved tangent = solve_modes_numerical(p, a, state.solution.get());
    ASSERT_EQ(tangent.outcome.status, PLATEBEND_OK) << tangent.outcome.message;
    const PlateMode* first = find(tangent, 0, 0);
    ASSERT_NE(first, nullptr);
    const double w2 = first->eigenvalue * first->eigenvalue;
    EXPECT_LE(w2, bound * (1 + 1e-5));
    EXPECT_GE(w2, 0.95 * bound);
    // Stiffer than the flat plate, and than its forces alone as a prestress.
    const ModesSolved flat = solve_modes_numerical(p, vibration(4));
    EXPECT_GT(first->eigenvalue, 1.2 * find(flat, 0, 0)->eigenvalue);
    // The same state, its in-plane perturbation left free at the edge: no
    // coupling can stretch the plate there, and the forces act alone.
    ModeAnalysis free_edge = a;
    free_edge.outer_held = false;
    const ModesSolved relaxed = solve_modes_numerical(p, free_edge, state.solution.get());
    ASSERT_EQ(relaxed.outcome.status, PLATEBEND_OK) << relaxed.outcome.message;
    EXPECT_LT(find(relaxed, 0, 0)->eigenvalue, first->eigenvalue);
    // Every n comes: the n >= 1 modes see the forces as a prestress.
    EXPECT_NE(find(tangent, 1, 0), nullptr);
}

TEST(ModesNumerical, RefusesWhatItCannotAnswer) {
    // Buckling with no edge holding the deflection.
    EXPECT_EQ(solve_modes_numerical(plate(30, PLATEBEND_FREE, PLATEBEND_GUIDED), buckling(2, -1)).outcome.status,
              PLATEBEND_NOT_ACCURATE);
    // A tension does not buckle.
    const ModesSolved pulled = solve_modes_numerical(plate(0, 0, PLATEBEND_CLAMPED), buckling(2, 1));
    EXPECT_EQ(pulled.outcome.status, PLATEBEND_NOT_ACCURATE);
    EXPECT_STREQ(pulled.outcome.code, "not_accurate");
    EXPECT_FALSE(pulled.outcome.message.empty());
    // Vibration without a mass.
    EXPECT_EQ(solve_modes_numerical(plate(0, 0, PLATEBEND_CLAMPED), ModeAnalysis{}).outcome.status,
              PLATEBEND_NOT_ACCURATE);
}

TEST(ModesNumerical, AStepOfNoHeightIsTheUniformPlate) {
    PlateSpec p = plate(20, PLATEBEND_SIMPLY_SUPPORTED, PLATEBEND_CLAMPED);
    const ModesSolved uniform = solve_modes_numerical(p, vibration(6));
    p.profile = {{20, kH}, {55, kH}, {55, kH}, {100, kH}};
    const ModesSolved stepped = solve_modes_numerical(p, vibration(6));
    ASSERT_EQ(stepped.outcome.status, PLATEBEND_OK) << stepped.outcome.message;
    ASSERT_EQ(stepped.modes.size(), uniform.modes.size());
    for (std::size_t i = 0; i < stepped.modes.size(); ++i)
        EXPECT_NEAR(stepped.modes[i].parameter, uniform.modes[i].parameter,
                    2 * uniform.outcome.error_estimate * uniform.modes[i].parameter);
}

}  // namespace
}  // namespace platebend
