// SPDX-License-Identifier: MIT
// The exact modes of uniform thin plates against published tables (Leissa,
// NASA SP-160; the buckling loads of Timoshenko & Gere) and closed forms
// derived here: roots of J_1 for the guided and the clamped disc, the
// clamped disc's shape from libstdc++'s own Bessel functions, and a
// foundation's shift of omega^2. The roots of the full determinants, for
// every support pair, are held to 1e-9 against mpmath in modes/modes_test.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/plate_spec.h"
#include "solver/modes.h"

namespace platebend {
namespace {

// D = E h^3 / (12 (1 - nu^2)) = 1 and rho h = 1: the eigenvalue of a
// vibration is then its frequency parameter over a^2 (a = 1).
PlateSpec disc(int outer, double nu = 0.3) {
    PlateSpec p{};
    p.outer_radius = 1;
    p.thickness = 1;
    p.poisson_ratio = nu;
    p.youngs_modulus = 12 * (1 - nu * nu);
    p.outer = EdgeSpec{outer, 0, 0, 0, 0};
    p.inner = EdgeSpec{PLATEBEND_FREE, 0, 0, 0, 0};
    return p;
}

PlateSpec annulus(int inner, int outer, double b) {
    PlateSpec p = disc(outer);
    p.inner_radius = b;
    p.inner.support = inner;
    return p;
}

ModeAnalysis vibration(int modes = 10) {
    ModeAnalysis a;
    a.modes = modes;
    a.density = 1;
    return a;
}

ModeAnalysis buckling(double force, int modes = 4) {
    ModeAnalysis a;
    a.kind = ModeKind::buckling;
    a.modes = modes;
    a.outer_force = a.inner_force = force;
    return a;
}

ModesSolved solved_ok(const PlateSpec& p, const ModeAnalysis& a) {
    EXPECT_TRUE(has_exact_modes(p, a));
    ModesSolved s = solve_modes_exact(p, a);
    EXPECT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
    EXPECT_LE(s.outcome.error_estimate, 1e-9);
    EXPECT_EQ(static_cast<int>(s.modes.size()), a.modes);
    return s;
}

const PlateMode* find_mode(const ModesSolved& s, int n, int circles) {
    for (const PlateMode& m : s.modes)
        if (m.nodal_diameters == n && m.nodal_circles == circles) return &m;
    return nullptr;
}

// Zeros of J_1 (j_{1,1}, j_{1,2}) and J_2 (j_{2,1}), to 20 digits.
constexpr double kJ11 = 3.8317059702075123156;
constexpr double kJ12 = 7.0155866698156187535;
constexpr double kJ21 = 5.1356223018406825563;

struct Anchor {
    const char* what;
    PlateSpec plate;
    ModeAnalysis analysis;
    int n, circles;
    double parameter;  // omega a^2 sqrt(rho h / D), or N_cr a^2 / D
    double tolerance;  // relative: the table's digits, or 1e-10 for a closed form
};

TEST(ExactModes, PublishedAndClosedFormParameters) {
    const Anchor anchors[] = {
        // Leissa's table 2.1 (clamped), 2.3 (simply supported, nu = 0.3).
        {"clamped (0,0)", disc(PLATEBEND_CLAMPED), vibration(), 0, 0, 10.2158, 5e-6},
        {"clamped (1,0)", disc(PLATEBEND_CLAMPED), vibration(), 1, 0, 21.260, 5e-5},
        {"clamped (2,0)", disc(PLATEBEND_CLAMPED), vibration(), 2, 0, 34.877, 5e-5},
        {"clamped (0,1)", disc(PLATEBEND_CLAMPED), vibration(), 0, 1, 39.771, 5e-5},
        {"simply supported (0,0)", disc(PLATEBEND_SIMPLY_SUPPORTED), vibration(), 0, 0, 4.93515,
         2e-6},
        // Free disc, nu = 0.33 (Leissa table 2.4, after Itao & Crandall):
        // the translation and tilt are rigid; (2,0) is the lowest.
        {"free (2,0)", disc(PLATEBEND_FREE, 0.33), vibration(), 2, 0, 5.262, 2e-4},
        {"free (0,1)", disc(PLATEBEND_FREE, 0.33), vibration(), 0, 1, 9.068, 2e-4},
        {"free (1,1)", disc(PLATEBEND_FREE, 0.33), vibration(), 1, 1, 20.51, 5e-4},
        // A guided disc's axisymmetric modes: W' = 0 and V = 0 leave
        // J_1(lambda) I_1(lambda) = 0, so lambda^2 = j_{1,s}^2.
        {"guided (0,1)", disc(PLATEBEND_GUIDED), vibration(), 0, 1, kJ11 * kJ11, 1e-10},
        {"guided (0,2)", disc(PLATEBEND_GUIDED), vibration(), 0, 2, kJ12 * kJ12, 1e-10},
        // Buckling of a disc under a uniform radial edge compression: clamped
        // N a^2 / D = j_{1,1}^2 (n = 0) and j_{2,1}^2 (n = 1); simply
        // supported, nu = 0.3: 4.19779 (Timoshenko & Gere 9.2).
        {"buckling clamped (0,0)", disc(PLATEBEND_CLAMPED), buckling(-1), 0, 0, kJ11 * kJ11, 1e-10},
        {"buckling clamped (1,0)", disc(PLATEBEND_CLAMPED), buckling(-1), 1, 0, kJ21 * kJ21, 1e-10},
        {"buckling clamped (0,1)", disc(PLATEBEND_CLAMPED), buckling(-1), 0, 1, kJ12 * kJ12, 1e-10},
        {"buckling simply supported (0,0)", disc(PLATEBEND_SIMPLY_SUPPORTED), buckling(-1), 0, 0,
         4.19779, 3e-6},
    };
    for (const Anchor& c : anchors) {
        SCOPED_TRACE(c.what);
        const ModesSolved s = solved_ok(c.plate, c.analysis);
        const PlateMode* m = find_mode(s, c.n, c.circles);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->parameter, c.parameter, c.tolerance * c.parameter);
    }
}

TEST(ExactModes, LowestModesInOrderWithTheirCounts) {
    // The clamped disc's ten lowest (Leissa table 2.1), rising, with (n, s).
    const ModesSolved s = solved_ok(disc(PLATEBEND_CLAMPED), vibration(10));
    const int expected[10][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {3, 0},
                                 {1, 1}, {4, 0}, {2, 1}, {0, 2}, {5, 0}};
    const double table[10] = {10.2158, 21.260, 34.877, 39.771, 51.030,
                              60.829, 69.666, 84.583, 89.104, 90.739};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(s.modes[i].nodal_diameters, expected[i][0]) << i;
        EXPECT_EQ(s.modes[i].nodal_circles, expected[i][1]) << i;
        EXPECT_NEAR(s.modes[i].parameter, table[i], 6e-5 * table[i]) << i;
        if (i > 0) {
            EXPECT_LE(s.modes[i - 1].eigenvalue, s.modes[i].eigenvalue);
        }
    }
    EXPECT_EQ(s.rigid_modes, 0);
    // A limit on n keeps the axisymmetric ones only.
    ModeAnalysis a = vibration(3);
    a.max_nodal_diameters = 0;
    const ModesSolved axi = solved_ok(disc(PLATEBEND_CLAMPED), a);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(axi.modes[i].nodal_diameters, 0);
        EXPECT_EQ(axi.modes[i].nodal_circles, i);
    }
}

TEST(ExactModes, DimensionsOfTheEigenvalue) {
    // omega = lambda^2 / a^2 sqrt(D / (rho h)) with D, rho h and a not 1.
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.outer_radius = 50;
    p.thickness = 2;
    p.youngs_modulus = 200000;
    ModeAnalysis a = vibration(1);
    a.density = 7.85e-9;
    const ModesSolved s = solved_ok(p, a);
    const double D = 200000.0 * 8 / (12 * (1 - 0.09));
    const double omega = 10.215826229867 / (50.0 * 50) * std::sqrt(D / (7.85e-9 * 2));
    EXPECT_NEAR(s.modes[0].eigenvalue, omega, 1e-10 * omega);
    EXPECT_NEAR(s.modes[0].parameter, 10.215826229867, 1e-10);
}

TEST(ExactModes, FoundationShiftsOmegaSquared) {
    // omega^2 = omega0^2 + k / (rho h), for every edge.
    const double k = 37.5;
    const PlateSpec plates[] = {disc(PLATEBEND_CLAMPED), disc(PLATEBEND_SIMPLY_SUPPORTED),
                                disc(PLATEBEND_GUIDED), disc(PLATEBEND_FREE),
                                annulus(PLATEBEND_CLAMPED, PLATEBEND_FREE, 0.4),
                                annulus(PLATEBEND_FREE, PLATEBEND_FREE, 0.4)};
    for (const PlateSpec& bare : plates) {
        PlateSpec on = bare;
        on.foundation = k;
        const ModesSolved without = solved_ok(bare, vibration(6));
        const ModesSolved with = solved_ok(on, vibration(6 + without.rigid_modes));
        // The rigid modes become (0,0) and (1,0) at omega^2 = k / (rho h).
        ASSERT_EQ(with.rigid_modes, 0);
        std::size_t first = 0;
        for (int r = 0; r < without.rigid_modes; ++r, ++first) {
            EXPECT_EQ(with.modes[first].nodal_diameters, r);
            EXPECT_EQ(with.modes[first].nodal_circles, 0);
            EXPECT_DOUBLE_EQ(with.modes[first].eigenvalue, std::sqrt(k));
            EXPECT_NEAR(with.modes[first].shape->at(bare.outer_radius, false), 1, 1e-15);
        }
        for (std::size_t i = 0; i < without.modes.size(); ++i) {
            const PlateMode& m0 = without.modes[i];
            const PlateMode& m = with.modes[first + i];
            EXPECT_EQ(m.nodal_diameters, m0.nodal_diameters);
            EXPECT_EQ(m.nodal_circles, m0.nodal_circles);
            const double expect = std::sqrt(m0.eigenvalue * m0.eigenvalue + k);
            EXPECT_NEAR(m.eigenvalue, expect, 1e-12 * expect);
        }
    }
}

TEST(ExactModes, RigidModesOfPlatesNoEdgeHolds) {
    struct Case {
        PlateSpec plate;
        double prestress;
        int rigid;
    };
    const Case cases[] = {
        {disc(PLATEBEND_FREE), 0, 2},                                 // translation and tilt
        {disc(PLATEBEND_FREE), 0.5, 1},                               // tension: no tilt
        {disc(PLATEBEND_GUIDED), 0, 1},                               // translation only
        {annulus(PLATEBEND_FREE, PLATEBEND_FREE, 0.5), 0, 2},
        {annulus(PLATEBEND_GUIDED, PLATEBEND_FREE, 0.5), 0, 1},
        {annulus(PLATEBEND_FREE, PLATEBEND_SIMPLY_SUPPORTED, 0.5), 0, 0},
    };
    for (const Case& c : cases) {
        ModeAnalysis a = vibration(4);
        a.prestress = c.prestress;
        const ModesSolved s = solved_ok(c.plate, a);
        EXPECT_EQ(s.rigid_modes, c.rigid);
        for (const PlateMode& m : s.modes) EXPECT_GT(m.eigenvalue, 1e-3);
    }
}

TEST(ExactModes, ShapesScaledAndCounted) {
    // The clamped disc's (n, s) shape from libstdc++'s Bessel functions:
    // W = J_n(l r) I_n(l) - I_n(l r) J_n(l), scaled to its largest |W| = 1.
    const ModesSolved s = solved_ok(disc(PLATEBEND_CLAMPED), vibration(10));
    for (const PlateMode& m : s.modes) {
        SCOPED_TRACE(std::to_string(m.nodal_diameters) + "," + std::to_string(m.nodal_circles));
        const double l = std::sqrt(m.parameter);
        const unsigned n = static_cast<unsigned>(m.nodal_diameters);
        auto w = [&](double r) {
            return std::cyl_bessel_j(n, l * r) * std::cyl_bessel_i(n, l) -
                   std::cyl_bessel_i(n, l * r) * std::cyl_bessel_j(n, l);
        };
        double big = 0, at_big = 0;
        int changes = 0;
        double last = 0;
        for (int i = 0; i <= 4000; ++i) {
            const double r = i / 4000.0, v = w(r);
            if (std::fabs(v) > big) big = std::fabs(v), at_big = v;
            if (i > 0 && i < 4000 && std::fabs(v) > 1e-9) {
                if (last != 0 && (v > 0) != (last > 0)) ++changes;
                last = v;
            }
        }
        EXPECT_EQ(m.nodal_circles, changes);
        double largest = 0;
        for (int i = 0; i <= 50; ++i) {
            const double r = i / 50.0;
            const double expect = w(r) / at_big;  // positive where |W| is largest
            EXPECT_NEAR(m.shape->at(r, false), expect, 2e-7) << r;
            largest = std::max(largest, std::fabs(m.shape->at(r, false)));
        }
        EXPECT_LE(largest, 1 + 1e-12);
        EXPECT_EQ(m.shape->at(1, false), m.shape->at(1, false));  // finite
        EXPECT_NEAR(m.shape->at(1, false), 0, 1e-12);
    }
    // An annulus's shapes vanish on a held edge and reach 1 on the plate.
    const PlateSpec ring = annulus(PLATEBEND_SIMPLY_SUPPORTED, PLATEBEND_FREE, 0.3);
    const ModesSolved r = solved_ok(ring, vibration(6));
    for (const PlateMode& m : r.modes) {
        EXPECT_NEAR(m.shape->at(0.3, false), 0, 1e-10);
        double largest = -2;
        for (int i = 0; i <= 2000; ++i) {
            const double v = m.shape->at(0.3 + 0.7 * i / 2000, false);
            largest = std::max(largest, std::fabs(v));
            EXPECT_LE(std::fabs(v), 1 + 1e-12);
        }
        EXPECT_NEAR(largest, 1, 1e-6);
    }
}

TEST(ExactModes, PrestressRaisesAndLowersFrequencies) {
    // A tension raises each frequency, a compression lowers it, towards 0
    // at the buckling load j_{1,1}^2 (clamped, n = 0): the (0,0) mode's
    // omega^2 is linear in N near there, to first order.
    const PlateSpec p = disc(PLATEBEND_CLAMPED);
    double last = 0;
    for (double n : {-14.0, -10.0, -1.0, 0.0, 1.0, 10.0}) {
        ModeAnalysis a = vibration(1);
        a.prestress = n;
        const ModesSolved s = solved_ok(p, a);
        EXPECT_GT(s.modes[0].eigenvalue, last) << n;
        last = s.modes[0].eigenvalue;
    }
    // omega^2 vanishes linearly in N - N_cr.
    double omega2[2];
    for (int i = 0; i < 2; ++i) {
        ModeAnalysis near = vibration(1);
        near.prestress = -kJ11 * kJ11 * (1 - 1e-5 * (i + 1));
        const ModesSolved s = solved_ok(p, near);
        EXPECT_EQ(s.modes[0].nodal_diameters, 0);
        omega2[i] = s.modes[0].eigenvalue * s.modes[0].eigenvalue;
    }
    EXPECT_NEAR(omega2[1] / omega2[0], 2, 1e-3);
}

TEST(ExactModes, ThermalBucklingIsTheUniformForce) {
    // A disc held at its rim: N = -E h alpha dT / (1 - nu); the factor on
    // the rise is N_cr over that force.
    PlateSpec p = disc(PLATEBEND_CLAMPED);
    p.thermal_expansion = 1e-5;
    ModeAnalysis a;
    a.kind = ModeKind::buckling;
    a.modes = 1;
    a.temperature_rise = 2;
    a.outer_held = true;
    const ModesSolved s = solved_ok(p, a);
    const double force = p.youngs_modulus * 1 * 1e-5 * 2 / (1 - 0.3);
    EXPECT_NEAR(s.modes[0].eigenvalue, kJ11 * kJ11 / force, 1e-10 * kJ11 * kJ11 / force);
    EXPECT_NEAR(s.modes[0].parameter, kJ11 * kJ11, 1e-9);
}

TEST(ExactModes, RefusesWhatItCannotSolve) {
    struct Case {
        const char* what;
        PlateSpec plate;
        ModeAnalysis analysis;
        int status;
    };
    ModeAnalysis massless = vibration(4);
    massless.density = 0;
    ModeAnalysis too_many = vibration(1001);
    ModeAnalysis beyond = vibration(2);
    beyond.prestress = -kJ11 * kJ11 * 1.01;
    ModeAnalysis free_compressed = vibration(2);
    free_compressed.prestress = -1;
    const Case cases[] = {
        {"no density", disc(PLATEBEND_CLAMPED), massless, PLATEBEND_INVALID_CASE},
        {"1001 modes", disc(PLATEBEND_CLAMPED), too_many, PLATEBEND_INVALID_CASE},
        {"beyond buckling", disc(PLATEBEND_CLAMPED), beyond, PLATEBEND_INVALID_CASE},
        {"free plate compressed", disc(PLATEBEND_FREE), free_compressed, PLATEBEND_INVALID_CASE},
        {"buckling, not held", disc(PLATEBEND_GUIDED), buckling(-1), PLATEBEND_PLATE_NOT_HELD},
        {"buckling, stretched", disc(PLATEBEND_CLAMPED), buckling(1), PLATEBEND_INVALID_CASE},
        {"buckling, unloaded", disc(PLATEBEND_CLAMPED), buckling(0), PLATEBEND_INVALID_CASE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ModesSolved s = solve_modes_exact(c.plate, c.analysis);
        EXPECT_EQ(s.outcome.status, c.status);
        EXPECT_STRNE(s.outcome.code, "");
        EXPECT_FALSE(s.outcome.message.empty());
        EXPECT_TRUE(s.modes.empty());
    }
}

TEST(ExactModes, ClaimsUniformThinPlatesAndUniformFieldsOnly) {
    PlateSpec profiled = disc(PLATEBEND_CLAMPED);
    profiled.profile = {{0, 1}, {1, 0.5}};
    PlateSpec thick = disc(PLATEBEND_CLAMPED);
    thick.thick = true;
    PlateSpec founded = disc(PLATEBEND_CLAMPED);
    founded.foundation = 1;
    const PlateSpec ring = annulus(PLATEBEND_CLAMPED, PLATEBEND_CLAMPED, 0.5);
    ModeAnalysis lame = buckling(-1);
    lame.inner_force = -0.5;
    ModeAnalysis one_held;
    one_held.kind = ModeKind::buckling;
    one_held.temperature_rise = 1;
    one_held.outer_held = true;
    PlateSpec ring_alpha = ring;
    ring_alpha.thermal_expansion = 1e-5;
    ModeAnalysis both_held = one_held;
    both_held.inner_held = true;
    ModeAnalysis guided_compressed = vibration();
    guided_compressed.prestress = -1;

    EXPECT_FALSE(has_exact_modes(profiled, vibration()));
    EXPECT_FALSE(has_exact_modes(thick, vibration()));
    EXPECT_TRUE(has_exact_modes(founded, vibration()));
    EXPECT_FALSE(has_exact_modes(founded, buckling(-1)));
    EXPECT_TRUE(has_exact_modes(ring, buckling(-1)));
    EXPECT_FALSE(has_exact_modes(ring, lame));
    EXPECT_FALSE(has_exact_modes(ring_alpha, one_held));
    EXPECT_TRUE(has_exact_modes(ring_alpha, both_held));
    EXPECT_FALSE(has_exact_modes(disc(PLATEBEND_GUIDED), guided_compressed));
}

}  // namespace
}  // namespace platebend
