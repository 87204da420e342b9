// SPDX-License-Identifier: MIT
// The numerical solver against exact answers it does not use:
//
//  - constant thickness, thin: the closed-form solver (every support, load
//    and edge action);
//  - a stepped annulus: two closed-form pieces joined by continuity of w,
//    w', Mr and r Qr, solved here in long double;
//  - an annulus with h proportional to r under a uniform pressure, whose
//    equation is of Euler-Cauchy type: exact powers of r, derived below;
//  - discs on a Winkler foundation: the closed form in Kelvin functions,
//    values from tests/reference/winkler_discs.py (mpmath, 30 digits);
//  - thick theory on simply supported and clamped discs: the exact relation
//    w_thick = w_thin + (M - M(b)) / (kappa G h), M = (Mr + Mt) / (1 + nu),
//    and the thin limit (w_thick - w_thin) / w_thin proportional to (h/b)^2.
//
// Each check asks the error, over each quantity's largest size across the
// plate, to be within 1e-8 and within the solver's own estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "input/case_file.h"
#include "model/plate_spec.h"
#include "model/result.h"
#include "run/case_run.h"
#include "run/model_run.h"
#include "platebend.h"
#include "solver/general.h"
#include "solver/numerical.h"

namespace platebend {
namespace {

using LD = long double;
constexpr double kAccuracy = 1e-8;

PlateSpec plate(double a, double b, int inner, int outer, double h = 10.0, double E = 200000.0,
                double nu = 0.3) {
    PlateSpec p{};
    p.inner_radius = a;
    p.outer_radius = b;
    p.thickness = h;
    p.youngs_modulus = E;
    p.poisson_ratio = nu;
    p.inner = EdgeSpec{inner, 0, 0, 0, 0};
    p.outer = EdgeSpec{outer, 0, 0, 0, 0};
    p.divisions = 40;
    p.numerical = true;
    return p;
}

struct Solved {
    bool ok;
    std::string why;
    NumericalSolution solution;
    std::vector<NumericalValues> rows;
};

// The true error and the estimate, in the test's record
// (--gtest_output=json:FILE lists them).
void record(double error, double estimate) {
    char text[2][32];
    std::snprintf(text[0], sizeof text[0], "%.3g", error);
    std::snprintf(text[1], sizeof text[1], "%.3g", estimate);
    ::testing::Test::RecordProperty("error", text[0]);
    ::testing::Test::RecordProperty("estimate", text[1]);
}

Solved solve(const PlateSpec& p) {
    Solved s{};
    const SolveOutcome o = solve_numerical(p, s.solution);
    s.ok = o.status == PLATEBEND_OK;
    s.why = o.message;
    if (!s.ok) return s;
    const NumericalSink sink{[](void* context, const NumericalValues& v) {
                                 static_cast<std::vector<NumericalValues>*>(context)->push_back(v);
                             },
                             &s.rows};
    s.ok = numerical_rows(p, s.solution, sink);
    return s;
}

// The largest error of each quantity over its largest size.
struct Deviation {
    double largest[5] = {};
    double error[5] = {};
    void add(const double exact[5], const double got[5]) {
        for (int i = 0; i < 5; ++i) {
            largest[i] = std::max(largest[i], std::fabs(exact[i]));
            error[i] = std::max(error[i], std::fabs(exact[i] - got[i]));
        }
    }
    double worst() const {
        double w = 0;
        for (int i = 0; i < 5; ++i)
            if (largest[i] > 0) w = std::max(w, error[i] / largest[i]);
        return w;
    }
};

void values_of(const NumericalValues& v, double out[5]) {
    const double all[5] = {v.w, v.slope, v.moment_r, v.moment_t, v.shear};
    std::copy(all, all + 5, out);
}

// ---- Constant thickness against the closed form ---------------------------

struct ClosedCase {
    const char* name;
    PlateSpec p;
};

std::ostream& operator<<(std::ostream& os, const ClosedCase& c) { return os << c.name; }

PlateSpec with_bands(PlateSpec p, std::vector<BandLoad> bands, std::vector<RingLoad> rings) {
    p.bands = std::move(bands);
    p.rings = std::move(rings);
    return p;
}

PlateSpec with_edges(PlateSpec p, EdgeSpec inner, EdgeSpec outer) {
    p.inner = inner;
    p.outer = outer;
    return p;
}

PlateSpec with_temperature(PlateSpec p, double dt) {
    p.thermal_expansion = 1.2e-5;
    p.temperature_difference = dt;
    return p;
}

const ClosedCase kClosedCases[] = {
    {"SolidSimplySupportedUniform",
     with_bands(plate(0, 100, 0, PLATEBEND_SIMPLY_SUPPORTED), {{0, 100, 0.1, 0.1}}, {})},
    {"SolidClampedUniform", with_bands(plate(0, 100, 0, PLATEBEND_CLAMPED), {{0, 100, 0.1, 0.1}}, {})},
    {"SolidClampedRingAndLinearBand",
     with_bands(plate(0, 100, 0, PLATEBEND_CLAMPED), {{20, 70, 0.05, 0.3}}, {{40, 800}})},
    {"SolidElasticEdgeWithMoment",
     with_edges(with_bands(plate(0, 80, 0, PLATEBEND_ELASTIC), {{0, 80, 0.2, 0.2}}, {}),
                EdgeSpec{0, 0, 0, 0, 0}, EdgeSpec{PLATEBEND_ELASTIC, 5e5, 30, 0, 0})},
    {"SolidThermalSimplySupported", with_temperature(plate(0, 100, 0, PLATEBEND_SIMPLY_SUPPORTED), 20)},
    {"SolidThermalClampedWithLoad",
     with_temperature(with_bands(plate(0, 100, 0, PLATEBEND_CLAMPED), {{0, 100, 0.1, 0.1}}, {}), -15)},
    {"FreeInnerRingOnEdge",
     with_bands(plate(20, 100, PLATEBEND_FREE, PLATEBEND_SIMPLY_SUPPORTED), {}, {{20, 1000}})},
    {"ClampedInnerFreeOuterRingOnEdge",
     with_bands(plate(25, 100, PLATEBEND_CLAMPED, PLATEBEND_FREE), {{25, 100, 0.1, 0.1}}, {{100, 500}})},
    {"GuidedInnerClampedOuterPartialBand",
     with_bands(plate(30, 120, PLATEBEND_GUIDED, PLATEBEND_CLAMPED), {{50, 90, 0.2, 0.2}}, {{30, 300}})},
    {"SimplySupportedBothInteriorRing",
     with_bands(plate(40, 100, PLATEBEND_SIMPLY_SUPPORTED, PLATEBEND_SIMPLY_SUPPORTED),
                {{40, 100, 0.3, 0.0}}, {{70, -400}})},
    {"ElasticBothWithActions",
     with_edges(with_bands(plate(20, 100, PLATEBEND_ELASTIC, PLATEBEND_ELASTIC), {{20, 100, 0.1, 0.1}}, {}),
                EdgeSpec{PLATEBEND_ELASTIC, 2e5, -40, 0, 0.01},
                EdgeSpec{PLATEBEND_ELASTIC, 8e5, 25, 0, -0.02})},
    {"ClampedSettlementAndRotation",
     with_edges(plate(30, 100, PLATEBEND_CLAMPED, PLATEBEND_CLAMPED),
                EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0.001, 0.05},
                EdgeSpec{PLATEBEND_CLAMPED, 0, 0, -0.002, 0})},
    {"FreeInnerMomentThermal",
     with_temperature(with_edges(plate(10, 100, PLATEBEND_FREE, PLATEBEND_CLAMPED),
                                 EdgeSpec{PLATEBEND_FREE, 0, 50, 0, 0},
                                 EdgeSpec{PLATEBEND_CLAMPED, 0, 0, 0, 0}),
                      10)},
    {"NarrowAnnulusGuidedOuter",
     with_bands(plate(90, 100, PLATEBEND_CLAMPED, PLATEBEND_GUIDED), {{90, 100, 1.0, 1.0}}, {})},
};

class AgainstClosedForm : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(AgainstClosedForm, EveryRowWithinItsEstimate) {
    const PlateSpec& p = GetParam().p;
    const Solved s = solve(p);
    ASSERT_TRUE(s.ok) << s.why;
    CaseSolution<LD> exact;
    ASSERT_TRUE(solve_plate(p, exact));
    ASSERT_EQ(s.rows.size(), static_cast<std::size_t>(p.divisions) + 1);
    Deviation d;
    // A temperature difference gives the moments and the shear a size of
    // their own even where they come out 0 (a simply supported disc bends
    // free of stress): the closed form's rounding is measured against it.
    const double thermal_moment = std::fabs(p.youngs_modulus * p.thickness * p.thickness *
                                            p.thermal_expansion * p.temperature_difference /
                                            (12 * (1 - p.poisson_ratio)));
    d.largest[2] = d.largest[3] = thermal_moment;
    d.largest[4] = thermal_moment / p.outer_radius;
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        const NumericalValues& row = s.rows[k];
        EXPECT_EQ(row.r, plate_radius(p, static_cast<std::int64_t>(k)));
        const CaseValues<LD> v = values_at(exact, static_cast<LD>(row.r));
        const double want[5] = {double(v.w), double(v.slope), double(v.moment_r),
                                double(v.moment_t), double(v.shear)};
        double got[5];
        values_of(row, got);
        d.add(want, got);
        EXPECT_EQ(row.rotation, row.slope);  // thin theory
        EXPECT_EQ(row.thickness, p.thickness);
        // Between the rows, where the extremes are followed: from the
        // solve's steps, as accurate as the rows.
        if (k + 1 == s.rows.size()) continue;
        const double between = (row.r + 2 * s.rows[k + 1].r) / 3;
        NumericalValues at{};
        ASSERT_TRUE(numerical_at(p, s.solution, between, false, at));
        EXPECT_EQ(at.r, between);
        const CaseValues<LD> e = values_at(exact, static_cast<LD>(between));
        const double exact_between[5] = {double(e.w), double(e.slope), double(e.moment_r),
                                         double(e.moment_t), double(e.shear)};
        values_of(at, got);
        d.add(exact_between, got);
    }
    record(d.worst(), s.solution.error_estimate);
    EXPECT_LE(d.worst(), kAccuracy);
    EXPECT_LE(d.worst(), s.solution.error_estimate);
}

// Many rows are interpolated from the solve's steps (a polynomial in ln r
// through three steps' values and derivatives): every row, and the values
// between them, still within the estimate, and where the interpolation's
// own measure says it is far inside it, the rows are taken from it.
TEST_P(AgainstClosedForm, ManyRowsInterpolatedWithinTheEstimate) {
    PlateSpec p = GetParam().p;
    p.divisions = 3000;
    const Solved s = solve(p);
    ASSERT_TRUE(s.ok) << s.why;
    EXPECT_TRUE(s.solution.dense) << s.solution.interpolation_error;
    EXPECT_LE(s.solution.interpolation_error, s.solution.error_estimate / 4);
    CaseSolution<LD> exact;
    ASSERT_TRUE(solve_plate(p, exact));
    ASSERT_EQ(s.rows.size(), static_cast<std::size_t>(p.divisions) + 1);
    Deviation d;
    const double thermal_moment = std::fabs(p.youngs_modulus * p.thickness * p.thickness *
                                            p.thermal_expansion * p.temperature_difference /
                                            (12 * (1 - p.poisson_ratio)));
    d.largest[2] = d.largest[3] = thermal_moment;
    d.largest[4] = thermal_moment / p.outer_radius;
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        const NumericalValues& row = s.rows[k];
        EXPECT_EQ(row.r, plate_radius(p, static_cast<std::int64_t>(k)));
        const CaseValues<LD> v = values_at(exact, static_cast<LD>(row.r));
        const double want[5] = {double(v.w), double(v.slope), double(v.moment_r),
                                double(v.moment_t), double(v.shear)};
        double got[5];
        values_of(row, got);
        d.add(want, got);
        if (k % 97 != 0 || k + 1 == s.rows.size()) continue;
        const double between = (row.r + 2 * s.rows[k + 1].r) / 3;
        NumericalValues at{};
        ASSERT_TRUE(numerical_at(p, s.solution, between, false, at));
        const CaseValues<LD> e = values_at(exact, static_cast<LD>(between));
        const double exact_between[5] = {double(e.w), double(e.slope), double(e.moment_r),
                                         double(e.moment_t), double(e.shear)};
        values_of(at, got);
        d.add(exact_between, got);
    }
    record(d.worst(), s.solution.error_estimate);
    EXPECT_LE(d.worst(), kAccuracy);
    EXPECT_LE(d.worst(), s.solution.error_estimate);
}

INSTANTIATE_TEST_SUITE_P(NumericalSolver, AgainstClosedForm, ::testing::ValuesIn(kClosedCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });


// ---- Exact solutions of plates the closed form does not hold --------------

// The largest error over the largest size, of w, w', Mr, Mt and Qr at rows
// whose exact values `exact(r, out)` gives (at a step: the side that `outer`
// names).
template <class Exact>
double worst_error(const std::vector<NumericalValues>& rows, Exact exact) {
    Deviation d;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const bool outer_side = k + 1 < rows.size() && rows[k + 1].r == rows[k].r ? false : true;
        double want[5], got[5];
        exact(rows[k].r, outer_side, want);
        values_of(rows[k], got);
        d.add(want, got);
    }
    return d.worst();
}

// w = c0 + c1 x^2 + c2 ln x + c3 x^2 ln x + q r^4 / (64 D) on a piece of
// constant D (x = r / b): w, w', w'', (lap w)'.
struct Jet4 {
    LD w, w1, w2, dlap;
};

Jet4 basis(int i, LD r, LD b) {
    const LD x = r / b, ln = std::log(x);
    switch (i) {
        case 0: return {1, 0, 0, 0};
        case 1: return {x * x, 2 * r / (b * b), 2 / (b * b), 0};
        case 2: return {ln, 1 / r, -1 / (r * r), 0};
        default:
            return {x * x * ln, (2 * r * ln + r) / (b * b), (2 * ln + 3) / (b * b), 4 / (r * b * b)};
    }
}

Jet4 pressure(LD q, LD D, LD r) {
    const LD k = q / (64 * D);
    return {k * r * r * r * r, 4 * k * r * r * r, 12 * k * r * r, 32 * k * r};
}

LD rigidity(LD E, LD h, LD nu) { return E * h * h * h / (12 * (1 - nu * nu)); }

// What one equation of the joined pieces holds: w, w', Mr or r Qr.
enum class Of { w, slope, moment, rshear };

LD quantity(const Jet4& j, Of of, LD D, LD nu, LD r) {
    switch (of) {
        case Of::w: return j.w;
        case Of::slope: return j.w1;
        case Of::moment: return -D * (j.w2 + nu * j.w1 / r);
        default: return -D * j.dlap * r;
    }
}

std::vector<LD> solve_dense(std::vector<std::vector<LD>> m, std::vector<LD> rhs) {
    const std::size_t n = rhs.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[p][k])) p = i;
        std::swap(m[k], m[p]);
        std::swap(rhs[k], rhs[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const LD f = m[i][k] / m[k][k];
            for (std::size_t j = k; j < n; ++j) m[i][j] -= f * m[k][j];
            rhs[i] -= f * rhs[k];
        }
    }
    std::vector<LD> x(n);
    for (std::size_t k = n; k-- > 0;) {
        LD sum = rhs[k];
        for (std::size_t j = k + 1; j < n; ++j) sum -= m[k][j] * x[j];
        x[k] = sum / m[k][k];
    }
    return x;
}

// An annulus a..b, thickness h1 inside c and h2 outside, uniform q, inner
// edge clamped or free (then carrying a ring P), outer simply supported.
struct SteppedCase {
    const char* name;
    double a, c, b, h1, h2, q, inner_ring;
    int inner;
};

std::ostream& operator<<(std::ostream& os, const SteppedCase& c) { return os << c.name; }

const SteppedCase kSteppedCases[] = {
    {"ThickHubClamped", 20, 50, 100, 16, 8, 0.1, 0, PLATEBEND_CLAMPED},
    {"ThinHubFreeWithRing", 30, 65, 100, 6, 12, 0.05, 2000, PLATEBEND_FREE},
};

class Stepped : public ::testing::TestWithParam<SteppedCase> {};

TEST_P(Stepped, MatchesTwoClosedFormPiecesJoined) {
    const SteppedCase& t = GetParam();
    const LD E = 200000, nu = 0.3, b = t.b;
    const LD D[2] = {rigidity(E, t.h1, nu), rigidity(E, t.h2, nu)};
    auto jet = [&](int, int i, LD r) { return basis(i, r, b); };
    std::vector<std::vector<LD>> m(8, std::vector<LD>(8, 0));
    std::vector<LD> rhs(8, 0);
    // Inner edge: clamped (w, w' = 0) or free (Mr = 0, r Qr = -P / 2 pi).
    const Of inner_of[2] = {t.inner == PLATEBEND_CLAMPED ? Of::w : Of::moment,
                            t.inner == PLATEBEND_CLAMPED ? Of::slope : Of::rshear};
    const LD inner_target[2] = {0, t.inner == PLATEBEND_CLAMPED
                                       ? LD(0)
                                       : -static_cast<LD>(t.inner_ring) / (2 * 3.14159265358979323846L)};
    for (int e = 0; e < 2; ++e) {
        for (int i = 0; i < 4; ++i) m[e][i] = quantity(jet(0, i, t.a), inner_of[e], D[0], nu, t.a);
        rhs[e] = inner_target[e] - quantity(pressure(t.q, D[0], t.a), inner_of[e], D[0], nu, t.a);
    }
    const Of joined[4] = {Of::w, Of::slope, Of::moment, Of::rshear};
    for (int e = 0; e < 4; ++e) {
        for (int i = 0; i < 4; ++i) {
            m[2 + e][i] = quantity(jet(0, i, t.c), joined[e], D[0], nu, t.c);
            m[2 + e][4 + i] = -quantity(jet(1, i, t.c), joined[e], D[1], nu, t.c);
        }
        rhs[2 + e] = quantity(pressure(t.q, D[1], t.c), joined[e], D[1], nu, t.c) -
                     quantity(pressure(t.q, D[0], t.c), joined[e], D[0], nu, t.c);
    }
    const Of outer_of[2] = {Of::w, Of::moment};
    for (int e = 0; e < 2; ++e) {
        for (int i = 0; i < 4; ++i) m[6 + e][4 + i] = quantity(jet(1, i, b), outer_of[e], D[1], nu, b);
        rhs[6 + e] = -quantity(pressure(t.q, D[1], b), outer_of[e], D[1], nu, b);
    }
    const std::vector<LD> coef = solve_dense(m, rhs);
    auto exact = [&](double r_, bool outer_side, double out[5]) {
        const LD r = r_;
        const int piece = r < t.c || (r == t.c && !outer_side) ? 0 : 1;
        Jet4 j = pressure(t.q, D[piece], r);
        for (int i = 0; i < 4; ++i) {
            const Jet4 bj = basis(i, r, b);
            const LD k = coef[static_cast<std::size_t>(4 * piece + i)];
            j.w += k * bj.w;
            j.w1 += k * bj.w1;
            j.w2 += k * bj.w2;
            j.dlap += k * bj.dlap;
        }
        out[0] = double(j.w);
        out[1] = double(j.w1);
        out[2] = double(-D[piece] * (j.w2 + nu * j.w1 / r));
        out[3] = double(-D[piece] * (j.w1 / r + nu * j.w2));
        out[4] = double(-D[piece] * j.dlap);
    };

    PlateSpec p = plate(t.a, t.b, t.inner, PLATEBEND_SIMPLY_SUPPORTED);
    p.profile = {{t.a, t.h1}, {t.c, t.h1}, {t.c, t.h2}, {t.b, t.h2}};
    p.bands = {{t.a, t.b, t.q, t.q}};
    if (t.inner_ring != 0) p.rings = {{t.a, t.inner_ring}};
    // A row falls on the step: replaced by its two sides. Few rows are kept
    // from the solve, many are integrated on their own: both ways.
    for (const std::int64_t divisions : {8, 8 * 512}) {
        SCOPED_TRACE(divisions);
        p.divisions = divisions;
        const Solved s = solve(p);
        ASSERT_TRUE(s.ok) << s.why;
        ASSERT_EQ(s.rows.size(), static_cast<std::size_t>(divisions) + 2);
        // The rows keep to the equally spaced radii; the step radius holds two.
        std::size_t at_step = 0;
        for (std::size_t k = 0; k < s.rows.size(); ++k)
            if (s.rows[k].r == t.c) at_step = k;
        ASSERT_GT(at_step, 0u);
        EXPECT_EQ(s.rows[at_step - 1].r, t.c);
        EXPECT_EQ(s.rows[at_step - 1].thickness, t.h1);
        EXPECT_EQ(s.rows[at_step].thickness, t.h2);
        for (std::size_t k = 1; k < s.rows.size(); ++k) EXPECT_GE(s.rows[k].r, s.rows[k - 1].r);
        const double error = worst_error(s.rows, exact);
        record(error, s.solution.error_estimate);
        EXPECT_LE(error, kAccuracy);
        EXPECT_LE(error, s.solution.error_estimate);
    }
}

INSTANTIATE_TEST_SUITE_P(NumericalSolver, Stepped, ::testing::ValuesIn(kSteppedCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// An annulus with h = c r (D = D1 r^3) under a uniform q, free inside and
// held outside. With V = r Qr = -q (r^2 - a^2) / 2, equilibrium
// (r Mr)' - Mt = V becomes the Euler-Cauchy equation
//   r^2 psi'' + 4 r psi' + (3 nu - 1) psi = q / (2 D1) - q a^2 / (2 D1 r^2),
// solved by psi = c1 r^m1 + c2 r^m2 + A + B / r^2 with
// m = (-3 +- sqrt(13 - 12 nu)) / 2, A = q / (2 D1 (3 nu - 1)),
// B = q a^2 / (6 D1 (1 - nu)); w is its integral, held 0 at b.
struct TaperCase {
    const char* name;
    int outer;
};

std::ostream& operator<<(std::ostream& os, const TaperCase& c) { return os << c.name; }

class LinearTaper : public ::testing::TestWithParam<TaperCase> {};

TEST_P(LinearTaper, MatchesTheEulerCauchySolution) {
    const LD a = 20, b = 100, c = 0.1L, E = 200000, nu = 0.3L, q = 0.05L;
    const LD D1 = E * c * c * c / (12 * (1 - nu * nu));
    const LD root = std::sqrt(13 - 12 * nu);
    const LD m[2] = {(-3 + root) / 2, (-3 - root) / 2};
    const LD A = q / (2 * D1 * (3 * nu - 1)), B = q * a * a / (6 * D1 * (1 - nu));
    // psi and psi' of each part at r; Mr = -D1 r^3 (psi' + nu psi / r).
    auto moment_of = [&](LD psi, LD dpsi, LD r) { return -D1 * r * r * r * (dpsi + nu * psi / r); };
    auto part = [&](int i, LD r, LD& psi, LD& dpsi) {
        psi = std::pow(r, m[i]);
        dpsi = m[i] * std::pow(r, m[i] - 1);
    };
    auto loads = [&](LD r, LD& psi, LD& dpsi) {
        psi = A + B / (r * r);
        dpsi = -2 * B / (r * r * r);
    };
    const bool clamped = GetParam().outer == PLATEBEND_CLAMPED;
    // Mr(a) = 0, and Mr(b) = 0 (simply supported) or psi(b) = 0 (clamped).
    std::vector<std::vector<LD>> mat(2, std::vector<LD>(2));
    std::vector<LD> rhs(2);
    for (int i = 0; i < 2; ++i) {
        LD psi, dpsi;
        part(i, a, psi, dpsi);
        mat[0][static_cast<std::size_t>(i)] = moment_of(psi, dpsi, a);
        part(i, b, psi, dpsi);
        mat[1][static_cast<std::size_t>(i)] = clamped ? psi : moment_of(psi, dpsi, b);
    }
    LD psi, dpsi;
    loads(a, psi, dpsi);
    rhs[0] = -moment_of(psi, dpsi, a);
    loads(b, psi, dpsi);
    rhs[1] = clamped ? -psi : -moment_of(psi, dpsi, b);
    const std::vector<LD> k = solve_dense(mat, rhs);
    // w = sum k_i r^(m_i + 1) / (m_i + 1) + A r - B / r + c0, w(b) = 0.
    auto w_free = [&](LD r) {
        return k[0] * std::pow(r, m[0] + 1) / (m[0] + 1) + k[1] * std::pow(r, m[1] + 1) / (m[1] + 1) +
               A * r - B / r;
    };
    const LD c0 = -w_free(b);
    auto exact = [&](double r_, bool, double out[5]) {
        const LD r = r_;
        LD p0, d0, p1, d1, pl, dl;
        part(0, r, p0, d0);
        part(1, r, p1, d1);
        loads(r, pl, dl);
        const LD ps = k[0] * p0 + k[1] * p1 + pl, dps = k[0] * d0 + k[1] * d1 + dl;
        const LD D = D1 * r * r * r;
        out[0] = double(w_free(r) + c0);
        out[1] = double(ps);
        out[2] = double(-D * (dps + nu * ps / r));
        out[3] = double(-D * (ps / r + nu * dps));
        out[4] = double(-q * (r * r - a * a) / (2 * r));
    };
    PlateSpec p = plate(double(a), double(b), PLATEBEND_FREE, GetParam().outer);
    p.profile = {{double(a), double(c * a)}, {double(b), double(c * b)}};
    p.bands = {{double(a), double(b), double(q), double(q)}};
    p.divisions = 50;
    const Solved s = solve(p);
    ASSERT_TRUE(s.ok) << s.why;
    EXPECT_NEAR(s.rows[25].thickness, double(c * 60), 1e-12);
    const double error = worst_error(s.rows, exact);
    record(error, s.solution.error_estimate);
    EXPECT_LE(error, kAccuracy);
    EXPECT_LE(error, s.solution.error_estimate);
}

INSTANTIATE_TEST_SUITE_P(NumericalSolver, LinearTaper,
                         ::testing::Values(TaperCase{"SimplySupported", PLATEBEND_SIMPLY_SUPPORTED},
                                           TaperCase{"Clamped", PLATEBEND_CLAMPED}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Discs of E = 200000, nu = 0.3, h = 10, b = 100 on a Winkler foundation,
// against tests/reference/winkler_discs.py: rows at r = 1, 25, 50, 75, 100
// (at the ring, its outer side) of w, w', Mr, Qr.
struct WinklerCase {
    const char* name;
    double k;
    int support;
    double q, ring;
    double expected[5][4];
};

std::ostream& operator<<(std::ostream& os, const WinklerCase& c) { return os << c.name; }

const WinklerCase kWinklerCases[] = {
    {"SimplySupportedSoft", 15, PLATEBEND_SIMPLY_SUPPORTED, 0.1, 0,
     {{0.0075878786189283888, -0.0000015008162113416208, 35.735447528067201, 0.0069119036428695909},
      {0.0071152911221596387, -0.000038193899086595635, 37.271497711613315, 0.12862428883827877},
      {0.0056557503286541349, -0.000078913500994876221, 38.918620851663479, -0.013649862201053474},
      {0.0031877301582242731, -0.00011693136461053178, 31.552388151870565, -0.71141870034537404},
      {0.0, -0.00013128593563673048, 0.0, -2.2128100637386554}}},
    {"ClampedSoft", 15, PLATEBEND_CLAMPED, 0.1, 0,
     {{0.0046310357055649583, -0.0000016619519113496659, 39.566467834255766, -0.015264115983324684},
      {0.004122932754307863, -0.000039855181604562028, 35.37191722677253, -0.42956885252186106},
      {0.002735127448721562, -0.000067928501871133796, 19.698259687593425, -1.1305484929641685},
      {0.00098142880192951801, -0.000064988201105913351, -15.600394021998033, -2.2763545186028964},
      {0.0, 0.0, -79.86783200520214, -3.7856385215506811}}},
    {"SimplySupportedStiff", 1000, PLATEBEND_SIMPLY_SUPPORTED, 0.1, 0,
     {{0.000098580389916929998, 0.0000000032447257184398822, -0.077432960630097935, -0.00071021043022609091},
      {0.00010002311585431012, 0.00000014642998666848395, -0.21827284262609322, -0.0095918995556046839},
      {0.00010683775165100612, 0.00000033221673202425619, 0.11803961633624331, 0.058257665247037634},
      {0.00010022795012458739, -0.0000015368646074285748, 3.1731193309545832, 0.1871684910295215},
      {0.0, -0.0000059093698222162216, 0.0, -0.7820518775832132}}},
    {"ClampedStiff", 1000, PLATEBEND_CLAMPED, 0.1, 0,
     {{0.000099507990110589119, 0.0000000081449699952470339, -0.19398969761321927, -0.000247022995562934},
      {0.00010211857091608987, 0.00000020705537516457857, -0.16827216461223623, 0.010095022474533388},
      {0.00010623268317023099, -0.00000010214456752953959, 0.89994114779245952, 0.098590036144228209},
      {0.000075659416505197428, -0.0000027913575607539985, 2.8024740194082689, -0.024140287451734231},
      {0.0, 0.0, -12.373317157434175, -1.5132369476917303}}},
    // Held by the foundation alone: both faces free.
    {"FreeUnderRing", 15, PLATEBEND_FREE, 0, 1000,
     {{0.0035089861214263438, -0.00000022450347534250249, 5.3519003307384025, 0.026317816742451011},
      {0.0034214972849963051, -0.0000084045664903074937, 12.085769094558558, 0.65028953950650921},
      {0.0029511473807679756, -0.000033270599670056188, 31.636005925796458, -1.9545650658988613},
      {0.0018694544970226454, -0.000047075816404696503, 3.2244713239125768, -0.55292150432963188},
      {0.00072709508549150362, -0.000043881494620524805, 0.0, 0.0}}},
};

class Winkler : public ::testing::TestWithParam<WinklerCase> {};

TEST_P(Winkler, MatchesTheKelvinFunctionSolution) {
    const WinklerCase& t = GetParam();
    PlateSpec p = plate(0, 100, 0, t.support);
    p.foundation = t.k;
    if (t.q != 0) p.bands = {{0, 100, t.q, t.q}};
    if (t.ring != 0) p.rings = {{50, t.ring}};
    p.divisions = 100;
    const Solved s = solve(p);
    ASSERT_TRUE(s.ok) << s.why;
    double largest[4] = {}, error[4] = {};
    const std::size_t rows[5] = {1, 25, 50, 75, 100};
    for (std::size_t i = 0; i < 5; ++i) {
        const NumericalValues& v = s.rows[rows[i]];
        const double got[4] = {v.w, v.slope, v.moment_r, v.shear};
        for (int j = 0; j < 4; ++j) {
            largest[j] = std::max(largest[j], std::fabs(t.expected[i][j]));
            error[j] = std::max(error[j], std::fabs(got[j] - t.expected[i][j]));
        }
    }
    double worst = 0;
    for (int j = 0; j < 4; ++j) worst = std::max(worst, error[j] / largest[j]);
    record(worst, s.solution.error_estimate);
    EXPECT_LE(worst, kAccuracy);
    EXPECT_LE(worst, s.solution.error_estimate);
    // What the foundation takes and the support takes make up the load.
    const double total = t.q * 3.14159265358979323846 * 100 * 100 + t.ring;
    const double support = -2 * 3.14159265358979323846 * 100 * s.rows.back().shear;
    EXPECT_NEAR(s.solution.foundation_force + support, total, 1e-8 * total);
}

INSTANTIATE_TEST_SUITE_P(NumericalSolver, Winkler, ::testing::ValuesIn(kWinklerCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Thick theory on simply supported and clamped discs of constant thickness:
// moments and shear are the thin plate's, psi is its slope, and
// w_thick = w_thin + (M - M(b)) / (kappa G h), M = (Mr + Mt) / (1 + nu),
// since Q = dM/dr and w' - psi = Q / (kappa G h).
struct ThickCase {
    const char* name;
    int support;
    double h;
};

std::ostream& operator<<(std::ostream& os, const ThickCase& c) { return os << c.name; }

class Thick : public ::testing::TestWithParam<ThickCase> {};

TEST_P(Thick, IsThinPlusTheShearDeflection) {
    const ThickCase& t = GetParam();
    PlateSpec p = plate(0, 100, 0, t.support, t.h);
    p.bands = {{0, 100, 0.2, 0.2}};
    p.thick = true;
    const Solved s = solve(p);
    ASSERT_TRUE(s.ok) << s.why;
    CaseSolution<LD> thin;
    PlateSpec closed = p;
    closed.thick = false;
    ASSERT_TRUE(solve_plate(closed, thin));
    const LD kappa_g_h = LD(5) / 6 * p.youngs_modulus / (2 * (1 + p.poisson_ratio)) * p.thickness;
    const CaseValues<LD> edge = values_at(thin, LD(100));
    const LD m_edge = (edge.moment_r + edge.moment_t) / (1 + LD(p.poisson_ratio));
    Deviation d;
    for (const NumericalValues& row : s.rows) {
        const CaseValues<LD> v = values_at(thin, static_cast<LD>(row.r));
        const LD m = (v.moment_r + v.moment_t) / (1 + LD(p.poisson_ratio));
        const double want[5] = {double(v.w + (m - m_edge) / kappa_g_h),
                                double(v.slope + v.shear / kappa_g_h), double(v.moment_r),
                                double(v.moment_t), double(v.shear)};
        double got[5];
        values_of(row, got);
        d.add(want, got);
        EXPECT_NEAR(row.rotation, double(v.slope), 1e-8 * 1e-2);
    }
    record(d.worst(), s.solution.error_estimate);
    EXPECT_LE(d.worst(), kAccuracy);
    EXPECT_LE(d.worst(), s.solution.error_estimate);
}

INSTANTIATE_TEST_SUITE_P(NumericalSolver, Thick,
                         ::testing::Values(ThickCase{"SimplySupportedModerate", PLATEBEND_SIMPLY_SUPPORTED, 10},
                                           ThickCase{"SimplySupportedThick", PLATEBEND_SIMPLY_SUPPORTED, 30},
                                           ThickCase{"ClampedModerate", PLATEBEND_CLAMPED, 10},
                                           ThickCase{"ClampedThick", PLATEBEND_CLAMPED, 30}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The shear deflection's share falls as (h/b)^2: halving h quarters it.
TEST(NumericalSolver, ThickTendsToThinAsTheSquareOfTheThickness) {
    auto share = [](double h) {
        PlateSpec p = plate(0, 100, 0, PLATEBEND_CLAMPED, h);
        p.bands = {{0, 100, 0.2, 0.2}};
        p.thick = true;
        const Solved thick = solve(p);
        p.thick = false;
        const Solved thin = solve(p);
        EXPECT_TRUE(thick.ok && thin.ok);
        return (thick.rows[0].w - thin.rows[0].w) / thin.rows[0].w;
    };
    const double at[3] = {share(8), share(4), share(2)};
    EXPECT_GT(at[0], 0);
    EXPECT_NEAR(at[0] / at[1], 4.0, 4e-6);
    EXPECT_NEAR(at[1] / at[2], 4.0, 4e-6);
}

// A foundation so stiff for the plate that its parts grow past what double
// holds is refused with the reason, never answered wrongly.
TEST(NumericalSolver, RefusesWhatItCannotSolveAccurately) {
    PlateSpec p = plate(0, 100, 0, PLATEBEND_SIMPLY_SUPPORTED, 1.0);
    p.bands = {{0, 100, 0.1, 0.1}};
    p.foundation = 1e6;  // b / l = 100 (k / D)^(1/4), about 1500
    NumericalSolution s;
    const SolveOutcome o = solve_numerical(p, s);
    EXPECT_EQ(o.status, PLATEBEND_NOT_ACCURATE);
    EXPECT_STREQ(o.code, "not_accurate");
    EXPECT_FALSE(o.message.empty());
}

// A foundation whatever its stiffness, clamped: what the solver cannot
// resolve is refused as the foundation's stiffness, never as edge conditions
// that fix no solution (which a foundation always does).
TEST(NumericalSolver, ATooStiffFoundationIsRefusedAsSuch) {
    for (const double k : {1e6, 1e20, 1e30, 1e300}) {
        PlateSpec p = plate(0, 100, 0, PLATEBEND_CLAMPED, 2.0);
        p.bands = {{0, 100, 0.1, 0.1}};
        p.foundation = k;
        NumericalSolution s;
        const SolveOutcome o = solve_numerical(p, s);
        EXPECT_EQ(o.status, PLATEBEND_NOT_ACCURATE) << k;
        EXPECT_NE(o.message.find("the foundation is too stiff for the plate"), std::string::npos)
            << k << ": " << o.message;
    }
}

// A plate free at every edge on a foundation, under one pressure over it
// all, sinks bodily: w = q/k exactly, with no slope, moment or shear. Its
// vanishing quantities hold only rounding; the answer must stand, for a
// foundation short and long against the plate (b/l, l = (D/k)^(1/4)).
TEST(NumericalSolver, AFreePlateUnderAnEvenPressureSinksBodily) {
    struct Floating {
        double inner, b_over_l;
    };
    for (const Floating f : {Floating{0, 0.16}, Floating{0, 1.21}, Floating{0, 3},
                             Floating{0, 5}, Floating{30, 1.21}, Floating{30, 4}}) {
        const double b = 100, h = 2, q = 0.1;
        PlateSpec p = plate(f.inner, b, PLATEBEND_FREE, PLATEBEND_FREE, h);
        p.bands = {{f.inner, b, q, q}};
        const double D = 200000.0 * h * h * h / (12 * (1 - 0.09));
        p.foundation = D * std::pow(f.b_over_l / b, 4);
        const Solved s = solve(p);
        ASSERT_TRUE(s.ok) << f.inner << " " << f.b_over_l << ": " << s.why;
        EXPECT_LE(s.solution.error_estimate, kAccuracy);
        const double w = q / p.foundation;
        ASSERT_EQ(s.rows.size(), 41u);
        for (const NumericalValues& v : s.rows) {
            EXPECT_NEAR(v.w, w, kAccuracy * w) << v.r;
            // Against the sizes a bending of the span of that w would have.
            EXPECT_NEAR(v.slope, 0, kAccuracy * w / b) << v.r;
            EXPECT_NEAR(v.moment_r, 0, kAccuracy * D * w / (b * b)) << v.r;
            EXPECT_NEAR(v.moment_t, 0, kAccuracy * D * w / (b * b)) << v.r;
            EXPECT_NEAR(v.shear, 0, kAccuracy * D * w / (b * b * b)) << v.r;
        }
        const double area = 3.14159265358979323846 * (b * b - f.inner * f.inner);
        EXPECT_NEAR(s.solution.foundation_force, q * area, kAccuracy * q * area);
    }
}

// ---- Through the case file and the run -----------------------------------

Result run_text(const std::string& text) {
    CaseFile file;
    std::vector<CaseFileError> errors;
    Result result;
    const bool read = parse_case_file(text, "case.toml", file, errors);
    EXPECT_TRUE(read) << (errors.empty() ? "" : errors[0].text);
    if (!read) return result;
    ModelSinks sinks;
    sinks.keep_rows = true;
    run_model(file.model, sinks, result);
    return result;
}

std::vector<double> column(const Result& r, const char* name) {
    const Column* c = find_column(r, name);
    EXPECT_NE(c, nullptr) << name;
    return c != nullptr ? std::vector<double>(c->begin(), c->end()) : std::vector<double>{};
}

double value(const Result& r, const char* name) {
    double v = std::nan("");
    EXPECT_TRUE(find_value(r, name, v)) << name;
    return v;
}

const char* const kAnnulus =
    "[plate]\ninner_radius = 20.0\nouter_radius = 100.0\nyoungs_modulus = 200000.0\n"
    "poisson_ratio = 0.3\n[support]\ninner = \"free\"\nouter = \"simply-supported\"\n"
    "[load]\npressure = 0.1\n[output]\ndivisions = 8\n";

// The annulus with its thickness line.
std::string annulus(const std::string& thickness) {
    std::string text = kAnnulus;
    return text.insert(text.find("youngs"), thickness + "\n");
}

// An unloaded annulus has every quantity 0: each largest is at a radius on
// the plate (its first row, the inner radius), never at r = 0, off it; for
// each solver that runs it.
TEST(NumericalRun, AQuantityZeroEverywhereIsAtTheInnerRadius) {
    for (const char* analysis : {"", "[analysis]\nmethod = \"numerical\"\n",
                                 "[analysis]\ntheory = \"thick\"\n"}) {
        std::string text = annulus("thickness = 2.0");
        text.replace(text.find("[load]"), text.find("[output]") - text.find("[load]"), analysis);
        const Result r = run_text(text);
        ASSERT_EQ(r.status, PLATEBEND_OK) << analysis;
        EXPECT_EQ(value(r, "w_max"), 0) << analysis;
        for (const char* at : {"w_max_r", "stress_eq_max_r", "stress_r_max_r", "stress_t_max_r"})
            EXPECT_EQ(value(r, at), 20.0) << analysis << at;
        if (std::string(analysis).find("thick") != std::string::npos) {
            EXPECT_EQ(value(r, "stress_shear_max_r"), 20.0);
        }
    }
}

TEST(NumericalRun, StepsGiveTwoRowsAndTheLocalThickness) {
    const Result r = run_text(annulus("thickness = [[20, 16], [60, 16], [60, 8], [100, 6]]"));
    ASSERT_EQ(r.status, PLATEBEND_OK);
    EXPECT_EQ(r.row_count, 10);  // 9 rows, the one at 60 twice
    const std::vector<double>& rr = column(r, "r");
    const std::vector<double>& h = column(r, "thickness");
    const std::vector<double>& mr = column(r, "moment_r");
    const std::vector<double>& sr = column(r, "stress_r");
    ASSERT_EQ(h.size(), 10u);
    EXPECT_EQ(rr[4], 60);
    EXPECT_EQ(rr[5], 60);
    EXPECT_EQ(h[4], 16);
    EXPECT_EQ(h[5], 8);
    EXPECT_EQ(h[9], 6);
    EXPECT_DOUBLE_EQ(h[7], 8.0 + (6.0 - 8.0) * (rr[7] - 60) / 40);
    // The moment is continuous across the step, the stress jumps with h.
    EXPECT_EQ(mr[4], mr[5]);
    EXPECT_NEAR(sr[5] / sr[4], 4.0, 1e-12);
    EXPECT_EQ(find_column(r, "rotation"), nullptr);  // thin theory
}

// A step between two rows adds both its sides: every row the solver gives
// has its place, the rim's last.
TEST(NumericalRun, AStepBetweenRowsAddsBothSides) {
    const Result r = run_text(annulus("thickness = [[20, 16], [55, 16], [55, 8], [100, 6]]"));
    ASSERT_EQ(r.status, PLATEBEND_OK);
    EXPECT_EQ(r.row_count, 11);  // 9 rows and the two sides of 55
    const std::vector<double>& rr = column(r, "r");
    const std::vector<double>& h = column(r, "thickness");
    ASSERT_EQ(rr.size(), 11u);
    EXPECT_EQ(rr[3], 50);
    EXPECT_EQ(rr[4], 55);
    EXPECT_EQ(rr[5], 55);
    EXPECT_EQ(rr[6], 60);
    EXPECT_EQ(rr[10], 100);
    EXPECT_EQ(h[4], 16);
    EXPECT_EQ(h[5], 8);
    EXPECT_EQ(h[10], 6);
}

TEST(NumericalRun, ThickTheoryGivesRotationAndShearStress) {
    std::string text = annulus("thickness = 12.0");
    text += "[analysis]\ntheory = \"thick\"\n";
    const Result r = run_text(text);
    ASSERT_EQ(r.status, PLATEBEND_OK);
    const std::vector<double>& q = column(r, "shear");
    const std::vector<double>& tau = column(r, "stress_shear");
    const std::vector<double>& slope = column(r, "slope");
    const std::vector<double>& psi = column(r, "rotation");
    double peak = 0;
    for (std::size_t k = 0; k < q.size(); ++k) {
        EXPECT_DOUBLE_EQ(tau[k], q[k] / 12.0);
        peak = std::max(peak, 1.5 * std::fabs(tau[k]));
    }
    EXPECT_EQ(value(r, "stress_shear_max"), peak);
    // w' - psi = Q / (kappa G h) at the outer edge, where the shear is largest.
    const double kappa_g_h = 5.0 / 6.0 * 200000.0 / 2.6 * 12.0;
    EXPECT_NEAR(slope.back() - psi.back(), q.back() / kappa_g_h, 1e-9 * std::fabs(slope.back()));
    for (const Message& m : r.messages) EXPECT_STRNE(m.code, "thick_plate");
}

TEST(NumericalRun, AFoundationHoldsAPlateWithFreeEdges) {
    const std::string text =
        "[plate]\ninner_radius = 0\nouter_radius = 100.0\nthickness = 10.0\n"
        "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[support]\nouter = \"free\"\n"
        "[[ring]]\nload = 1000.0\nradius = 50.0\n[foundation]\nmodulus = 15.0\n";
    const Result r = run_text(text);
    ASSERT_EQ(r.status, PLATEBEND_OK);
    EXPECT_NEAR(value(r, "foundation_force"), 1000.0, 1e-8 * 1000.0);
    EXPECT_LE(value(r, "balance_residual"), 1e-9);
    EXPECT_LE(value(r, "error_estimate"), 1e-8);
    // The same plate without the foundation is not held.
    CaseFile file;
    std::vector<CaseFileError> errors;
    EXPECT_FALSE(parse_case_file(text.substr(0, text.find("[foundation]")), "case.toml", file,
                                 errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("not held"), std::string::npos);
}

TEST(NumericalRun, TheClosedFormServesUnlessNumericalIsAsked) {
    PlateSpec p = plate(20, 100, PLATEBEND_FREE, PLATEBEND_CLAMPED);
    p.numerical = false;
    p.bands = {{20, 100, 0.1, 0.1}};
    platebend_case_summary closed{}, numerical{};
    PlateOutcome how;
    ASSERT_EQ(run_plate(p, nullptr, closed, nullptr, &how), PLATEBEND_OK);
    EXPECT_FALSE(how.numerical);
    p.numerical = true;
    ASSERT_EQ(run_plate(p, nullptr, numerical, nullptr, &how), PLATEBEND_OK);
    EXPECT_TRUE(how.numerical);
    EXPECT_NEAR(numerical.w.value, closed.w.value, 1e-8 * closed.w.value);
    EXPECT_NEAR(numerical.outer.force, closed.outer.force, 1e-8 * std::fabs(closed.outer.force));
    EXPECT_LE(numerical.balance_residual, 1e-9);
}

TEST(NumericalRun, TheThickPlateWarningSaysWhatThickTheoryGives) {
    std::string text = annulus("thickness = 12.0");
    const Result r = run_text(text);
    ASSERT_EQ(r.status, PLATEBEND_OK);
    text += "[analysis]\ntheory = \"thick\"\n";
    const Result thick = run_text(text);
    char expected[64];
    std::snprintf(expected, sizeof expected, "gives a largest deflection of %.3g",
                  value(thick, "w_max"));
    bool found = false;
    for (const Message& m : r.messages)
        if (std::string(m.code) == "thick_plate") {
            found = true;
            EXPECT_NE(m.text.find("theory = \"thick\""), std::string::npos) << m.text;
            EXPECT_NE(m.text.find(expected), std::string::npos) << m.text;
        }
    EXPECT_TRUE(found);
}

TEST(NumericalRun, ARefusalIsAnErrorWithItsReason) {
    const std::string text =
        "[plate]\ninner_radius = 0\nouter_radius = 100.0\nthickness = 1.0\n"
        "youngs_modulus = 200000.0\npoisson_ratio = 0.3\n[support]\nouter = \"simply-supported\"\n"
        "[load]\npressure = 0.1\n[foundation]\nmodulus = 1e6\n";
    const Result r = run_text(text);
    EXPECT_EQ(r.status, PLATEBEND_NOT_ACCURATE);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_STREQ(r.messages[0].code, "not_accurate");
    EXPECT_NE(r.messages[0].text.find("estimated error"), std::string::npos);
    EXPECT_TRUE(r.columns.empty());
}

// A solid disc with a taper starts from the centre's series: the series
// hands over where its first piece allows. A profile point that changes
// nothing (on the line already) moves the handover and the pieces; the
// solution must not move beyond the two estimates. With a foundation, a
// temperature difference and thick theory every term of the series is at
// work.
TEST(NumericalSolver, TheCentreSeriesHandsOverWhereverThePiecesEnd) {
    for (const bool thick : {false, true}) {
        PlateSpec p = plate(0, 100, 0, PLATEBEND_CLAMPED);
        p.profile = {{0, 20}, {100, 6}};
        p.bands = {{0, 100, 0.1, 0.3}};
        p.foundation = 0.5;
        p.thick = thick;
        p = with_temperature(p, 12);
        const Solved one = solve(p);
        p.profile = {{0, 20}, {7, 19.02}, {100, 6}};
        const Solved two = solve(p);
        ASSERT_TRUE(one.ok && two.ok) << one.why << two.why;
        ASSERT_EQ(one.rows.size(), two.rows.size());
        Deviation d;
        for (std::size_t k = 0; k < one.rows.size(); ++k) {
            double a[5], b[5];
            values_of(one.rows[k], a);
            values_of(two.rows[k], b);
            d.add(a, b);
            EXPECT_NEAR(one.rows[k].thickness, two.rows[k].thickness, 1e-12);
        }
        EXPECT_LE(d.worst(), one.solution.error_estimate + two.solution.error_estimate);
        EXPECT_GT(d.worst(), 0.0);  // the two really are different integrations
    }
}

}  // namespace
}  // namespace platebend
