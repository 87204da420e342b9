// SPDX-License-Identifier: MIT
// The closed-form solver of any annular or solid plate against references
// written here, apart from the solver:
//
//  - textbook formulas (Timoshenko & Woinowsky-Krieger, ch. 3; Roark, table
//    11.2) for discs under a uniform pressure or a ring load and for an
//    annular plate carrying a ring load on its free inner edge;
//  - the general axisymmetric solution, piece by piece between the radii
//    where the load changes,
//      w = c0 + c1 x^2 + c2 ln x + c3 x^2 ln x + q r^4 / (64 D),   x = r / b,
//    its pieces joined by continuity of w, w', w'' and a jump of the shear
//    at a ring load, with the two conditions of each edge; the whole
//    system solved in long double.
//
// Sign convention (the library's): w positive along the load, M_r =
// -D (w'' + nu w'/r), M_t = -D (w'/r + nu w''), Q = -D (lap w)'; reactions
// positive against the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platebend.h"
#include "run/case_run.h"
#include "solver/general.h"

namespace platebend {
namespace {

using LD = long double;
constexpr LD kPiL = 3.141592653589793238462643383279502884L;
constexpr double kEps = std::numeric_limits<double>::epsilon();
// The solver is closed form: only rounding separates it from the references.
constexpr double kRelative = 1e-12;

// A case by its values; the rest of platebend_case keeps the C API's defaults.
platebend_case make_case(double inner, double outer, int inner_support, int outer_support,
                         double pressure, double pressure_from, double ring_load,
                         double ring_radius, int divisions, double nu = 0.3,
                         double thickness = 12.0, double youngs_modulus = 206000.0) {
    platebend_case c{};
    c.inner_radius = inner;
    c.outer_radius = outer;
    c.thickness = thickness;
    c.youngs_modulus = youngs_modulus;
    c.poisson_ratio = nu;
    c.inner_support = inner_support;
    c.outer_support = outer_support;
    c.pressure = pressure;
    c.pressure_from = pressure_from;
    c.ring_load = ring_load;
    c.ring_radius = ring_radius;
    c.divisions = divisions;
    return c;
}

LD rigidity(const platebend_case& c) {
    const LD h = c.thickness, nu = c.poisson_ratio;
    return static_cast<LD>(c.youngs_modulus) * h * h * h / (12 * (1 - nu * nu));
}

bool holds_deflection(int support) {
    return support == PLATEBEND_SIMPLY_SUPPORTED || support == PLATEBEND_CLAMPED;
}

// Everything run_case gives for one case.
struct Solved {
    int status;
    std::vector<platebend_case_row> rows;
    platebend_case_summary summary;
};

Solved solve(const platebend_case& c) {
    Solved s{};
    const CaseRowObserver observer{
        [](void* context, std::int64_t index, const platebend_case_row& row) {
            auto& rows = *static_cast<std::vector<platebend_case_row>*>(context);
            EXPECT_EQ(index, static_cast<std::int64_t>(rows.size())) << "rows out of order";
            rows.push_back(row);
        },
        &s.rows};
    s.status = run_case(c, &observer, s.summary);
    return s;
}

// ---- The general solution, piece by piece ---------------------------------

// w and its derivatives at one radius (w'/r kept apart for the centre).
struct Jet {
    LD w, slope, slope_over_r, curvature, dlap;
};

// Basis function i of a piece (1, x^2, ln x, x^2 ln x; x = r / b).
Jet basis(int i, LD r, LD b) {
    const LD x = r / b, b2 = b * b;
    switch (i) {
        case 0: return Jet{1, 0, 0, 0, 0};
        case 1: return Jet{x * x, 2 * x / b, 2 / b2, 2 / b2, 0};
        case 2: return Jet{std::log(x), 1 / r, 1 / (r * r), -1 / (r * r), 0};
        default: {
            const LD ln = std::log(x);
            return Jet{x * x * ln, (2 * x * ln + x) / b, (2 * ln + 1) / b2, (2 * ln + 3) / b2,
                       4 / (r * b2)};
        }
    }
}

// K r^4 with K = q / (64 D): D lap(lap(w)) = q.
Jet pressure_jet(LD k, LD r) {
    return Jet{k * r * r * r * r, 4 * k * r * r * r, 4 * k * r * r, 12 * k * r * r, 32 * k * r};
}

enum class What { w, slope, curvature, dlap, moment };

LD pick(const Jet& j, What what, LD nu) {
    switch (what) {
        case What::w: return j.w;
        case What::slope: return j.slope;
        case What::curvature: return j.curvature;
        case What::dlap: return j.dlap;
        default: return j.curvature + nu * j.slope_over_r;  // -M_r / D
    }
}

// Dense Gaussian elimination with row equilibration and partial pivoting.
std::vector<LD> solve_dense(std::vector<std::vector<LD>> m, std::vector<LD> rhs) {
    const std::size_t n = rhs.size();
    for (std::size_t i = 0; i < n; ++i) {
        LD size = 0;
        for (LD v : m[i]) size = std::max(size, std::fabs(v));
        for (LD& v : m[i]) v /= size;
        rhs[i] /= size;
    }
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

// The plate's values at a radius, in the library's quantities.
struct Values {
    LD w, slope, moment_r, moment_t, shear;
};

class Reference {
public:
    explicit Reference(const platebend_case& c)
        : c_(c), a_(c.inner_radius), b_(c.outer_radius), nu_(c.poisson_ratio), D_(rigidity(c)) {
        solid_ = !(c.inner_radius > 0);
        // The pieces end where the pressure starts and at a ring inside the plate.
        std::vector<LD> cuts{a_, b_};
        if (c.pressure != 0 && c.pressure_from > c.inner_radius && c.pressure_from < c.outer_radius)
            cuts.push_back(c.pressure_from);
        ring_inside_ = c.ring_load != 0 && c.ring_radius > c.inner_radius;
        edge_ring_ = c.ring_load != 0 && !solid_ && c.ring_radius == c.inner_radius
                         ? static_cast<LD>(c.ring_load)
                         : LD(0);
        if (ring_inside_) cuts.push_back(c.ring_radius);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        starts_.assign(cuts.begin(), cuts.end() - 1);
        for (LD s : starts_)
            k_.push_back(c.pressure != 0 && s >= static_cast<LD>(c.pressure_from)
                             ? static_cast<LD>(c.pressure) / (64 * D_)
                             : LD(0));

        const std::size_t n = 4 * starts_.size();
        std::vector<std::vector<LD>> m;
        std::vector<LD> rhs;
        // sum_i basis_i(what) c[piece][i] (+ particular) = target
        auto condition = [&](std::size_t piece, What what, LD r, LD target) {
            std::vector<LD> row(n, 0);
            for (int i = 0; i < 4; ++i) row[4 * piece + i] = pick(basis(i, r, b_), what, nu_);
            m.push_back(row);
            rhs.push_back(target - pick(pressure_jet(k_[piece], r), what, nu_));
        };
        auto edge = [&](std::size_t piece, int support, LD r, LD edge_ring) {
            // A free or guided edge carries its ring as shear: Q = -P / (2 pi r)
            // at the inner edge (the load inside the cut), and none outside.
            const LD dlap = edge_ring / (2 * kPiL * r * D_);
            switch (support) {
                case PLATEBEND_FREE:
                    condition(piece, What::moment, r, 0);
                    condition(piece, What::dlap, r, dlap);
                    break;
                case PLATEBEND_SIMPLY_SUPPORTED:
                    condition(piece, What::w, r, 0);
                    condition(piece, What::moment, r, 0);
                    break;
                case PLATEBEND_CLAMPED:
                    condition(piece, What::w, r, 0);
                    condition(piece, What::slope, r, 0);
                    break;
                default:
                    condition(piece, What::slope, r, 0);
                    condition(piece, What::dlap, r, dlap);
                    break;
            }
        };
        if (solid_) {
            // Bounded at the centre: no ln x, no x^2 ln x.
            for (int i = 2; i < 4; ++i) {
                std::vector<LD> row(n, 0);
                row[i] = 1;
                m.push_back(row);
                rhs.push_back(0);
            }
        } else {
            edge(0, c.inner_support, a_, edge_ring_);
        }
        for (std::size_t p = 0; p + 1 < starts_.size(); ++p) {
            const LD t = starts_[p + 1];
            // Crossing a ring outwards, Q drops by P / (2 pi t): lap(w)' rises by P / (2 pi t D).
            const LD jump = ring_inside_ && t == static_cast<LD>(c.ring_radius)
                                ? static_cast<LD>(c.ring_load) / (2 * kPiL * t * D_)
                                : LD(0);
            for (What what : {What::w, What::slope, What::curvature, What::dlap}) {
                std::vector<LD> row(n, 0);
                for (int i = 0; i < 4; ++i) {
                    row[4 * p + i] = -pick(basis(i, t, b_), what, nu_);
                    row[4 * (p + 1) + i] = pick(basis(i, t, b_), what, nu_);
                }
                m.push_back(row);
                rhs.push_back((what == What::dlap ? jump : LD(0)) +
                              pick(pressure_jet(k_[p], t), what, nu_) -
                              pick(pressure_jet(k_[p + 1], t), what, nu_));
            }
        }
        edge(starts_.size() - 1, c.outer_support, b_, 0);
        coefficients_ = solve_dense(m, rhs);
    }

    // At a ring's radius the values just outside it, as the rows give them.
    Values at(LD r) const {
        std::size_t piece = 0;
        while (piece + 1 < starts_.size() && starts_[piece + 1] <= r) ++piece;
        Jet j = pressure_jet(k_[piece], r);
        const int used = solid_ && piece == 0 ? 2 : 4;
        for (int i = 0; i < used; ++i) {
            const Jet part = basis(i, r, b_);
            const LD amount = coefficients_[4 * piece + i];
            j.w += amount * part.w;
            j.slope += amount * part.slope;
            j.slope_over_r += amount * part.slope_over_r;
            j.curvature += amount * part.curvature;
            j.dlap += amount * part.dlap;
        }
        return Values{j.w, j.slope, -D_ * (j.curvature + nu_ * j.slope_over_r),
                      -D_ * (j.slope_over_r + nu_ * j.curvature), -D_ * j.dlap};
    }

    // What a support holding w = 0 takes: the shear times the edge's length,
    // plus a ring standing on the inner edge itself.
    LD outer_force() const {
        return holds_deflection(c_.outer_support) ? -2 * kPiL * b_ * at(b_).shear : LD(0);
    }
    LD inner_force() const {
        if (solid_ || !holds_deflection(c_.inner_support)) return 0;
        return 2 * kPiL * a_ * at(a_).shear + edge_ring_;
    }

private:
    platebend_case c_;
    LD a_, b_, nu_, D_;
    bool solid_, ring_inside_;
    LD edge_ring_;
    std::vector<LD> starts_;  // where each piece begins
    std::vector<LD> k_;       // q / (64 D) of each piece
    std::vector<LD> coefficients_;
};

// The eight quantities of a row, in the row's order after r.
constexpr int kQuantities = 8;
const char* const kQuantityNames[kQuantities] = {"w",     "slope",    "moment_r", "moment_t",
                                                 "shear", "stress_r", "stress_t", "stress_eq"};

void quantities_of(const platebend_case_row& row, double out[kQuantities]) {
    const double q[kQuantities] = {row.w,     row.slope,    row.moment_r, row.moment_t,
                                   row.shear, row.stress_r, row.stress_t, row.stress_eq};
    std::copy(q, q + kQuantities, out);
}

void quantities_of(const Values& v, LD h, LD out[kQuantities]) {
    const LD sr = 6 * v.moment_r / (h * h), st = 6 * v.moment_t / (h * h);
    const LD q[kQuantities] = {v.w,     v.slope, v.moment_r, v.moment_t,
                               v.shear, sr,      st,         std::sqrt(sr * sr - sr * st + st * st)};
    std::copy(q, q + kQuantities, out);
}

// ---- Textbook plates -------------------------------------------------------

// A closed form at one row: the values there and which row it is.
struct Expected {
    std::int64_t row;
    LD w, moment_r, moment_t;
};

struct TextbookPlate {
    const char* name;
    platebend_case c;
    // The closed forms; the first is where |w| is largest.
    std::vector<Expected> (*expected)(const platebend_case& c);
};

// Solid disc, radius b, simply supported, uniform q:
//   w0 = (5 + nu) q b^4 / (64 (1 + nu) D), M_r = M_t = (3 + nu) q b^2 / 16 at the centre;
//   at the edge M_r = 0, M_t = (1 - nu) q b^2 / 8.
std::vector<Expected> disc_simply_supported_pressure(const platebend_case& c) {
    const LD q = c.pressure, b = c.outer_radius, nu = c.poisson_ratio, D = rigidity(c);
    const LD m0 = (3 + nu) * q * b * b / 16;
    return {{0, (5 + nu) * q * b * b * b * b / (64 * (1 + nu) * D), m0, m0},
            {c.divisions, 0, 0, (1 - nu) * q * b * b / 8}};
}

// Solid disc clamped, uniform q: w0 = q b^4 / (64 D), M = (1 + nu) q b^2 / 16 at
// the centre, M_r = -q b^2 / 8 and M_t = nu M_r at the edge.
std::vector<Expected> disc_clamped_pressure(const platebend_case& c) {
    const LD q = c.pressure, b = c.outer_radius, nu = c.poisson_ratio, D = rigidity(c);
    const LD m0 = (1 + nu) * q * b * b / 16;
    return {{0, q * b * b * b * b / (64 * D), m0, m0},
            {c.divisions, 0, -q * b * b / 8, -nu * q * b * b / 8}};
}

// Solid disc simply supported, total P on the circle rp:
//   w0 = P / (8 pi D) ((3 + nu) (b^2 - rp^2) / (2 (1 + nu)) + rp^2 ln(rp / b)),
//   M0 = P / (4 pi) ((1 + nu) ln(b / rp) + (1 - nu) (b^2 - rp^2) / (2 b^2)).
std::vector<Expected> disc_simply_supported_ring(const platebend_case& c) {
    const LD P = c.ring_load, b = c.outer_radius, rp = c.ring_radius, nu = c.poisson_ratio;
    const LD D = rigidity(c);
    const LD m0 = P / (4 * kPiL) *
                  ((1 + nu) * std::log(b / rp) + (1 - nu) * (b * b - rp * rp) / (2 * b * b));
    return {{0,
             P / (8 * kPiL * D) *
                 ((3 + nu) * (b * b - rp * rp) / (2 * (1 + nu)) + rp * rp * std::log(rp / b)),
             m0, m0}};
}

// Solid disc clamped, total P on the circle rp:
//   w0 = P / (8 pi D) ((b^2 - rp^2) / 2 + rp^2 ln(rp / b)),
//   M0 = P (1 + nu) / (4 pi) (ln(b / rp) - (b^2 - rp^2) / (2 b^2)),
//   M_r(b) = -P / (4 pi) (1 - rp^2 / b^2).
std::vector<Expected> disc_clamped_ring(const platebend_case& c) {
    const LD P = c.ring_load, b = c.outer_radius, rp = c.ring_radius, nu = c.poisson_ratio;
    const LD D = rigidity(c);
    const LD m0 = P * (1 + nu) / (4 * kPiL) * (std::log(b / rp) - (b * b - rp * rp) / (2 * b * b));
    const LD mb = -P / (4 * kPiL) * (1 - rp * rp / (b * b));
    return {{0, P / (8 * kPiL * D) * ((b * b - rp * rp) / 2 + rp * rp * std::log(rp / b)), m0, m0},
            {c.divisions, 0, mb, nu * mb}};
}

// Annular plate, inner edge a free and carrying total P, outer edge b simply
// supported (Timoshenko, art. 20):
//   w(a) = P / (8 pi D) ((3 + nu) (b^2 - a^2) / (2 (1 + nu))
//                        + 2 (1 + nu) a^2 b^2 ln^2(b / a) / ((1 - nu) (b^2 - a^2))),
//   M_t(a) = P / (4 pi) ((1 - nu) + 2 (1 + nu) b^2 ln(b / a) / (b^2 - a^2)), M_r(a) = 0.
std::vector<Expected> annulus_free_inner_edge_ring(const platebend_case& c) {
    const LD P = c.ring_load, a = c.inner_radius, b = c.outer_radius, nu = c.poisson_ratio;
    const LD D = rigidity(c), ln = std::log(b / a), span = b * b - a * a;
    return {{0,
             P / (8 * kPiL * D) *
                 ((3 + nu) * span / (2 * (1 + nu)) +
                  2 * (1 + nu) * a * a * b * b * ln * ln / ((1 - nu) * span)),
             0, P / (4 * kPiL) * ((1 - nu) + 2 * (1 + nu) * b * b * ln / span)}};
}

constexpr int kFree = PLATEBEND_FREE, kSimply = PLATEBEND_SIMPLY_SUPPORTED,
              kClamped = PLATEBEND_CLAMPED, kGuided = PLATEBEND_GUIDED;

const TextbookPlate kTextbookPlates[] = {
    // name, (inner, outer, supports, q, from, P, rp, divisions, nu, h, E), closed form
    {"DiscSimplySupportedPressure",
     make_case(0, 100, kFree, kSimply, 0.1, 0, 0, 0, 40, 0.3, 10), disc_simply_supported_pressure},
    {"DiscClampedPressure", make_case(0, 100, kFree, kClamped, 0.1, 0, 0, 0, 40, 0.3, 10),
     disc_clamped_pressure},
    // A Poisson's ratio at the limit of the range, and SI units.
    {"DiscClampedPressureIncompressibleSI",
     make_case(0, 0.25, kFree, kClamped, 2.5e5, 0, 0, 0, 10, 0.5, 0.008, 2.1e11),
     disc_clamped_pressure},
    {"DiscSimplySupportedRing", make_case(0, 100, kFree, kSimply, 0, 0, 2000, 40, 50),
     disc_simply_supported_ring},
    {"DiscSimplySupportedSmallRing", make_case(0, 100, kFree, kSimply, 0, 0, 2000, 1, 50),
     disc_simply_supported_ring},
    {"DiscClampedRing", make_case(0, 100, kFree, kClamped, 0, 0, -750, 62.5, 16, -0.4),
     disc_clamped_ring},
    {"AnnulusFreeInnerEdgeRing", make_case(57, 150, kFree, kSimply, 0, 0, 5000, 57, 31),
     annulus_free_inner_edge_ring},
    {"NarrowAnnulusFreeInnerEdgeRing", make_case(140, 150, kFree, kSimply, 0, 0, 5000, 140, 10),
     annulus_free_inner_edge_ring},
};

// A failing case shows its name, not its bytes.
void PrintTo(const TextbookPlate& plate, std::ostream* os) { *os << plate.name; }

class Textbook : public ::testing::TestWithParam<TextbookPlate> {};

TEST_P(Textbook, RowsMatchTheClosedForm) {
    const TextbookPlate& t = GetParam();
    const Solved s = solve(t.c);
    ASSERT_EQ(s.status, PLATEBEND_OK);
    ASSERT_EQ(s.rows.size(), static_cast<std::size_t>(t.c.divisions) + 1);
    const std::vector<Expected> expected = t.expected(t.c);
    const LD h = t.c.thickness;
    for (const Expected& e : expected) {
        SCOPED_TRACE("row " + std::to_string(e.row));
        const platebend_case_row& row = s.rows[static_cast<std::size_t>(e.row)];
        const LD moment_scale = std::max(std::fabs(e.moment_r), std::fabs(e.moment_t));
        const LD w_scale = std::fabs(expected.front().w);
        EXPECT_NEAR(row.w, static_cast<double>(e.w), static_cast<double>(kRelative * w_scale));
        EXPECT_NEAR(row.moment_r, static_cast<double>(e.moment_r),
                    static_cast<double>(kRelative * moment_scale));
        EXPECT_NEAR(row.moment_t, static_cast<double>(e.moment_t),
                    static_cast<double>(kRelative * moment_scale));
        EXPECT_NEAR(row.stress_r, static_cast<double>(6 * e.moment_r / (h * h)),
                    static_cast<double>(6 * kRelative * moment_scale / (h * h)));
        EXPECT_NEAR(row.stress_t, static_cast<double>(6 * e.moment_t / (h * h)),
                    static_cast<double>(6 * kRelative * moment_scale / (h * h)));
        // Within the solver's own estimate of its rounding, where it has one.
        const double estimate = s.summary.error_estimate;
        if (std::isfinite(estimate)) {
            const LD bound = std::max(estimate, kEps);
            EXPECT_LE(std::fabs(row.w - e.w), bound * w_scale);
            EXPECT_LE(std::fabs(row.moment_t - e.moment_t), bound * moment_scale);
        }
    }
    // The largest deflection is the first closed form's.
    EXPECT_EQ(s.summary.w.r, s.rows[static_cast<std::size_t>(expected.front().row)].r);
    EXPECT_NEAR(s.summary.w.value, static_cast<double>(std::fabs(expected.front().w)),
                static_cast<double>(kRelative * std::fabs(expected.front().w)));
}

TEST_P(Textbook, TheOuterSupportTakesTheWholeLoad) {
    const platebend_case& c = GetParam().c;
    const Solved s = solve(c);
    ASSERT_EQ(s.status, PLATEBEND_OK);
    const LD b = c.outer_radius, r0 = c.pressure_from;
    const LD total = static_cast<LD>(c.pressure) * kPiL * (b * b - r0 * r0) + c.ring_load;
    EXPECT_NEAR(s.summary.total_load, static_cast<double>(total),
                static_cast<double>(4 * kEps * std::fabs(total)));
    // Statically determinate: only the outer edge holds the plate.
    EXPECT_EQ(s.summary.outer.support, c.outer_support);
    EXPECT_NEAR(s.summary.outer.force, static_cast<double>(total),
                static_cast<double>(kRelative * std::fabs(total)));
    EXPECT_NEAR(s.summary.outer.force_per_length, static_cast<double>(total / (2 * kPiL * b)),
                static_cast<double>(kRelative * std::fabs(total) / b));
    EXPECT_EQ(s.summary.inner.force, 0.0);
    EXPECT_EQ(s.summary.inner.support, c.inner_radius > 0 ? c.inner_support : -1);
    EXPECT_LE(s.summary.balance_residual, 1e-14);
    // The moment reported at a clamped edge is the radial moment there; a
    // simply supported edge reports none.
    if (c.outer_support == PLATEBEND_CLAMPED) {
        EXPECT_EQ(s.summary.outer.moment, s.rows.back().moment_r);
        EXPECT_LT(s.summary.outer.moment * static_cast<double>(total), 0.0)
            << "a clamped edge hogs against the load";
    } else {
        EXPECT_EQ(s.summary.outer.moment, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(GeneralSolver, Textbook, ::testing::ValuesIn(kTextbookPlates),
                         [](const ::testing::TestParamInfo<TextbookPlate>& param) {
                             return std::string(param.param.name);
                         });

// ---- Every support and load against the piecewise general solution -------

struct NamedCase {
    const char* name;
    platebend_case c;
};

const NamedCase kPlates[] = {
    // The example flange: a bolted rim and a free bore under pressure.
    {"FlangeClampedRimFreeBore", make_case(57, 150, kFree, kClamped, 1.6, 57, 0, 57, 100)},
    {"HubClampedRimFree", make_case(20, 100, kClamped, kFree, 0.2, 20, 0, 0, 40)},
    {"BothEdgesSimplySupported", make_case(30, 100, kSimply, kSimply, 0.2, 30, 0, 0, 35)},
    {"BothEdgesClampedRingInside", make_case(30, 100, kClamped, kClamped, 0, 0, 900, 55, 28)},
    {"GuidedBoreClampedRim", make_case(25, 100, kGuided, kClamped, 0.3, 25, 0, 0, 30)},
    {"SimplySupportedBoreGuidedRim", make_case(25, 100, kSimply, kGuided, 0.3, 25, 400, 80, 30)},
    {"PressureOnTheOuterPartOnly", make_case(57, 150, kFree, kSimply, 1.6, 100, 0, 0, 93)},
    {"PressureAndRingOnTheFreeBore", make_case(57, 150, kFree, kClamped, 1.6, 80, 3000, 57, 93)},
    {"GuidedBoreCarriesItsRing", make_case(40, 120, kGuided, kSimply, 0, 0, 1200, 40, 20)},
    {"RingOnTheClampedBoreGoesToItsSupport", make_case(40, 120, kClamped, kSimply, 0, 0, 1200, 40, 20)},
    {"DiscPartialPressureAndRing", make_case(0, 100, kFree, kSimply, 0.5, 30, -300, 70, 20)},
    {"DiscGuidedInnerSupportIgnored", make_case(0, 100, kGuided, kClamped, 0.5, 0, 0, 0, 20)},
    {"NegativePoissonRatio", make_case(10, 100, kFree, kSimply, 0.1, 10, 0, 0, 18, -0.9)},
    {"OneDivision", make_case(30, 100, kClamped, kClamped, 0.2, 30, 0, 0, 1)},
    {"MetresAndPascals", make_case(0.057, 0.15, kFree, kClamped, 1.6e6, 0.057, 0, 0, 50, 0.3, 0.012,
                                   2.06e11)},
};

void PrintTo(const NamedCase& plate, std::ostream* os) { *os << plate.name; }

class AgainstGeneralSolution : public ::testing::TestWithParam<NamedCase> {};

TEST_P(AgainstGeneralSolution, EveryRowAndTheSummary) {
    const platebend_case& c = GetParam().c;
    const Solved s = solve(c);
    ASSERT_EQ(s.status, PLATEBEND_OK);
    ASSERT_EQ(s.rows.size(), static_cast<std::size_t>(c.divisions) + 1);
    ASSERT_EQ(s.summary.row_count, static_cast<std::int64_t>(c.divisions) + 1);
    const Reference ref(c);
    const LD h = c.thickness;

    // Each quantity's size across the plate, on a grid finer than the rows.
    LD scale[kQuantities] = {};
    constexpr int kGrid = 1000;
    for (int j = 0; j <= kGrid; ++j) {
        const LD r = c.inner_radius + (static_cast<LD>(c.outer_radius) - c.inner_radius) * j / kGrid;
        LD q[kQuantities];
        quantities_of(ref.at(r), h, q);
        for (int i = 0; i < kQuantities; ++i) scale[i] = std::max(scale[i], std::fabs(q[i]));
    }

    const double estimate = s.summary.error_estimate;
    LD largest_w = 0, largest_eq = 0;
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        const platebend_case_row& row = s.rows[k];
        SCOPED_TRACE("row " + std::to_string(k) + " at r = " + std::to_string(row.r));
        const LD expected_r = c.inner_radius +
                              (static_cast<LD>(c.outer_radius) - c.inner_radius) * k / c.divisions;
        EXPECT_NEAR(row.r, static_cast<double>(expected_r), 2 * kEps * c.outer_radius);
        double got[kQuantities];
        LD want[kQuantities];
        quantities_of(row, got);
        quantities_of(ref.at(row.r), h, want);
        for (int i = 0; i < kQuantities; ++i) {
            SCOPED_TRACE(kQuantityNames[i]);
            const LD error = std::fabs(got[i] - want[i]);
            if (scale[i] == 0) {
                EXPECT_EQ(got[i], 0.0);
                continue;
            }
            EXPECT_LE(error, kRelative * scale[i]);
            if (std::isfinite(estimate)) {
                EXPECT_LE(error, std::max(estimate, kEps) * scale[i]);
            }
        }
        largest_w = std::max(largest_w, std::fabs(want[0]));
        largest_eq = std::max(largest_eq, want[7]);
    }
    // The extremes are the solution's, not the rows': at their radii the
    // general solution has them, and no row nor point of the fine grid is
    // larger.
    // (Where a quantity is 0 everywhere, its extreme is 0 at no radius in
    // particular.)
    LD at_w[kQuantities] = {}, at_eq[kQuantities] = {};
    if (scale[0] > 0) quantities_of(ref.at(s.summary.w.r), h, at_w);
    if (scale[7] > 0) quantities_of(ref.at(s.summary.stress_eq.r), h, at_eq);
    EXPECT_NEAR(s.summary.w.value, static_cast<double>(std::fabs(at_w[0])),
                static_cast<double>(kRelative * scale[0]));
    EXPECT_NEAR(s.summary.stress_eq.value, static_cast<double>(at_eq[7]),
                static_cast<double>(kRelative * scale[7]));
    EXPECT_GE(s.summary.w.value, static_cast<double>(largest_w - kRelative * scale[0]));
    EXPECT_GE(s.summary.stress_eq.value, static_cast<double>(largest_eq - kRelative * scale[7]));
    EXPECT_GE(s.summary.w.value, static_cast<double>(scale[0] * (1 - kRelative)));

    // Reactions and the balance of forces.
    const LD b = c.outer_radius;
    const LD r0 = c.pressure != 0 ? c.pressure_from : 0.0;
    const LD total = static_cast<LD>(c.pressure) * kPiL * (b * b - r0 * r0) + c.ring_load;
    const LD force_scale = std::max<LD>(
        {std::fabs(total), std::fabs(ref.inner_force()), std::fabs(ref.outer_force())});
    EXPECT_NEAR(s.summary.total_load, static_cast<double>(total),
                static_cast<double>(4 * kEps * std::fabs(total)));
    EXPECT_NEAR(s.summary.outer.force, static_cast<double>(ref.outer_force()),
                static_cast<double>(kRelative * force_scale));
    EXPECT_NEAR(s.summary.inner.force, static_cast<double>(ref.inner_force()),
                static_cast<double>(kRelative * force_scale));
    EXPECT_NEAR(static_cast<LD>(s.summary.inner.force) + s.summary.outer.force,
                total, kRelative * force_scale);
    EXPECT_LE(s.summary.balance_residual, 1e-13);
    if (holds_deflection(c.outer_support)) {
        EXPECT_NEAR(s.summary.outer.force_per_length,
                    static_cast<double>(ref.outer_force() / (2 * kPiL * b)),
                    static_cast<double>(kRelative * force_scale / b));
    }
    const bool outer_slope_held = c.outer_support == kClamped || c.outer_support == kGuided;
    EXPECT_NEAR(s.summary.outer.moment, outer_slope_held ? static_cast<double>(ref.at(b).moment_r) : 0.0,
                static_cast<double>(kRelative * scale[2]));
    if (c.inner_radius > 0) {
        const bool inner_slope_held = c.inner_support == kClamped || c.inner_support == kGuided;
        EXPECT_NEAR(s.summary.inner.moment,
                    inner_slope_held ? static_cast<double>(ref.at(c.inner_radius).moment_r) : 0.0,
                    static_cast<double>(kRelative * scale[2]));
    } else {
        EXPECT_EQ(s.summary.inner.support, -1);
        EXPECT_EQ(s.summary.inner.force, 0.0);
    }
    // Guided and free edges hold no deflection: they take no force.
    if (!holds_deflection(c.outer_support)) {
        EXPECT_EQ(s.summary.outer.force, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(GeneralSolver, AgainstGeneralSolution, ::testing::ValuesIn(kPlates),
                         [](const ::testing::TestParamInfo<NamedCase>& param) {
                             return std::string(param.param.name);
                         });

// Loads add: the solution of a pressure plus a ring is the sum of the two.
TEST(GeneralSolver, LoadsSuperpose) {
    const platebend_case both = make_case(57, 150, kGuided, kSimply, 1.6, 90, 2500, 110, 31);
    platebend_case pressure = both, ring = both;
    pressure.ring_load = 0;
    ring.pressure = 0;
    const Solved s = solve(both), p = solve(pressure), q = solve(ring);
    ASSERT_EQ(s.status, PLATEBEND_OK);
    ASSERT_EQ(p.status, PLATEBEND_OK);
    ASSERT_EQ(q.status, PLATEBEND_OK);
    LD w_scale = 0, m_scale = 0;
    for (const auto& row : s.rows) {
        w_scale = std::max<LD>(w_scale, std::fabs(row.w));
        m_scale = std::max<LD>(m_scale, std::fabs(row.moment_t));
    }
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        EXPECT_NEAR(s.rows[k].w, p.rows[k].w + q.rows[k].w, static_cast<double>(kRelative * w_scale));
        EXPECT_NEAR(s.rows[k].moment_t, p.rows[k].moment_t + q.rows[k].moment_t,
                    static_cast<double>(kRelative * m_scale));
    }
    EXPECT_NEAR(s.summary.inner.force, p.summary.inner.force + q.summary.inner.force,
                1e-9 * s.summary.total_load);
    EXPECT_NEAR(s.summary.outer.force, p.summary.outer.force + q.summary.outer.force,
                1e-9 * s.summary.total_load);
}

// The solver on its own, at radii between the rows: the wide evaluation is
// the reference's, the double one (which estimates the rounding) agrees with
// it to double's precision, and the shear drops by P / (2 pi rp) across a ring.
TEST(GeneralSolver, SolutionBetweenTheRows) {
    const platebend_case c = make_case(20, 100, kClamped, kFree, 0.2, 50, 700, 60, 4);
    CaseSolution<long double> wide;
    CaseSolution<double> plain;
    ASSERT_TRUE(solve_case(c, wide));
    ASSERT_TRUE(solve_case(c, plain));
    const Reference ref(c);
    // The clamped hub carries the whole load: the largest shear and, at the
    // free rim, the largest deflection.
    const LD shear_scale = std::fabs(ref.at(20).shear), w_scale = std::fabs(ref.at(100).w);
    for (double r : {20.0, 33.3, 50.0, 59.999, 60.0, 77.7, 100.0}) {
        SCOPED_TRACE(r);
        const CaseValues<long double> v = values_at(wide, static_cast<long double>(r));
        const CaseValues<double> d = values_at(plain, r);
        const Values want = ref.at(r);
        EXPECT_NEAR(static_cast<double>(v.shear), static_cast<double>(want.shear),
                    static_cast<double>(kRelative * shear_scale));
        EXPECT_NEAR(static_cast<double>(v.w), static_cast<double>(want.w),
                    static_cast<double>(kRelative * w_scale));
        EXPECT_NEAR(d.shear, static_cast<double>(want.shear),
                    static_cast<double>(kRelative * shear_scale));
        EXPECT_NEAR(d.w, static_cast<double>(want.w), static_cast<double>(kRelative * w_scale));
    }
    const LD just_inside = std::nextafter(60.0L, 0.0L);
    EXPECT_NEAR(static_cast<double>(values_at(wide, 60.0L).shear - values_at(wide, just_inside).shear),
                static_cast<double>(-700 / (2 * kPiL * 60)),
                static_cast<double>(kRelative * shear_scale));
}

}  // namespace
}  // namespace platebend

namespace platebend {
namespace {

// The error estimate measures the rows' arithmetic at sample points through
// row_values; the rows themselves come from row_block a block at a time.
// Both must be one computation, bit for bit, on every stretch and across the
// blocks' and the stretches' boundaries (a solid plate's regular centre, a
// band's start and end, a ring). The edges' rows are the wide solution's.
TEST(GeneralSolver, RowsAreTheArithmeticTheEstimateMeasures) {
    const platebend_case cases[] = {
        make_case(57, 150, kFree, kClamped, 1.6, 90, 2500, 110, 1000),
        make_case(0, 100, kFree, kSimply, 0.5, 30, -300, 70, 777),
        make_case(20, 100, kGuided, kClamped, 0.3, 20, 400, 20.5, 300),
    };
    for (const platebend_case& c : cases) {
        SCOPED_TRACE(c.inner_radius);
        const Solved s = solve(c);
        ASSERT_EQ(s.status, PLATEBEND_OK);
        ASSERT_EQ(s.rows.size(), static_cast<std::size_t>(c.divisions) + 1);
        CaseSolution<long double> wide;
        ASSERT_TRUE(solve_case(c, wide));
        RowForm form;
        row_form_of(wide, form);
        ASSERT_GE(form.stretches.size(), 2u);
        std::size_t stretch = 0;
        for (std::size_t k = 1; k + 1 < s.rows.size(); ++k) {
            const CaseValues<double> v = row_values(form, s.rows[k].r, stretch);
            const double want[] = {v.w,     v.slope,    v.moment_r, v.moment_t,
                                   v.shear, v.stress_r, v.stress_t, v.stress_eq};
            double got[kQuantities];
            quantities_of(s.rows[k], got);
            for (int i = 0; i < kQuantities; ++i)
                ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0)
                    << kQuantityNames[i] << " at row " << k << ": " << got[i] << " against "
                    << want[i];
        }
        // The first and last rows: the edge conditions as solved.
        for (const std::size_t k : {std::size_t{0}, s.rows.size() - 1}) {
            const CaseValues<long double> v =
                values_at(wide, static_cast<long double>(s.rows[k].r));
            EXPECT_EQ(s.rows[k].w, static_cast<double>(v.w)) << k;
            EXPECT_EQ(s.rows[k].moment_r, static_cast<double>(v.moment_r)) << k;
        }
    }
}

}  // namespace
}  // namespace platebend
