// SPDX-License-Identifier: MIT
// The one contract of the general-plate solvers (closed form, numerical,
// von Karman): the same outcome and a solution evaluated anywhere; and the
// extremes the run takes from the solution, not from the rows, against a
// closed form derived here on its own (a simply supported annulus under a
// uniform pressure, Timoshenko's general solution of D lap(lap(w)) = q).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/plate_spec.h"
#include "model/result.h"
#include "run/case_run.h"
#include "solver/solve.h"

namespace platebend {
namespace {

using LD = long double;

constexpr double kA = 20, kB = 100, kH = 2, kE = 200000, kNu = 0.3, kQ = 1e-4;

PlateSpec annulus(int divisions) {
    PlateSpec p{};
    p.inner_radius = kA;
    p.outer_radius = kB;
    p.thickness = kH;
    p.youngs_modulus = kE;
    p.poisson_ratio = kNu;
    p.inner = EdgeSpec{PLATEBEND_SIMPLY_SUPPORTED, 0, 0, 0, 0};
    p.outer = EdgeSpec{PLATEBEND_SIMPLY_SUPPORTED, 0, 0, 0, 0};
    p.bands = {{kA, kB, kQ, kQ}};
    p.divisions = divisions;
    return p;
}

// w = q r^4 / (64 D) + c0 + c1 r^2 + c2 ln r + c3 r^2 ln r with w and Mr
// zero at both edges; Mr = -D (w'' + nu w'/r), Mt = -D (w'/r + nu w'').
struct Reference {
    LD D, c[4];

    Reference() {
        D = static_cast<LD>(kE) * kH * kH * kH / (12 * (1 - static_cast<LD>(kNu) * kNu));
        LD m[4][5];
        int row = 0;
        for (const LD r : {static_cast<LD>(kA), static_cast<LD>(kB)}) {
            const LD L = std::log(r);
            const LD w[5] = {1, r * r, L, r * r * L, -kQ * r * r * r * r / (64 * D)};
            const LD mr[5] = {0, 2 + 2 * kNu, (kNu - 1) / (r * r), 2 * L + 3 + kNu * (2 * L + 1),
                              -(3 + kNu) * kQ * r * r / (16 * D)};
            for (int j = 0; j < 5; ++j) m[row][j] = w[j], m[row + 1][j] = mr[j];
            row += 2;
        }
        for (int k = 0; k < 4; ++k) {  // elimination with partial pivoting
            int pivot = k;
            for (int i = k + 1; i < 4; ++i)
                if (std::fabs(m[i][k]) > std::fabs(m[pivot][k])) pivot = i;
            for (int j = 0; j < 5; ++j) std::swap(m[k][j], m[pivot][j]);
            for (int i = k + 1; i < 4; ++i) {
                const LD f = m[i][k] / m[k][k];
                for (int j = k; j < 5; ++j) m[i][j] -= f * m[k][j];
            }
        }
        for (int k = 3; k >= 0; --k) {
            LD s = m[k][4];
            for (int j = k + 1; j < 4; ++j) s -= m[k][j] * c[j];
            c[k] = s / m[k][k];
        }
    }

    // |w|, sigma_eq, |sigma_r|, |sigma_t| at r.
    void at(LD r, LD out[4]) const {
        const LD L = std::log(r);
        const LD w = kQ * r * r * r * r / (64 * D) + c[0] + c[1] * r * r + c[2] * L + c[3] * r * r * L;
        const LD w1 = kQ * r * r * r / (16 * D) + 2 * c[1] * r + c[2] / r + c[3] * (2 * r * L + r);
        const LD w2 = 3 * kQ * r * r / (16 * D) + 2 * c[1] - c[2] / (r * r) + c[3] * (2 * L + 3);
        const LD sr = 6 * -D * (w2 + kNu * w1 / r) / (kH * kH);
        const LD st = 6 * -D * (w1 / r + kNu * w2) / (kH * kH);
        out[0] = std::fabs(w);
        out[1] = std::sqrt(sr * sr - sr * st + st * st);
        out[2] = std::fabs(sr);
        out[3] = std::fabs(st);
    }

    // The largest of quantity q and its radius: a fine search, then golden
    // sections about its best point.
    void extreme(int q, LD& value, LD& radius) const {
        constexpr int kSteps = 20000;
        LD best = -1, best_r = kA, v[4];
        for (int i = 0; i <= kSteps; ++i) {
            const LD r = kA + (kB - kA) * static_cast<LD>(i) / kSteps;
            at(r, v);
            if (v[q] > best) best = v[q], best_r = r;
        }
        LD lo = std::fmax(static_cast<LD>(kA), best_r - (kB - kA) / kSteps);
        LD hi = std::fmin(static_cast<LD>(kB), best_r + (kB - kA) / kSteps);
        const LD g = (std::sqrt(5.0L) - 1) / 2;
        for (int i = 0; i < 120; ++i) {
            const LD x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
            LD v1[4], v2[4];
            at(x1, v1);
            at(x2, v2);
            if (v1[q] > v2[q]) hi = x2; else lo = x1;
        }
        const LD r = (lo + hi) / 2;
        at(r, v);
        value = std::fmax(v[q], best);
        radius = v[q] >= best ? r : best_r;
    }
};

struct Extremes {
    platebend_extreme e[4];
};

Extremes extremes_of(const platebend_case_summary& s) {
    return Extremes{{s.w, s.stress_eq, s.stress_r, s.stress_t}};
}

// ---- The outcome ------------------------------------------------------------

TEST(SolverContract, EverySolverAnswersWithTheSameOutcomeAndSolution) {
    const PlateSpec p = annulus(3);
    PlateSpec numerical = p;
    numerical.numerical = true;
    LargeDeflectionSpec large;
    large.inner = large.outer = InPlane::free;
    struct Case {
        const char* name;
        const PlateSpec* plate;
        const LargeDeflectionSpec* large;
        SolverKind kind;
        double estimate_below, agree;  // the stated accuracy; agreement with the reference
        bool iterates;                 // a residual of its own
    };
    // In large deflection w/h is about 2e-3 here: the membrane's share
    // (w/h)^2 stays below 1e-5.
    const Case cases[] = {
        {"closed form", &p, nullptr, SolverKind::closed_form, 1e-13, 1e-12, false},
        {"numerical", &numerical, nullptr, SolverKind::numerical, 1e-8, 1e-8, false},
        {"large deflection", &p, &large, SolverKind::large, 1e-6, 1e-3, true},
    };
    const Reference ref;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(solver_for(*c.plate, c.large), c.kind);
        const Solved s = solve_general(*c.plate, c.large);
        ASSERT_EQ(s.outcome.status, PLATEBEND_OK) << s.outcome.message;
        EXPECT_STREQ(s.outcome.code, "");
        EXPECT_EQ(s.outcome.message, "");
        EXPECT_GT(s.outcome.error_estimate, 0);
        EXPECT_LT(s.outcome.error_estimate, c.estimate_below);
        if (c.iterates) {
            EXPECT_GT(s.outcome.residual, 0);
            EXPECT_LT(s.outcome.residual, 1e-8);
        } else {
            EXPECT_EQ(s.outcome.residual, 0);
        }
        ASSERT_TRUE(s.solution);
        // Anywhere, not only at the rows.
        for (const double r : {21.5, 47.0, 63.3, 99.0}) {
            LD v[4];
            ref.at(r, v);
            const PointValues at = s.solution->at(r, false);
            EXPECT_NEAR(std::fabs(at.w), static_cast<double>(v[0]), c.agree * static_cast<double>(v[0])) << r;
            EXPECT_NEAR(std::fabs(at.stress_t), static_cast<double>(v[3]),
                        c.agree * static_cast<double>(v[3])) << r;
        }
        // The supports take the load between them.
        const double total = kQ * 3.14159265358979323846 * (kB * kB - kA * kA);
        EXPECT_NEAR(static_cast<double>(s.solution->support_force(false) +
                                        s.solution->support_force(true)),
                    total, c.agree * total);
    }
}

TEST(SolverContract, ARefusalGivesItsStatusCodeAndSentence) {
    // A foundation so stiff that the numerical solver's parts outgrow
    // double; a plate whose linear deflection is 1e9 thicknesses.
    PlateSpec stiff = annulus(3);
    stiff.inner_radius = 0;
    stiff.inner.support = PLATEBEND_FREE;
    stiff.bands = {{0, kB, 0.1, 0.1}};
    stiff.thickness = 1;
    stiff.foundation = 1e6;
    PlateSpec membrane = annulus(3);
    membrane.bands = {{kA, kB, 1e9, 1e9}};
    LargeDeflectionSpec held;
    held.inner = held.outer = InPlane::held;
    struct Case {
        const char* name;
        const PlateSpec* plate;
        const LargeDeflectionSpec* large;
        int status;
        const char* code;
    };
    const Case cases[] = {
        {"numerical", &stiff, nullptr, PLATEBEND_NOT_ACCURATE, "not_accurate"},
        {"large deflection", &membrane, &held, PLATEBEND_NOT_CONVERGED, "too_stretched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Solved s = solve_general(*c.plate, c.large);
        EXPECT_EQ(s.outcome.status, c.status);
        EXPECT_STREQ(s.outcome.code, c.code);
        EXPECT_FALSE(s.outcome.message.empty());
        EXPECT_FALSE(s.solution);
        const MessageCode* row = message_code(s.outcome.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->severity, Severity::error);
        // The run hands the refusal on as it is.
        platebend_case_summary summary{};
        PlateOutcome outcome;
        EXPECT_EQ(run_plate(*c.plate, nullptr, summary, nullptr, &outcome, c.large), c.status);
        EXPECT_STREQ(outcome.solve.code, c.code);
        EXPECT_EQ(outcome.solve.message, s.outcome.message);
    }
}

// ---- Extremes from the solution ---------------------------------------------

// At 3 divisions the rows sit at 20, 46.7, 73.3 and 100: the largest |w|
// and the stresses are between them. Each solver's extremes are the
// solution's, at the reference's radius.
TEST(SolutionExtremes, AreTheSolutionsAtFewDivisions) {
    const Reference ref;
    LD value[4], radius[4];
    for (int q = 0; q < 4; ++q) ref.extreme(q, value[q], radius[q]);
    // The rows alone read |w| well low: what the search is for.
    LD rows_w = 0;
    for (int k = 0; k <= 3; ++k) {
        LD v[4];
        ref.at(kA + (kB - kA) * k / 3.0L, v);
        rows_w = std::fmax(rows_w, v[0]);
    }
    ASSERT_LT(rows_w, 0.95L * value[0]);

    LargeDeflectionSpec large;
    large.inner = large.outer = InPlane::free;
    struct Case {
        const char* name;
        bool numerical;
        const LargeDeflectionSpec* large;
        double agree;
    };
    for (const Case& c : {Case{"closed form", false, nullptr, 1e-10},
                          Case{"numerical", true, nullptr, 1e-8},
                          Case{"large deflection", false, &large, 1e-3}}) {
        SCOPED_TRACE(c.name);
        for (const int divisions : {3, 4, 7}) {
            SCOPED_TRACE(divisions);
            PlateSpec p = annulus(divisions);
            p.numerical = c.numerical;
            platebend_case_summary s{};
            ASSERT_EQ(run_plate(p, nullptr, s, nullptr, nullptr, c.large), PLATEBEND_OK);
            const Extremes got = extremes_of(s);
            const char* names[] = {"|w|", "sigma_eq", "|sigma_r|", "|sigma_t|"};
            for (int q = 0; q < 4; ++q) {
                SCOPED_TRACE(names[q]);
                const double v = static_cast<double>(value[q]);
                EXPECT_NEAR(got.e[q].value, v, c.agree * v);
                // The radius of a maximum is known to the square root of
                // the value's accuracy.
                EXPECT_NEAR(got.e[q].r, static_cast<double>(radius[q]),
                            (kB - kA) * std::fmax(1e-6, std::sqrt(c.agree)));
            }
        }
    }
}

// A row on the extreme keeps it: a solid disc's largest |w| and stresses
// are at its centre, a row, and no point between rows reads larger.
TEST(SolutionExtremes, ARowOnTheExtremeKeepsIt) {
    PlateSpec p = annulus(3);
    p.inner_radius = 0;
    p.inner.support = PLATEBEND_FREE;
    p.bands = {{0, kB, kQ, kQ}};
    platebend_case_summary s{};
    ASSERT_EQ(run_plate(p, nullptr, s, nullptr, nullptr), PLATEBEND_OK);
    const double D = kE * kH * kH * kH / (12 * (1 - kNu * kNu));
    // Simply supported disc: w0 = (5 + nu) q b^4 / (64 (1 + nu) D),
    // sigma0 = 3 (3 + nu) q b^2 / (8 h^2).
    EXPECT_EQ(s.w.r, 0);
    EXPECT_NEAR(s.w.value, (5 + kNu) * kQ * std::pow(kB, 4) / (64 * (1 + kNu) * D), 1e-12 * s.w.value);
    EXPECT_EQ(s.stress_eq.r, 0);
    EXPECT_NEAR(s.stress_eq.value, 3 * (3 + kNu) * kQ * kB * kB / (8 * kH * kH), 1e-12 * s.stress_eq.value);
}

}  // namespace
}  // namespace platebend
