// SPDX-License-Identifier: MIT
// The loads and supports of the model API against references written here,
// through the public C API only (platebend.h's models and results):
//
//  - handbook plates against closed forms (Timoshenko & Woinowsky-Krieger,
//    ch. 3; the rest derived with sympy and checked against the
//    differential equation and the edge conditions): a pressure on a
//    central circle, a linearly varying pressure, two rings, edge moments,
//    an imposed rotation and settlement, an elastically restrained edge,
//    a temperature difference through the thickness;
//  - every support and load at once against the independent general
//    solution of handbook_reference.h, and the sum of its parts;
//  - the elastic edge at its limits, simply supported and clamped;
//  - every key placed where it does not belong, refused with its key (and
//    its line, from a case file); plates nothing holds;
//  - the validity warnings of models and of the 1.1 seed plate, just below
//    and just above their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "handbook_reference.h"
#include "platebend.h"

namespace {

using namespace handbook;

using Closed = Solution<LD>;  // a closed form's pieces
using Vals = Values<LD>;

// ---- The library's side -------------------------------------------------------

struct ModelDeleter {
    void operator()(platebend_model* m) const { platebend_model_destroy(m); }
};
struct ResultDeleter {
    void operator()(platebend_result* r) const { platebend_result_destroy(r); }
};
using ModelPtr = std::unique_ptr<platebend_model, ModelDeleter>;
using ResultPtr = std::unique_ptr<platebend_result, ResultDeleter>;

ModelPtr model_of(const std::vector<Setting>& settings) {
    ModelPtr m(platebend_model_create());
    EXPECT_NE(m, nullptr);
    if (!m) return m;
    for (const Setting& s : settings) {
        const int status = s.kind == Setting::Text
                               ? platebend_model_set_text(m.get(), s.key.c_str(), s.text.c_str())
                               : platebend_model_set_number(m.get(), s.key.c_str(), s.number);
        EXPECT_EQ(status, PLATEBEND_OK) << "setting " << s.key;
    }
    return m;
}

ModelPtr model_of(const Plate& p) { return model_of(settings_of(p)); }

std::string messages_of(const platebend_result* r) {
    std::string all;
    for (std::size_t i = 0; i < platebend_result_message_count(r); ++i) {
        const char *key = nullptr, *text = nullptr;
        if (platebend_result_message(r, i, nullptr, nullptr, &key, &text) == PLATEBEND_OK)
            all += std::string("\n  ") + (key ? key : "?") + ": " + (text ? text : "?");
    }
    return all;
}

struct Solved {
    int status;
    ResultPtr result;
};

Solved solve(const platebend_model* m) {
    platebend_result* r = nullptr;
    const int status = platebend_model_solve(m, nullptr, &r);
    return {status, ResultPtr(r)};
}

// Solves a plate the test means to be valid; null (after a failure) if not.
ResultPtr solved(const Plate& p) {
    ModelPtr m = model_of(p);
    if (!m) return nullptr;
    Solved s = solve(m.get());
    EXPECT_EQ(s.status, PLATEBEND_OK) << (s.result ? messages_of(s.result.get()) : "");
    if (s.status != PLATEBEND_OK) return nullptr;
    return std::move(s.result);
}

std::vector<double> column(const platebend_result* r, const char* name) {
    const double* c = platebend_result_column(r, name);
    EXPECT_NE(c, nullptr) << "column " << name;
    if (c == nullptr) return {};
    return std::vector<double>(c, c + platebend_result_row_count(r));
}

double value(const platebend_result* r, const char* name) {
    double v = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(platebend_result_value(r, name, &v), PLATEBEND_OK) << "value " << name;
    return v;
}

// ---- Comparing a result with a solution --------------------------------------

const char* const kQuantities[] = {"w",     "slope",    "moment_r", "moment_t",
                                   "shear", "stress_r", "stress_t", "stress_eq"};
constexpr std::size_t kQuantityCount = sizeof kQuantities / sizeof kQuantities[0];

using Row = std::array<LD, kQuantityCount>;

Row quantities(const Vals& v, LD h) {
    const LD sr = 6 * v.moment_r / (h * h), st = 6 * v.moment_t / (h * h);
    return {v.w,     v.slope, v.moment_r, v.moment_t,
            v.shear, sr,      st,         std::sqrt(sr * sr - sr * st + st * st)};
}

LD radius_of_row(const Plate& p, int k) {
    return p.a + (static_cast<LD>(p.b) - p.a) * k / p.divisions;
}

// The rows of a solution, and each quantity's largest size over them. A
// quantity that is zero over the whole plate is measured against the size
// the others give it (a deflection of the plate's moments, and so on).
struct Expected {
    std::vector<Row> rows;
    std::array<LD, kQuantityCount> scale;
    std::array<bool, kQuantityCount> zero;
};

template <class S>
Expected expected_rows(const Plate& p, const S& s, const std::vector<LD>& radii) {
    Expected e;
    std::array<LD, kQuantityCount> largest{};
    for (LD r : radii) {
        e.rows.push_back(quantities(s.at(r), p.h));
        for (std::size_t q = 0; q < kQuantityCount; ++q)
            largest[q] = std::max(largest[q], std::fabs(e.rows.back()[q]));
    }
    const LD L = p.b, D = rigidity(p), h = p.h;
    const LD moments = std::max(largest[2], largest[3]);
    const LD wc =
        std::max({largest[0], largest[1] * L, moments * L * L / D, largest[4] * L * L * L / D});
    const LD stress = 6 * D * wc / (L * L * h * h);
    const LD derived[kQuantityCount] = {
        wc,     wc / L, D * wc / (L * L), D * wc / (L * L), D * wc / (L * L * L), stress,
        stress, stress};
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        e.zero[q] = largest[q] < 1e-12L * derived[q];
        e.scale[q] = e.zero[q] ? derived[q] : largest[q];
    }
    // A temperature difference gives the moments and stresses a size of
    // their own, the moment that holds a plate flat, D (1 + nu) alpha dT / h:
    // the library states their rounding against it where they come out
    // smaller (they are differences of it).
    if (p.alpha && p.dT) {
        const LD held = std::fabs(D * (1 + static_cast<LD>(p.nu)) * *p.alpha * *p.dT / h);
        for (std::size_t q : {2, 3, 5, 6, 7}) {
            const LD size = q < 5 ? held : 6 * held / (h * h);
            if (size > e.scale[q]) e.scale[q] = size, e.zero[q] = false;
        }
    }
    return e;
}

std::vector<LD> nominal_radii(const Plate& p) {
    std::vector<LD> radii;
    for (int k = 0; k <= p.divisions; ++k) radii.push_back(radius_of_row(p, k));
    return radii;
}

bool ring_on(const Plate& p, LD r) { return ring_load_at(p, r) != 0; }

// Every row and summary value of `r` against the solution `s`, each within
// `tolerance` of its quantity's largest size; the balance; and the error
// estimate against the error found. The rows are compared at the radii the
// library gives them (each within rounding of its nominal radius).
template <class S>
void expect_solution(const platebend_result* r, const Plate& p, const S& s,
                     double tolerance = 1e-9) {
    const std::size_t n = static_cast<std::size_t>(p.divisions) + 1;
    ASSERT_EQ(platebend_result_row_count(r), n);
    const std::vector<double> radii = column(r, "r");
    ASSERT_EQ(radii.size(), n);
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_NEAR(radii[k], static_cast<double>(radius_of_row(p, static_cast<int>(k))),
                    1e-14 * p.b)
            << "row " << k;
    EXPECT_EQ(radii.front(), p.a);
    EXPECT_EQ(radii.back(), p.b);
    const Expected e = expected_rows(p, s, std::vector<LD>(radii.begin(), radii.end()));

    LD error_found = 0;
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        const std::vector<double> got = column(r, kQuantities[q]);
        ASSERT_EQ(got.size(), n);
        LD worst = 0;
        std::size_t worst_row = 0;
        for (std::size_t k = 0; k < n; ++k) {
            // A ring on the outer edge itself: its shear there is that edge's business.
            if (q == 4 && k + 1 == n && ring_on(p, p.b)) continue;
            const LD d = std::fabs(got[k] - e.rows[k][q]);
            if (d > worst) worst = d, worst_row = k;
        }
        EXPECT_LE(static_cast<double>(worst / e.scale[q]), tolerance)
            << kQuantities[q] << " at row " << worst_row << " (r = " << radii[worst_row]
            << "): " << got[worst_row] << ", expected " << static_cast<double>(e.rows[worst_row][q])
            << ", largest " << static_cast<double>(e.scale[q]);
        if (!e.zero[q]) error_found = std::max(error_found, worst / e.scale[q]);
    }

    // Summary values.
    const std::size_t W = 0, M = 2, SEQ = 7;
    LD w_max = 0, seq_max = 0;
    for (const Row& row : e.rows) {
        w_max = std::max(w_max, std::fabs(row[W]));
        seq_max = std::max(seq_max, row[SEQ]);
    }
    // The extremes are the solution's, not the rows': at their radii the
    // solution has them, and no row is larger.
    const LD w_max_r = value(r, "w_max_r"), seq_max_r = value(r, "stress_eq_max_r");
    const std::vector<Row> at_max = expected_rows(p, s, {w_max_r, seq_max_r}).rows;
    EXPECT_NEAR(std::fabs(value(r, "w_max")), static_cast<double>(std::fabs(at_max[0][W])),
                tolerance * static_cast<double>(e.scale[W]));
    EXPECT_NEAR(value(r, "stress_eq_max"), static_cast<double>(at_max[1][SEQ]),
                tolerance * static_cast<double>(e.scale[SEQ]));
    EXPECT_GE(std::fabs(value(r, "w_max")),
              static_cast<double>(w_max) - tolerance * static_cast<double>(e.scale[W]));
    EXPECT_GE(value(r, "stress_eq_max"),
              static_cast<double>(seq_max) - tolerance * static_cast<double>(e.scale[SEQ]));

    const LD total = total_load(p), in = inner_force(p, s), out = outer_force(p, s);
    const LD moment_scale = std::max(e.scale[M], e.scale[M + 1]);
    const double force_scale = static_cast<double>(
        std::max({std::fabs(total), std::fabs(in), std::fabs(out), 2 * kPi * p.b * moment_scale}));
    EXPECT_NEAR(value(r, "total_load"), static_cast<double>(total), 1e-12 * force_scale);
    EXPECT_NEAR(value(r, "outer_force"), static_cast<double>(out), tolerance * force_scale);
    EXPECT_NEAR(value(r, "inner_force"), static_cast<double>(in), tolerance * force_scale);
    EXPECT_NEAR(value(r, "outer_moment"), static_cast<double>(s.at(p.b).moment_r),
                tolerance * static_cast<double>(moment_scale));
    if (p.a > 0) {
        EXPECT_NEAR(value(r, "inner_moment"), static_cast<double>(s.at(p.a).moment_r),
                    tolerance * static_cast<double>(moment_scale));
    }
    const double balance = value(r, "balance_residual");
    EXPECT_GE(balance, 0.0);
    EXPECT_LE(balance, 1e-12);

    // The estimate bounds what was found, give or take the last rounding.
    const double estimate = value(r, "error_estimate");
    ASSERT_TRUE(std::isfinite(estimate)) << "long double is wider than double here";
    EXPECT_GE(estimate, 0.0);
    EXPECT_LE(static_cast<double>(error_found), estimate + std::numeric_limits<double>::epsilon())
        << "the error found exceeds the error estimate";
}

// ---- Closed forms ---------------------------------------------------------------

// Solid disc, pressure q on the circle r <= c (the first band), simply
// supported at b. P = q pi c^2; inside, w = A0 + A1 r^2 + q r^4 / (64 D);
// outside, w = B0 + B1 r^2 + P c^2 ln(r/b) / (8 pi D) + P r^2 ln(r/b) / (8 pi D).
Closed patch_simply_supported(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD q = p.bands[0].value, c = *p.bands[0].to, b = p.b, D = m.D, nu = m.nu;
    const LD lc = std::log(c / b), c2 = c * c, b2 = b * b;
    const LD a0 = q * c2 * ((12 + 4 * nu) * b2 - (7 + 3 * nu) * c2 + 4 * (1 + nu) * c2 * lc) /
                  (64 * D * (1 + nu));
    const LD a1 =
        -q * c2 * (4 * b2 - (1 - nu) * c2 - 4 * (1 + nu) * b2 * lc) / (32 * D * b2 * (1 + nu));
    const LD b0 = q * c2 * ((6 + 2 * nu) * b2 - (1 - nu) * c2) / (32 * D * (1 + nu));
    return {m,
            {piece_r(0, b, a0, a1, 0, 0, q / (64 * D)),
             piece_r(c, b, b0, -b0 / b2, q * c2 * c2 / (16 * D), q * c2 / (8 * D))}};
}

// The same, clamped at b.
Closed patch_clamped(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD q = p.bands[0].value, c = *p.bands[0].to, b = p.b, D = m.D;
    const LD lc = std::log(c / b), c2 = c * c, b2 = b * b;
    const LD a0 = q * c2 * (4 * b2 - 3 * c2 + 4 * c2 * lc) / (64 * D);
    const LD a1 = -q * c2 * (c2 - 4 * b2 * lc) / (32 * D * b2);
    const LD b0 = q * c2 * (2 * b2 + c2) / (32 * D);
    return {m,
            {piece_r(0, b, a0, a1, 0, 0, q / (64 * D)),
             piece_r(c, b, b0, -b0 / b2, q * c2 * c2 / (16 * D), q * c2 / (8 * D))}};
}

// Solid disc, q = q0 r / b (the first band: 0 at the centre, q0 at b):
//   w = q0 r^5 / (225 D b) + A0 + A1 r^2;
//   simply supported: A0 = (6 + nu) q0 b^4 / (150 D (1 + nu)),
//                     A1 = -(4 + nu) q0 b^2 / (90 D (1 + nu));
//   clamped:          A0 = q0 b^4 / (150 D), A1 = -q0 b^2 / (90 D).
Closed linear_pressure(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD q0 = *p.bands[0].value_to, b = p.b, D = m.D, nu = m.nu, b2 = b * b;
    const bool clamped = p.outer.support == "clamped";
    const LD a0 =
        clamped ? q0 * b2 * b2 / (150 * D) : (6 + nu) * q0 * b2 * b2 / (150 * D * (1 + nu));
    const LD a1 = clamped ? -q0 * b2 / (90 * D) : -(4 + nu) * q0 * b2 / (90 * D * (1 + nu));
    return {m, {piece_r(0, b, a0, a1, 0, 0, 0, q0 / (225 * D * b))}};
}

// Solid disc, total P on the circle of radius c (Timoshenko, art. 19):
// simply supported,
//   inside  A0 = P ((3 + nu)(b^2 - c^2) + 2 (1 + nu) c^2 ln(c/b)) / (16 pi D (1 + nu)),
//           A1 = -P ((1 - nu)(b^2 - c^2) - 2 (1 + nu) b^2 ln(c/b)) / (16 pi D b^2 (1 + nu)),
//   outside B0 = P ((3 + nu) b^2 - (1 - nu) c^2) / (16 pi D (1 + nu)), B1 = -B0 / b^2;
// clamped,
//   inside  A0 = P (b^2 - c^2 + 2 c^2 ln(c/b)) / (16 pi D),
//           A1 = -P (c^2 - b^2 - 2 b^2 ln(c/b)) / (16 pi D b^2),
//   outside B0 = P (b^2 + c^2) / (16 pi D), B1 = -B0 / b^2;
// and outside both + P c^2 ln(r/b) / (8 pi D) + P r^2 ln(r/b) / (8 pi D).
Closed ring(const Plate& p, LD load, LD c) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD P = load, b = p.b, D = m.D, nu = m.nu, lc = std::log(c / b), c2 = c * c, b2 = b * b;
    LD a0, a1, b0;
    if (p.outer.support == "clamped") {
        a0 = P * (b2 - c2 + 2 * c2 * lc) / (16 * kPi * D);
        a1 = -P * (c2 - b2 - 2 * b2 * lc) / (16 * kPi * D * b2);
        b0 = P * (b2 + c2) / (16 * kPi * D);
    } else {
        a0 = P * ((3 + nu) * (b2 - c2) + 2 * (1 + nu) * c2 * lc) / (16 * kPi * D * (1 + nu));
        a1 = -P * ((1 - nu) * (b2 - c2) - 2 * (1 + nu) * b2 * lc) / (16 * kPi * D * b2 * (1 + nu));
        b0 = P * ((3 + nu) * b2 - (1 - nu) * c2) / (16 * kPi * D * (1 + nu));
    }
    return {m,
            {piece_r(0, b, a0, a1, 0, 0),
             piece_r(c, b, b0, -b0 / b2, P * c2 / (8 * kPi * D), P / (8 * kPi * D))}};
}

// Every ring of the plate, each by the formula above.
Closed rings(const Plate& p) {
    Closed s{mech_of<LD>(p), {piece_r(0, p.b, 0, 0, 0, 0)}};
    for (const auto& [radius, load] : rings_of(p)) s = s + ring(p, load, radius);
    return s;
}

// Solid disc with a uniform q, its edge at w = delta, M_r(b) = M0 + k w'(b)
// (simply supported: k = 0): w = delta + A1 (r^2 - b^2) + q (r^4 - b^4) / (64 D),
//   A1 = -(16 D M0 + (3 + nu) D b^2 q + k b^3 q) / (32 D (D (1 + nu) + b k)).
// With q = 0, k = 0: w = delta + M0 (b^2 - r^2) / (2 D (1 + nu)), M_r = M_t = M0.
Closed disc_restrained(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD q = p.pressure.value_or(0), M0 = p.outer.moment.value_or(0);
    const LD k = p.outer.stiffness.value_or(0), delta = p.outer.displacement.value_or(0);
    const LD b = p.b, D = m.D, nu = m.nu, b2 = b * b;
    const LD a1 =
        -(16 * D * M0 + (3 + nu) * D * b2 * q + k * b2 * b * q) / (32 * D * (D * (1 + nu) + b * k));
    return {m, {piece_r(0, b, delta - a1 * b2 - q * b2 * b2 / (64 * D), a1, 0, 0, q / (64 * D))}};
}

// Solid disc with a uniform q, clamped at w = delta with the slope theta:
//   w = delta + (theta / (2 b) - q b^2 / (32 D)) (r^2 - b^2) + q (r^4 - b^4) / (64 D).
Closed disc_clamped_turned(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD q = p.pressure.value_or(0), theta = p.outer.rotation.value_or(0);
    const LD delta = p.outer.displacement.value_or(0), b = p.b, D = m.D, b2 = b * b;
    const LD a1 = theta / (2 * b) - q * b2 / (32 * D);
    return {m, {piece_r(0, b, delta - a1 * b2 - q * b2 * b2 / (64 * D), a1, 0, 0, q / (64 * D))}};
}

// Annulus without load, edge moments Mi at a and Mo at b, one edge simply
// supported and the other free: M_r = A + B / r^2, M_t = A - B / r^2 with
//   A = (Mo b^2 - Mi a^2) / (b^2 - a^2),  B = (Mi - Mo) a^2 b^2 / (b^2 - a^2),
//   w = C - A r^2 / (2 D (1 + nu)) + B ln(r / b) / (D (1 - nu)), C from w = 0 at the held edge.
Closed annulus_edge_moments(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD a = p.a, b = p.b, D = m.D, nu = m.nu, span = b * b - a * a;
    const LD mi = p.inner.moment.value_or(0), mo = p.outer.moment.value_or(0);
    const LD A = (mo * b * b - mi * a * a) / span, B = (mi - mo) * a * a * b * b / span;
    const LD r2 = -A / (2 * D * (1 + nu)), ln = B / (D * (1 - nu));
    const LD one =
        p.outer.support == "simply-supported" ? -r2 * b * b : -r2 * a * a - ln * std::log(a / b);
    return {m, {piece_r(a, b, one, r2, ln, 0)}};
}

// Annulus without load, free at a, clamped at b with w = delta and the
// slope theta: M_r = A + B / r^2 with M_r(a) = 0 (A = -B / a^2) and
//   w'(b) = -A b / (D (1 + nu)) + B / (D (1 - nu) b) = theta.
Closed annulus_turned(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    const LD a = p.a, b = p.b, D = m.D, nu = m.nu;
    const LD theta = p.outer.rotation.value_or(0), delta = p.outer.displacement.value_or(0);
    const LD B = theta / (b / (a * a * D * (1 + nu)) + 1 / (D * (1 - nu) * b)), A = -B / (a * a);
    const LD r2 = -A / (2 * D * (1 + nu)), ln = B / (D * (1 - nu));
    return {m, {piece_r(a, b, delta - r2 * b * b, r2, ln, 0)}};
}

// Solid disc, temperature difference dT (kT = alpha dT / h): clamped, w = 0
// and M_r = M_t = -D (1 + nu) kT; simply supported, w = kT (b^2 - r^2) / 2
// and no moment.
Closed disc_thermal(const Plate& p) {
    const Mech<LD> m = mech_of<LD>(p);
    if (p.outer.support == "clamped") return {m, {piece_r(0, p.b, 0, 0, 0, 0)}};
    return {m, {piece_r(0, p.b, m.kT * p.b * p.b / 2, -m.kT / 2, 0, 0)}};
}

// ---- Plates --------------------------------------------------------------------

Plate disc(const char* outer, int divisions = 40) {
    Plate p;
    p.a = 0;
    p.b = 100;
    p.h = 2;
    p.outer.support = outer;
    p.divisions = divisions;
    return p;
}

Plate annulus(const char* inner, const char* outer, double a = 20, double b = 100) {
    Plate p;
    p.a = a;
    p.b = b;
    p.h = 2;
    p.inner.support = inner;
    p.outer.support = outer;
    p.divisions = 40;
    return p;
}

Plate with_band(Plate p, BandSpec band) {
    p.bands.push_back(band);
    return p;
}

double stiffness_of(const Plate& p, double times_d_over_r, double r) {
    return times_d_over_r * static_cast<double>(rigidity(p)) / r;
}

struct HandbookCase {
    std::string name;
    Plate plate;
    Closed (*closed_form)(const Plate&);
};

void PrintTo(const HandbookCase& c, std::ostream* os) { *os << c.name; }

std::vector<HandbookCase> handbook_cases() {
    std::vector<HandbookCase> cases;
    auto add = [&](std::string name, Plate p, Closed (*f)(const Plate&)) {
        cases.push_back({std::move(name), std::move(p), f});
    };
    // A pressure on a central circle: from the centre to c, uniform.
    add("PatchOnSimplySupportedDisc", with_band(disc("simply-supported"), {0.02, {}, 0.0, 35.0}),
        patch_simply_supported);
    // From defaulting to the centre; c on no row.
    add("PatchOnClampedDisc", with_band(disc("clamped", 33), {-0.03, {}, {}, 61.0}), patch_clamped);
    // q = q0 r / b: from the defaults (centre to rim), and written out.
    add("LinearPressureOnSimplySupportedDisc",
        with_band(disc("simply-supported"), {0.0, 0.05, {}, {}}), linear_pressure);
    add("LinearPressureOnClampedDisc", with_band(disc("clamped", 25), {0.0, 0.05, 0.0, 100.0}),
        linear_pressure);
    {
        Plate p = disc("simply-supported", 50);
        p.rings = {{1500, 30}, {-600, 71.5}};
        add("TwoRingsOnSimplySupportedDisc", p, rings);
        p = disc("clamped", 50);
        p.rings = {{800, 64}};
        p.ring_load = 1200;  // the old key adds to the list's
        p.ring_radius = 22.5;
        add("TwoRingsOnClampedDisc", p, rings);
        p = disc("clamped", 20);
        p.rings = {{700, 40}, {700, 40}, {-300, 90}};  // two on one circle add up
        add("RingsSharingACircle", p, rings);
    }
    {
        Plate p = disc("simply-supported");
        p.outer.moment = 450;
        add("PureBendingOfSimplySupportedDisc", p, disc_restrained);
        p.pressure = 0.01;
        p.outer.moment = -300;
        p.outer.displacement = 0.7;
        add("SimplySupportedDiscSettledWithMomentAndPressure", p, disc_restrained);
    }
    {
        Plate p = annulus("free", "simply-supported");
        p.inner.moment = 500;
        p.outer.moment = 500;  // uniform M_r = M_t = M0
        add("EqualEdgeMomentsOnAnnulus", p, annulus_edge_moments);
        p.inner.moment = 800;
        p.outer.moment = -200;
        add("EdgeMomentsFreeInsideSimplySupportedOutside", p, annulus_edge_moments);
        p = annulus("simply-supported", "free", 35, 120);
        p.inner.moment = -250;
        p.outer.moment = 600;
        add("EdgeMomentsSimplySupportedInsideFreeOutside", p, annulus_edge_moments);
    }
    {
        Plate p = annulus("free", "clamped");
        p.outer.rotation = 0.004;
        add("RotationOfClampedRimFreeHole", p, annulus_turned);
        p = annulus("free", "clamped", 60, 100);
        p.outer.rotation = -0.002;
        p.outer.displacement = -1.5;
        add("RotationAndSettlementOfClampedRim", p, annulus_turned);
        p = disc("clamped");
        p.pressure = 0.01;
        p.outer.rotation = 0.003;
        p.outer.displacement = 0.25;
        add("ClampedDiscTurnedAndSettledUnderPressure", p, disc_clamped_turned);
    }
    {
        Plate p = disc("elastic");
        p.pressure = 0.01;
        p.outer.stiffness = stiffness_of(p, 1, p.b);
        add("ElasticEdgeStiffnessDOverB", p, disc_restrained);
        p.outer.stiffness = stiffness_of(p, 7.5, p.b);
        p.outer.moment = 120;
        p.outer.displacement = 0.1;
        add("ElasticEdgeWithMomentAndSettlement", p, disc_restrained);
        p = disc("elastic");
        p.pressure = -0.02;
        p.outer.stiffness = stiffness_of(p, 0.2, p.b);
        add("SoftElasticEdge", p, disc_restrained);
    }
    {
        Plate p = disc("clamped");
        p.alpha = 1.2e-5;
        p.dT = 10;
        add("ThermalClampedDisc", p, disc_thermal);
        p = disc("simply-supported");
        p.alpha = 1.2e-5;
        p.dT = -15;
        add("ThermalSimplySupportedDisc", p, disc_thermal);
    }
    return cases;
}

class Handbook : public ::testing::TestWithParam<HandbookCase> {};

TEST_P(Handbook, MatchesTheClosedForm) {
    const HandbookCase& c = GetParam();
    ResultPtr r = solved(c.plate);
    ASSERT_NE(r, nullptr);
    expect_solution(r.get(), c.plate, c.closed_form(c.plate));
}

// The closed forms are the reference's too: the general solution is only
// trusted where it agrees with them.
TEST_P(Handbook, GeneralSolutionAgrees) {
    const HandbookCase& c = GetParam();
    const Closed closed = c.closed_form(c.plate);
    const Solution<Wide> general = general_solution(c.plate);
    const std::vector<LD> radii = nominal_radii(c.plate);
    const Expected a = expected_rows(c.plate, closed, radii),
                   b = expected_rows(c.plate, general, radii);
    for (std::size_t k = 0; k < a.rows.size(); ++k)
        for (std::size_t q = 0; q < kQuantityCount; ++q)
            ASSERT_LE(std::fabs(a.rows[k][q] - b.rows[k][q]), 1e-15L * a.scale[q])
                << kQuantities[q] << " at row " << k;
}

INSTANTIATE_TEST_SUITE_P(Plates, Handbook, ::testing::ValuesIn(handbook_cases()),
                         [](const auto& param) { return param.param.name; });

// Timoshenko's values at the centre of a disc loaded on the circle r <= c,
// P = q pi c^2 (art. 19):
//   simply supported: w0 = P / (16 pi D) ((3 + nu) b^2 / (1 + nu) - (7 + 3 nu) c^2 / (4 (1 + nu))
//                                         + c^2 ln(c/b)),
//                     M0 = P / (4 pi) ((1 + nu) ln(b/c) + 1 - (1 - nu) c^2 / (4 b^2));
//   clamped:          w0 = P / (16 pi D) (b^2 - 3 c^2 / 4 + c^2 ln(c/b)),
//                     M0 = P (1 + nu) / (4 pi) (ln(b/c) + c^2 / (4 b^2)).
TEST(Textbook, TimoshenkoCentreOfACentralPatch) {
    for (const char* support : {"simply-supported", "clamped"}) {
        for (double c : {10.0, 35.0, 80.0}) {
            SCOPED_TRACE(std::string(support) + ", c = " + std::to_string(c));
            const Plate p = with_band(disc(support), {0.02, {}, 0.0, c});
            ResultPtr r = solved(p);
            ASSERT_NE(r, nullptr);
            const LD q = 0.02, P = q * kPi * c * c, b = p.b, nu = p.nu, D = rigidity(p);
            const LD lc = std::log(c / b);
            const bool clamped = std::strcmp(support, "clamped") == 0;
            const LD w0 = clamped ? P / (16 * kPi * D) * (b * b - 3 * c * c / 4 + c * c * lc)
                                  : P / (16 * kPi * D) *
                                        ((3 + nu) * b * b / (1 + nu) -
                                         (7 + 3 * nu) * c * c / (4 * (1 + nu)) + c * c * lc);
            const LD m0 =
                clamped ? P * (1 + nu) / (4 * kPi) * (-lc + c * c / (4 * b * b))
                        : P / (4 * kPi) * ((1 + nu) * -lc + 1 - (1 - nu) * c * c / (4 * b * b));
            const std::vector<double> w = column(r.get(), "w"), mr = column(r.get(), "moment_r"),
                                      mt = column(r.get(), "moment_t");
            ASSERT_FALSE(w.empty() || mr.empty() || mt.empty());
            EXPECT_NEAR(w[0], static_cast<double>(w0), 1e-9 * static_cast<double>(std::fabs(w0)));
            EXPECT_NEAR(mr[0], static_cast<double>(m0), 1e-9 * static_cast<double>(std::fabs(m0)));
            EXPECT_NEAR(mt[0], static_cast<double>(m0), 1e-9 * static_cast<double>(std::fabs(m0)));
            // The rim takes the whole patch.
            EXPECT_NEAR(value(r.get(), "outer_force"), static_cast<double>(P),
                        1e-12 * static_cast<double>(P));
        }
    }
}

// The two closed forms of a temperature difference, as stresses: clamped,
// sigma_r = sigma_t = -E alpha dT / (2 (1 - nu)) on the bottom face and no
// deflection; simply supported, w = alpha dT (b^2 - r^2) / (2 h) and no stress.
TEST(Textbook, TemperatureDifferenceStresses) {
    for (double dT : {25.0, -8.0}) {
        Plate clamped = disc("clamped", 10), simple = disc("simply-supported", 10);
        for (Plate* p : {&clamped, &simple}) {
            p->alpha = 1.1e-5;
            p->dT = dT;
            p->h = 3;
        }
        const double sigma = -clamped.E * 1.1e-5 * dT / (2 * (1 - clamped.nu));
        const double w_scale = 1.1e-5 * std::fabs(dT) * 100 * 100 / (2 * 3);
        ResultPtr rc = solved(clamped), rs = solved(simple);
        ASSERT_TRUE(rc && rs);
        const std::vector<double> wc = column(rc.get(), "w"), src = column(rc.get(), "stress_r"),
                                  stc = column(rc.get(), "stress_t"), ws = column(rs.get(), "w"),
                                  r = column(rs.get(), "r"), srs = column(rs.get(), "stress_r"),
                                  sts = column(rs.get(), "stress_t");
        ASSERT_EQ(wc.size(), 11u);
        ASSERT_EQ(ws.size(), 11u);
        for (std::size_t k = 0; k < 11; ++k) {
            EXPECT_NEAR(wc[k], 0.0, 1e-9 * w_scale) << k;
            EXPECT_NEAR(src[k], sigma, 1e-9 * std::fabs(sigma)) << k;
            EXPECT_NEAR(stc[k], sigma, 1e-9 * std::fabs(sigma)) << k;
            EXPECT_NEAR(ws[k], 1.1e-5 * dT * (100 * 100 - r[k] * r[k]) / (2 * 3), 1e-9 * w_scale)
                << k;
            EXPECT_NEAR(srs[k], 0.0, 1e-9 * std::fabs(sigma)) << k;
            EXPECT_NEAR(sts[k], 0.0, 1e-9 * std::fabs(sigma)) << k;
        }
        // The clamped rim holds the moment; no force anywhere.
        EXPECT_NEAR(value(rc.get(), "outer_moment"), sigma * 3 * 3 / 6,
                    1e-9 * std::fabs(sigma) * 1.5);
        EXPECT_NEAR(value(rs.get(), "outer_moment"), 0.0, 1e-9 * std::fabs(sigma) * 1.5);
        EXPECT_NEAR(value(rc.get(), "outer_force"), 0.0,
                    1e-9 * std::fabs(sigma) * 1.5 * 2 * kPi * 100);
    }
}

// ---- Everything against the general solution ------------------------------

struct GeneralCase {
    std::string name;
    Plate plate;
};

void PrintTo(const GeneralCase& c, std::ostream* os) { *os << c.name; }

// An annulus with every load: bands (uniform, rising, falling, defaults),
// rings inside and on the free inner edge, edge moments, a settled elastic
// rim, the old single pressure and ring, a temperature difference.
Plate everything_on_annulus() {
    Plate p = annulus("free", "elastic", 30, 150);
    p.h = 3;
    p.alpha = 1.2e-5;
    p.dT = 12;
    p.inner.moment = 150;
    p.outer.stiffness = stiffness_of(p, 3, 150);
    p.outer.moment = -90;
    p.outer.displacement = 0.2;
    p.bands = {{0.01, {}, 45.0, 110.0}, {0.004, 0.02, 60.0, {}}, {-0.006, 0.0, {}, 90.0}};
    p.rings = {{900, 30}, {-400, 75}, {1200, 120}};
    p.pressure = 0.003;
    p.pressure_from = 100;
    p.ring_load = 250;
    p.ring_radius = 52.5;
    p.divisions = 48;
    return p;
}

// A solid disc on an elastic rim with a ring standing on it.
Plate everything_on_disc() {
    Plate p = disc("elastic", 40);
    p.alpha = 2.3e-5;
    p.dT = -20;
    p.outer.stiffness = stiffness_of(p, 0.6, 100);
    p.outer.moment = 200;
    p.outer.displacement = -0.05;
    p.bands = {{0.02, 0.0, 0.0, 40.0}, {0.01, {}, 40.0, 70.0}};
    p.rings = {{-700, 55}, {2500, 100}};
    return p;
}

// Both edges clamped, turned and settled, with pressure and rings on both
// supported edges.
Plate clamped_both_turned() {
    Plate p = annulus("clamped", "clamped", 25, 100);
    p.inner.rotation = -0.001;
    p.inner.displacement = 0.3;
    p.outer.rotation = 0.002;
    p.bands = {{0.015, {}, {}, {}}};
    p.rings = {{600, 25}, {-300, 100}, {450, 62.5}};
    return p;
}

std::vector<GeneralCase> general_cases() {
    std::vector<GeneralCase> cases{{"EverythingOnAnnulus", everything_on_annulus()},
                                   {"EverythingOnDisc", everything_on_disc()},
                                   {"BothEdgesClampedTurnedAndSettled", clamped_both_turned()}};
    {
        Plate p = annulus("simply-supported", "simply-supported");
        p.inner.displacement = 0.5;  // settlement alone, between two supports
        cases.push_back({"SettlementBetweenSimpleSupports", p});
    }
    {
        Plate p = annulus("guided", "clamped", 40, 160);
        p.inner.rotation = 0.001;
        p.outer.displacement = -0.4;
        p.rings = {{-2000, 40}};  // the guided edge's shear
        p.bands = {{0.01, 0.02, {}, {}}};
        cases.push_back({"GuidedHubTurnedWithItsRing", p});
    }
    {
        Plate p = annulus("elastic", "free", 20, 100);
        p.inner.stiffness = stiffness_of(p, 2, 20);
        p.inner.moment = -80;
        p.inner.displacement = 0.05;
        p.outer.moment = 60;
        p.rings = {{300, 100}, {-150, 50}};  // one on the free rim
        cases.push_back({"ElasticHubFreeRim", p});
    }
    {
        Plate p = annulus("elastic", "elastic", 50, 120);
        p.inner.stiffness = stiffness_of(p, 4, 50);
        p.outer.stiffness = stiffness_of(p, 0.5, 120);
        p.alpha = 1.7e-5;
        p.dT = 30;
        p.bands = {{0.02, {}, 50.0, 80.0}, {0.02, 0.0, 80.0, 120.0}};
        cases.push_back({"BothEdgesElastic", p});
    }
    {
        Plate p = annulus("clamped", "free", 20, 100);
        p.alpha = 1.2e-5;
        p.dT = 10;  // held at the hub: not free to curve
        cases.push_back({"ThermalClampedHubFreeRim", p});
    }
    {
        Plate p = annulus("simply-supported", "clamped", 10, 100);
        p.rings = {{500, 10}, {500, 100}, {-200, 47.5}};  // two into the supports
        p.pressure = 0.01;
        p.pressure_from = 55;
        cases.push_back({"RingsOnSupportedEdges", p});
    }
    {
        Plate p = annulus("guided", "simply-supported", 20, 100);
        p.outer.moment = 300;
        p.inner.rotation = -0.0005;
        p.bands = {{0.03, 0.01, 20.0, 100.0}, {0.01, {}, 20.0, 30.0}};
        cases.push_back({"GuidedHubBandsFromItsEdge", p});
    }
    {
        // SI units, a negative Poisson's ratio, a narrow annulus.
        Plate p = annulus("clamped", "elastic", 0.2, 0.25);
        p.h = 0.002;
        p.E = 2.1e11;
        p.nu = -0.2;
        p.outer.stiffness = stiffness_of(p, 10, 0.25);
        p.bands = {{4e4, 1e4, 0.21, 0.24}};
        p.rings = {{-150, 0.225}};
        p.alpha = 1e-5;
        p.dT = 5;
        p.divisions = 30;
        cases.push_back({"NarrowSteelAnnulusInSI", p});
    }
    return cases;
}

class General : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(General, MatchesTheGeneralSolution) {
    const Plate& p = GetParam().plate;
    ResultPtr r = solved(p);
    ASSERT_NE(r, nullptr);
    expect_solution(r.get(), p, general_solution(p));
}

// The sum of the plate's loads solved one at a time (stress_eq is not
// linear; the rest is).
std::vector<Plate> parts_of(const Plate& full) {
    Plate bare = full;
    bare.bands.clear();
    bare.rings.clear();
    bare.pressure.reset();
    bare.pressure_from.reset();
    bare.ring_load.reset();
    bare.ring_radius.reset();
    bare.dT.reset();
    for (EdgeSpec* e : {&bare.inner, &bare.outer}) {
        e->moment.reset();
        e->rotation.reset();
        e->displacement.reset();
    }
    std::vector<Plate> parts;
    for (const BandSpec& band : full.bands) {
        parts.push_back(bare);
        parts.back().bands = {band};
    }
    for (const RingSpec& ring : full.rings) {
        parts.push_back(bare);
        parts.back().rings = {ring};
    }
    if (full.pressure) {
        parts.push_back(bare);
        parts.back().pressure = full.pressure;
        parts.back().pressure_from = full.pressure_from;
    }
    if (full.ring_load) {
        parts.push_back(bare);
        parts.back().ring_load = full.ring_load;
        parts.back().ring_radius = full.ring_radius;
    }
    if (full.dT) {
        parts.push_back(bare);
        parts.back().dT = full.dT;
    }
    for (bool outer : {false, true}) {
        const EdgeSpec& e = outer ? full.outer : full.inner;
        for (auto member : {&EdgeSpec::moment, &EdgeSpec::rotation, &EdgeSpec::displacement}) {
            if (!(e.*member)) continue;
            parts.push_back(bare);
            (outer ? parts.back().outer : parts.back().inner).*member = e.*member;
        }
    }
    return parts;
}

// The plates above with several loads.
std::vector<GeneralCase> superposition_cases() {
    std::vector<GeneralCase> cases;
    for (const GeneralCase& c : general_cases())
        if (parts_of(c.plate).size() >= 3) cases.push_back(c);
    return cases;
}

class Superposition : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(Superposition, IsTheSumOfItsParts) {
    const Plate& full = GetParam().plate;
    const std::vector<Plate> parts = parts_of(full);
    ResultPtr whole = solved(full);
    ASSERT_NE(whole, nullptr);
    std::vector<ResultPtr> results;
    for (const Plate& part : parts) {
        results.push_back(solved(part));
        ASSERT_NE(results.back(), nullptr);
    }
    const std::size_t n = static_cast<std::size_t>(full.divisions) + 1;
    for (const char* name :
         {"w", "slope", "moment_r", "moment_t", "shear", "stress_r", "stress_t"}) {
        const std::vector<double> got = column(whole.get(), name);
        ASSERT_EQ(got.size(), n);
        std::vector<double> sum(n, 0.0);
        double largest = 0;
        for (double v : got) largest = std::max(largest, std::fabs(v));
        for (const ResultPtr& r : results) {
            const std::vector<double> part = column(r.get(), name);
            ASSERT_EQ(part.size(), n);
            for (std::size_t k = 0; k < n; ++k) {
                sum[k] += part[k];
                largest = std::max(largest, std::fabs(part[k]));
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            // A ring on the outer edge: its shear there is that edge's business.
            if (std::strcmp(name, "shear") == 0 && k + 1 == n && ring_on(full, full.b)) continue;
            EXPECT_NEAR(got[k], sum[k], 1e-12 * largest) << name << " at row " << k;
        }
    }
    for (const char* name :
         {"inner_force", "outer_force", "inner_moment", "outer_moment", "total_load"}) {
        double sum = 0, largest = std::fabs(value(whole.get(), name));
        for (const ResultPtr& r : results) {
            const double v = value(r.get(), name);
            sum += v;
            largest = std::max(largest, std::fabs(v));
        }
        EXPECT_NEAR(value(whole.get(), name), sum, 1e-12 * largest) << name;
    }
}

// The case file says the same as the setters, bit for bit.
TEST_P(General, CaseFileGivesTheSetters) {
    const Plate& p = GetParam().plate;
    const Toml toml = toml_of(settings_of(p));
    ModelPtr by_file(platebend_model_create());
    ASSERT_NE(by_file, nullptr);
    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    std::size_t count = 99;
    ASSERT_EQ(platebend_model_read_text(by_file.get(), toml.text.data(), toml.text.size(), found,
                                        PLATEBEND_MAX_DIAGNOSTICS, &count),
              PLATEBEND_OK)
        << (count > 0 ? found[0].text : "") << "\n"
        << toml.text;
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(platebend_model_count(by_file.get(), "pressure"), p.bands.size());
    EXPECT_EQ(platebend_model_count(by_file.get(), "ring"), p.rings.size());
    Solved from_file = solve(by_file.get());
    ASSERT_EQ(from_file.status, PLATEBEND_OK);
    ResultPtr from_setters = solved(p);
    ASSERT_NE(from_setters, nullptr);
    for (const char* name : kQuantities) {
        const std::vector<double> x = column(from_file.result.get(), name),
                                  y = column(from_setters.get(), name);
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t k = 0; k < x.size(); ++k)
            EXPECT_EQ(std::memcmp(&x[k], &y[k], sizeof(double)), 0) << name << " at row " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Plates, General, ::testing::ValuesIn(general_cases()),
                         [](const auto& param) { return param.param.name; });
INSTANTIATE_TEST_SUITE_P(Plates, Superposition, ::testing::ValuesIn(superposition_cases()),
                         [](const auto& param) { return param.param.name; });

// ---- The elastic edge at its limits ------------------------------------------

struct ElasticLimit {
    std::string name;
    Plate plate;  // with the edge under test elastic
    bool inner;   // which edge
};

void PrintTo(const ElasticLimit& c, std::ostream* os) { *os << c.name; }

std::vector<ElasticLimit> elastic_limits() {
    std::vector<ElasticLimit> cases;
    {
        Plate p = disc("elastic", 20);
        p.pressure = 0.01;
        p.rings = {{-500, 60}};
        p.alpha = 1.2e-5;
        p.dT = 8;
        p.outer.displacement = 0.1;
        cases.push_back({"DiscRim", p, false});
    }
    {
        Plate p = annulus("elastic", "free", 25, 100);
        p.bands = {{0.01, 0.03, {}, {}}};
        p.rings = {{400, 100}};
        p.inner.displacement = -0.2;
        cases.push_back({"AnnulusHub", p, true});
    }
    {
        Plate p = annulus("simply-supported", "elastic", 40, 100);
        p.bands = {{-0.02, {}, 50.0, 90.0}};
        p.alpha = 1e-5;
        p.dT = -20;
        cases.push_back({"AnnulusRim", p, false});
    }
    return cases;
}

class ElasticEdge : public ::testing::TestWithParam<ElasticLimit> {};

void expect_same_columns(const platebend_result* x, const platebend_result* y, double tolerance) {
    for (const char* name : kQuantities) {
        const std::vector<double> a = column(x, name), b = column(y, name);
        ASSERT_EQ(a.size(), b.size());
        double largest = 0;
        for (double v : b) largest = std::max(largest, std::fabs(v));
        for (std::size_t k = 0; k < a.size(); ++k)
            EXPECT_NEAR(a[k], b[k], tolerance * largest) << name << " at row " << k;
    }
    for (const char* name :
         {"inner_force", "outer_force", "inner_moment", "outer_moment", "w_max"}) {
        const double a = value(x, name), b = value(y, name);
        const double largest =
            std::max({std::fabs(value(y, "outer_force")), std::fabs(value(y, "inner_force")),
                      std::fabs(value(y, "outer_moment")), std::fabs(value(y, "inner_moment"))});
        EXPECT_NEAR(a, b, tolerance * (name[0] == 'w' ? std::fabs(b) : largest)) << name;
    }
}

TEST_P(ElasticEdge, NoStiffnessIsASimpleSupport) {
    const ElasticLimit& c = GetParam();
    Plate elastic = c.plate, simple = c.plate;
    EdgeSpec& e = c.inner ? elastic.inner : elastic.outer;
    EdgeSpec& s = c.inner ? simple.inner : simple.outer;
    e.stiffness = 0.0;
    e.moment = 75.0;
    s.support = "simply-supported";
    s.moment = 75.0;
    ResultPtr x = solved(elastic), y = solved(simple);
    ASSERT_TRUE(x && y);
    expect_same_columns(x.get(), y.get(), 1e-12);
}

TEST_P(ElasticEdge, AStiffSpringIsAClamp) {
    const ElasticLimit& c = GetParam();
    Plate elastic = c.plate, clamped = c.plate;
    EdgeSpec& e = c.inner ? elastic.inner : elastic.outer;
    e.stiffness = stiffness_of(c.plate, 1e12, c.inner ? c.plate.a : c.plate.b);
    (c.inner ? clamped.inner : clamped.outer).support = "clamped";
    ResultPtr x = solved(elastic), y = solved(clamped);
    ASSERT_TRUE(x && y);
    expect_same_columns(x.get(), y.get(), 1e-9);
    // And a spring in between is neither.
    e.stiffness = stiffness_of(c.plate, 1, c.inner ? c.plate.a : c.plate.b);
    ResultPtr mid = solved(elastic);
    ASSERT_NE(mid, nullptr);
    expect_solution(mid.get(), elastic, general_solution(elastic));
}

INSTANTIATE_TEST_SUITE_P(Plates, ElasticEdge, ::testing::ValuesIn(elastic_limits()),
                         [](const auto& param) { return param.param.name; });

// ---- Loads where the closed forms cancel ----------------------------------------

// A load near its start, a narrow band, a ring beside an edge, a narrow or a
// very wide annulus: there the closed forms are differences of terms far
// larger than what they give, and rounding could take every digit. Each
// plate is solved to the general solution's digits with an estimate that
// bounds the error found, or refused for the digits it would lose.
std::vector<GeneralCase> cancelling_cases() {
    std::vector<GeneralCase> cases;
    auto add = [&](const char* name, Plate p) { cases.push_back({name, std::move(p)}); };
    add("BandFrom99_999ToTheRim", with_band(disc("simply-supported"), {0.01, {}, 99.999, {}}));
    add("BandOnTheLast1e5thOfTheRim",
        with_band(annulus("free", "clamped"), {0.01, {}, 100 - 1e-5, 100.0}));
    add("BandOnTheLast1e7thOfTheRim", with_band(disc("clamped"), {0.01, {}, 100 - 1e-7, {}}));
    add("BandOnTheLast1e7thOfASimpleRim",
        with_band(annulus("guided", "simply-supported"), {0.01, {}, 100 - 1e-7, {}}));
    add("RampOnTheLastThousandthOfTheRim",
        with_band(annulus("clamped", "simply-supported"), {0.0, 0.02, 100 - 1e-3, {}}));
    add("NarrowBandInside", with_band(annulus("free", "clamped"), {0.01, {}, 50.0, 50.00001}));
    add("NarrowRampInside", with_band(annulus("guided", "clamped"), {0.0, 0.03, 60.0, 60.0001}));
    add("BandOfAFiftiethInside", with_band(annulus("free", "clamped"), {0.01, {}, 50.0, 51.0}));
    add("BandFrom1e7OutsideTheBore",
        with_band(annulus("clamped", "free"), {0.01, {}, 20 + 1e-7, {}}));
    add("NarrowBandAtTheBore",
        with_band(annulus("free", "simply-supported"), {0.02, {}, 20.0, 20 + 1e-6}));
    add("SmallCentralPatch", with_band(disc("simply-supported"), {0.05, {}, 0.0, 1e-3}));
    add("SmallCentralRamp", with_band(disc("clamped"), {0.05, 0.0, 0.0, 1e-2}));
    {
        Plate p = disc("clamped");
        p.rings = {{1000, 100 - 1e-6}};
        add("RingJustInsideAClampedRim", p);
    }
    {
        // The ring goes into the clamp; the plate beyond carries a w of
        // 1e-15 made of terms near 1e2: refused.
        Plate p = annulus("clamped", "free");
        p.rings = {{1000, 20 + 1e-6}};
        add("RingJustOutsideAClampedBore", p);
    }
    {
        Plate p = annulus("free", "elastic");
        p.outer.stiffness = stiffness_of(p, 2, p.b);
        p.rings = {{-500, 100 - 1e-5}, {800, 99.0}};
        add("RingsJustInsideAnElasticRim", p);
    }
    {
        Plate p = annulus("elastic", "elastic", 30, 120);
        p.inner.stiffness = stiffness_of(p, 3, p.a);
        p.outer.stiffness = stiffness_of(p, 0.5, p.b);
        p.alpha = 1.2e-5;
        p.dT = 15;
        p.bands = {{0.02, {}, 70.0, 70 + 1e-6}, {0.01, 0.0, 120 - 1e-6, {}}};
        add("ThermalElasticEdgesNarrowBands", p);
    }
    {
        Plate p = annulus("free", "clamped", 0.01, 1000);
        p.bands = {{0.01, {}, {}, {}}};
        p.rings = {{500, 500.0}};
        add("RadiusRatio1e5", p);
    }
    {
        Plate p = annulus("simply-supported", "free", 1, 1e4);
        p.h = 20;
        p.rings = {{500, 1 + 1e-6}};
        add("RadiusRatio1e4RingByTheBore", p);
    }
    {
        Plate p = annulus("clamped", "clamped", 100, 100.01);
        p.bands = {{0.5, {}, {}, {}}};
        add("NarrowAnnulus1e4", p);
    }
    // (Narrower annuli lose the quadruple-precision reference the digits it
    // is checked to: python/tests/test_narrow_annulus.py holds them against
    // 60 digits.)
    {
        Plate p = annulus("simply-supported", "guided", 100, 101);
        p.outer.rotation = 1e-4;
        p.bands = {{0.5, 1.0, 100.5, 100.5 + 1e-6}};
        add("NarrowAnnulusNarrowBand", p);
    }
    return cases;
}

// The plates refused for the digits rounding takes.
bool refused(const std::string& name) { return name == "RingJustOutsideAClampedBore"; }

class Cancelling : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(Cancelling, TheEstimateBoundsTheErrorOrThePlateIsRefused) {
    const Plate& p = GetParam().plate;
    ModelPtr m = model_of(p);
    ASSERT_NE(m, nullptr);
    Solved s = solve(m.get());
    ASSERT_NE(s.result, nullptr);
    if (refused(GetParam().name)) {
        EXPECT_EQ(s.status, PLATEBEND_PRECISION_LOST);
        ASSERT_EQ(platebend_result_message_count(s.result.get()), 1u);
        EXPECT_STREQ(platebend_result_message_code(s.result.get(), 0), "precision_lost");
        const char* text = nullptr;
        platebend_result_message(s.result.get(), 0, nullptr, nullptr, nullptr, &text);
        EXPECT_NE(std::strstr(text, "rounding leaves w without digits"), nullptr) << text;
        EXPECT_EQ(platebend_result_row_count(s.result.get()), 0u);
        return;
    }
    ASSERT_EQ(s.status, PLATEBEND_OK) << messages_of(s.result.get());
    expect_solution(s.result.get(), p, general_solution(p));
}

INSTANTIATE_TEST_SUITE_P(Plates, Cancelling, ::testing::ValuesIn(cancelling_cases()),
                         [](const auto& param) { return param.param.name; });

// Plates drawn at random (a fixed seed): every pair of supports, solid and
// annular, up to three bands (some narrow, some at an edge) and two rings,
// edge moments and a temperature difference. The estimate is measured at a
// few dozen points; the error is found at every row.
unsigned seed_of_random_plates() {
    const char* given = std::getenv("PLATEBEND_RANDOM_SEED");  // to try others by hand
    return given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 20261215u;
}

std::vector<GeneralCase> random_plates() {
    std::mt19937 draw(seed_of_random_plates());
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(draw);
    };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    const char* const supports[] = {"free", "simply-supported", "clamped", "guided", "elastic"};
    std::vector<GeneralCase> cases;
    for (int n = 0; cases.size() < 300; ++n) {
        const bool solid = chance(0.3);
        const double b = std::pow(10.0, uniform(-1, 3));
        const double a = solid ? 0 : b * std::pow(10.0, uniform(-4, -0.05));
        Plate p = solid ? disc(supports[static_cast<int>(uniform(1, 4.999))])
                        : annulus(supports[static_cast<int>(uniform(0, 4.999))],
                                  supports[static_cast<int>(uniform(0, 4.999))], a, b);
        p.b = b;
        p.h = b * std::pow(10.0, uniform(-3, -1.3));
        p.divisions = static_cast<int>(uniform(1, 300));
        if (!holds_deflection(p.outer.support) && (solid || !holds_deflection(p.inner.support)))
            continue;  // nothing holds it
        for (EdgeSpec* e : {&p.inner, &p.outer}) {
            if (e->support == "elastic")
                e->stiffness = static_cast<double>(rigidity(p)) / b * std::pow(10.0, uniform(-2, 2));
            if (e->support != "clamped" && e->support != "guided" && chance(0.3))
                e->moment = uniform(-1, 1) * static_cast<double>(rigidity(p)) / (b * b) * 1e-3;
        }
        if (solid) p.inner = EdgeSpec{};
        const int bands = static_cast<int>(uniform(0, 3.999));
        for (int i = 0; i < bands; ++i) {
            const double from = a + (b - a) * uniform(0, 0.95);
            double to = from + (b - from) * uniform(0.01, 1);
            // Narrow, down to 1e-5 of its radius: narrower, the reference's
            // pieces lose the digits it is checked to (Cancelling holds
            // narrower ones it keeps).
            if (chance(0.3)) to = std::min(b, from * (1 + std::pow(10.0, uniform(-5, -2))));
            if (chance(0.2)) to = b;
            if (!(to > from)) continue;
            const double q = uniform(-1, 1) * static_cast<double>(rigidity(p)) / (b * b * b) * 1e-3;
            p.bands.push_back({q, chance(0.4) ? std::optional<double>(uniform(-1, 1) * q)
                                              : std::nullopt,
                               from, to});
        }
        const int rings = static_cast<int>(uniform(0, 2.999));
        for (int i = 0; i < rings; ++i) {
            double r = a + (b - a) * uniform(0.001, 1);
            if (chance(0.2)) r = chance(0.5) ? b * (1 - std::pow(10.0, uniform(-7, -3))) : b;
            p.rings.push_back({uniform(-1, 1) * static_cast<double>(rigidity(p)) / b * 1e-3, r});
        }
        if (chance(0.2)) {
            p.alpha = 1.2e-5;
            p.dT = uniform(-30, 30);
        }
        // A pressure over the plate, so that something bends it (a ring on
        // a held edge goes into the support).
        if (p.bands.empty())
            p.bands.push_back({static_cast<double>(rigidity(p)) / (b * b * b) * 1e-4, {}, {}, {}});
        cases.push_back({"Plate" + std::to_string(n), p});
    }
    return cases;
}

class RandomPlate : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(RandomPlate, TheEstimateBoundsTheErrorOrThePlateIsRefused) {
    const Plate& p = GetParam().plate;
    ModelPtr m = model_of(p);
    ASSERT_NE(m, nullptr);
    Solved s = solve(m.get());
    ASSERT_NE(s.result, nullptr);
    if (s.status == PLATEBEND_PRECISION_LOST) {
        EXPECT_STREQ(platebend_result_message_code(s.result.get(), 0), "precision_lost");
        return;
    }
    ASSERT_EQ(s.status, PLATEBEND_OK) << messages_of(s.result.get());
    const double estimate = value(s.result.get(), "error_estimate");
    expect_solution(s.result.get(), p, general_solution(p), std::max(1e-9, 2 * estimate));
}

INSTANTIATE_TEST_SUITE_P(Plates, RandomPlate, ::testing::ValuesIn(random_plates()),
                         [](const auto& param) { return param.param.name; });

// ---- The lists -------------------------------------------------------------------

TEST(Lists, EntriesAreAddedAtTheEndAndTakenOut) {
    ModelPtr m = model_of(settings_of(disc("simply-supported", 10)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(platebend_model_count(m.get(), "pressure"), 0u);
    EXPECT_EQ(platebend_model_count(m.get(), "ring"), 0u);
    EXPECT_EQ(platebend_model_count(m.get(), "load"), 0u);
    for (int i = 0; i < 3; ++i) {
        const std::string prefix = "pressure[" + std::to_string(i) + "].";
        ASSERT_EQ(platebend_model_set_number(m.get(), (prefix + "value").c_str(), 0.01 * (i + 1)),
                  PLATEBEND_OK);
        ASSERT_EQ(platebend_model_set_number(m.get(), (prefix + "from").c_str(), 20.0 * i),
                  PLATEBEND_OK);
        EXPECT_EQ(platebend_model_count(m.get(), "pressure"), static_cast<std::size_t>(i) + 1);
    }
    ASSERT_EQ(platebend_model_set_number(m.get(), "ring[0].load", 500.0), PLATEBEND_OK);
    ASSERT_EQ(platebend_model_set_number(m.get(), "ring[0].radius", 50.0), PLATEBEND_OK);
    EXPECT_EQ(platebend_model_count(m.get(), "ring"), 1u);
    // Setting an entry that exists changes it, adds nothing.
    ASSERT_EQ(platebend_model_set_number(m.get(), "pressure[1].to", 70.0), PLATEBEND_OK);
    EXPECT_EQ(platebend_model_count(m.get(), "pressure"), 3u);

    // The first goes; the later ones move up.
    ASSERT_EQ(platebend_model_remove(m.get(), "pressure", 0), PLATEBEND_OK);
    EXPECT_EQ(platebend_model_count(m.get(), "pressure"), 2u);
    double v = 0;
    ASSERT_EQ(platebend_model_get_number(m.get(), "pressure[0].value", &v), PLATEBEND_OK);
    EXPECT_EQ(v, 0.02);
    ASSERT_EQ(platebend_model_get_number(m.get(), "pressure[0].to", &v), PLATEBEND_OK);
    EXPECT_EQ(v, 70.0);
    ASSERT_EQ(platebend_model_get_number(m.get(), "pressure[1].from", &v), PLATEBEND_OK);
    EXPECT_EQ(v, 40.0);
    EXPECT_EQ(platebend_model_get_number(m.get(), "pressure[2].value", &v),
              PLATEBEND_INVALID_ARGUMENT);
    EXPECT_EQ(platebend_model_remove(m.get(), "pressure", 2), PLATEBEND_INVALID_ARGUMENT);
    EXPECT_EQ(platebend_model_remove(m.get(), "ring", 1), PLATEBEND_INVALID_ARGUMENT);
    EXPECT_EQ(platebend_model_count(m.get(), "pressure"), 2u);

    // What is left solves as the plate written with those two bands.
    Plate p = disc("simply-supported", 10);
    p.bands = {{0.02, {}, 20.0, 70.0}, {0.03, {}, 40.0, {}}};
    p.rings = {{500, 50}};
    Solved s = solve(m.get());
    ASSERT_EQ(s.status, PLATEBEND_OK) << (s.result ? messages_of(s.result.get()) : "");
    expect_solution(s.result.get(), p, general_solution(p));

    ASSERT_EQ(platebend_model_remove(m.get(), "ring", 0), PLATEBEND_OK);
    EXPECT_EQ(platebend_model_count(m.get(), "ring"), 0u);
}

// ---- Keys where they do not belong ---------------------------------------------

// A key the finding may name, and the key or table header whose line it is
// shown at.
struct Accepted {
    std::string key, shown_at;
};

struct Misplaced {
    std::string name;
    std::vector<Setting> changes;  // to the base plate's settings
    std::vector<Accepted> accepted;
};

void PrintTo(const Misplaced& c, std::ostream* os) { *os << c.name; }

// A valid annulus every bad model below changes.
Plate misplaced_base() {
    Plate p = annulus("free", "clamped");
    p.pressure = 0.01;
    p.divisions = 10;
    return p;
}

std::vector<Misplaced> misplaced_keys() {
    auto same = [](const char* key) { return std::vector<Accepted>{{key, key}}; };
    auto band = [](int i, double from, double to) {
        const std::string prefix = "pressure[" + std::to_string(i) + "].";
        return std::vector<Setting>{number(prefix + "value", 0.01), number(prefix + "from", from),
                                    number(prefix + "to", to)};
    };
    auto plus = [](std::vector<Setting> a, const std::vector<Setting>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Setting solid = number("plate.inner_radius", 0.0), no_inner = removed("support.inner");
    return {
        {"MomentOnClampedEdge", {number("edge.outer.moment", 50)}, same("edge.outer.moment")},
        {"MomentOnGuidedEdge",
         {text("support.inner", "guided"), number("edge.inner.moment", 50)},
         same("edge.inner.moment")},
        {"RotationOnFreeEdge", {number("edge.inner.rotation", 0.001)}, same("edge.inner.rotation")},
        {"RotationOnSimplySupportedEdge",
         {text("support.outer", "simply-supported"), number("edge.outer.rotation", 0.001)},
         same("edge.outer.rotation")},
        {"RotationOnElasticEdge",
         {text("support.outer", "elastic"), number("edge.outer.stiffness", 1e6),
          number("edge.outer.rotation", 0.001)},
         same("edge.outer.rotation")},
        {"DisplacementOnFreeEdge",
         {number("edge.inner.displacement", 0.1)},
         same("edge.inner.displacement")},
        {"DisplacementOnGuidedEdge",
         {text("support.inner", "guided"), number("edge.inner.displacement", 0.1)},
         same("edge.inner.displacement")},
        {"StiffnessOnFreeEdge",
         {number("edge.inner.stiffness", 1e6)},
         same("edge.inner.stiffness")},
        {"StiffnessOnGuidedEdge",
         {text("support.inner", "guided"), number("edge.inner.stiffness", 1e6)},
         same("edge.inner.stiffness")},
        {"StiffnessOnSimplySupportedEdge",
         {text("support.outer", "simply-supported"), number("edge.outer.stiffness", 1e6)},
         same("edge.outer.stiffness")},
        {"StiffnessOnClampedEdge",
         {number("edge.outer.stiffness", 1e6)},
         same("edge.outer.stiffness")},
        // A missing stiffness is shown where the edge is made elastic (or at its table).
        {"ElasticRimWithoutStiffness",
         {text("support.outer", "elastic")},
         {{"edge.outer.stiffness", "support.outer"}, {"edge.outer.stiffness", "[support]"}}},
        {"ElasticHubWithoutStiffness",
         {text("support.inner", "elastic"), number("edge.inner.moment", 10)},
         {{"edge.inner.stiffness", "support.inner"},
          {"edge.inner.stiffness", "[support]"},
          {"edge.inner.stiffness", "[edge.inner]"}}},
        {"InnerEdgeMomentOnSolidPlate",
         {solid, no_inner, number("edge.inner.moment", 10)},
         same("edge.inner.moment")},
        {"InnerEdgeDisplacementOnSolidPlate",
         {solid, no_inner, number("edge.inner.displacement", 0.1)},
         same("edge.inner.displacement")},
        {"BandStartsInsideTheHole", band(0, 10, 50), same("pressure[0].from")},
        {"BandEndsBeyondTheRim", band(0, 30, 100.5), same("pressure[0].to")},
        {"SecondBandEndsBeyondTheRim", plus(band(0, 30, 50), band(1, 60, 120)),
         same("pressure[1].to")},
        {"BandOfNoWidth",
         band(0, 50, 50),
         {{"pressure[0].to", "pressure[0].to"}, {"pressure[0].from", "pressure[0].from"}}},
        {"BandBackwards",
         band(0, 70, 40),
         {{"pressure[0].to", "pressure[0].to"}, {"pressure[0].from", "pressure[0].from"}}},
        {"BandBeforeTheCentre", plus({solid, no_inner}, band(0, -5, 50)), same("pressure[0].from")},
        {"RingInsideTheHole",
         {number("ring[0].load", 100), number("ring[0].radius", 19.5)},
         same("ring[0].radius")},
        {"SecondRingBeyondTheRim",
         {number("ring[0].load", 100), number("ring[0].radius", 50), number("ring[1].load", 100),
          number("ring[1].radius", 100.001)},
         same("ring[1].radius")},
        {"TemperatureWithoutExpansion",
         {number("temperature.difference", 20)},
         {{"plate.thermal_expansion", "temperature.difference"},
          {"plate.thermal_expansion", "[plate]"},
          {"temperature.difference", "temperature.difference"}}},
    };
}

class MisplacedKey : public ::testing::TestWithParam<Misplaced> {};

bool names_key(const std::string& text, const std::string& key) {
    if (text.compare(0, key.size(), key) != 0) return false;
    if (text.size() == key.size()) return true;
    const char next = text[key.size()];
    return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_' || next == '.' ||
             next == '[');
}

TEST_P(MisplacedKey, ACaseFileIsRefusedAtTheKeysLine) {
    const Misplaced& c = GetParam();
    const Toml good = toml_of(settings_of(misplaced_base()));
    const Toml bad = toml_of(with(settings_of(misplaced_base()), c.changes));
    ModelPtr m(platebend_model_create());
    ASSERT_NE(m, nullptr);
    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    std::size_t count = 99;
    ASSERT_EQ(platebend_model_read_text(m.get(), good.text.data(), good.text.size(), found,
                                        PLATEBEND_MAX_DIAGNOSTICS, &count),
              PLATEBEND_OK);
    ASSERT_EQ(platebend_model_read_text(m.get(), bad.text.data(), bad.text.size(), found,
                                        PLATEBEND_MAX_DIAGNOSTICS, &count),
              PLATEBEND_INVALID_CASE)
        << bad.text;
    ASSERT_EQ(count, 1u) << bad.text
                         << (count > 1 ? std::string("\nsecond: ") + found[1].text : "");
    const std::string text = found[0].text;
    EXPECT_EQ(found[0].is_error, 1);
    EXPECT_EQ(found[0].field, -1);
    bool matched = false;
    for (const Accepted& a : c.accepted) {
        if (!names_key(text, a.key)) continue;
        const auto line = bad.line_of.find(a.shown_at);
        ASSERT_NE(line, bad.line_of.end()) << a.shown_at;
        if (found[0].line == line->second) matched = true;
    }
    EXPECT_TRUE(matched) << "line " << found[0].line << ": " << text << "\n" << bad.text;

    // The model is left as it was: the good plate.
    const char* outer = nullptr;
    double inner = -1;
    ASSERT_EQ(platebend_model_get_text(m.get(), "support.outer", &outer), PLATEBEND_OK);
    EXPECT_STREQ(outer, "clamped");
    ASSERT_EQ(platebend_model_get_number(m.get(), "plate.inner_radius", &inner), PLATEBEND_OK);
    EXPECT_EQ(inner, 20.0);
    EXPECT_EQ(solve(m.get()).status, PLATEBEND_OK);
}

TEST_P(MisplacedKey, AModelIsRefusedNamingTheKey) {
    const Misplaced& c = GetParam();
    ModelPtr m = model_of(with(settings_of(misplaced_base()), c.changes));
    ASSERT_NE(m, nullptr);
    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    std::size_t count = 99;
    ASSERT_EQ(platebend_model_check(m.get(), found, PLATEBEND_MAX_DIAGNOSTICS, &count),
              PLATEBEND_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(found[0].line, 0);
    EXPECT_EQ(found[0].is_error, 1);
    const auto named = [&](const std::string& text) {
        for (const Accepted& a : c.accepted)
            if (names_key(text, a.key)) return a.key;
        return std::string();
    };
    const std::string key = named(found[0].text);
    EXPECT_FALSE(key.empty()) << found[0].text;

    // Nothing solved: no rows, no values; the finding under its key.
    Solved s = solve(m.get());
    EXPECT_EQ(s.status, PLATEBEND_INVALID_CASE);
    ASSERT_NE(s.result, nullptr);
    EXPECT_EQ(platebend_result_row_count(s.result.get()), 0u);
    EXPECT_EQ(platebend_result_value_count(s.result.get()), 0u);
    EXPECT_EQ(platebend_result_column(s.result.get(), "w"), nullptr);
    ASSERT_EQ(platebend_result_message_count(s.result.get()), 1u);
    int severity = 0;
    const char *message_key = nullptr, *message = nullptr;
    ASSERT_EQ(
        platebend_result_message(s.result.get(), 0, &severity, nullptr, &message_key, &message),
        PLATEBEND_OK);
    EXPECT_EQ(severity, PLATEBEND_SEVERITY_ERROR);
    EXPECT_EQ(std::string(message_key), key);
    EXPECT_EQ(named(message), key) << message;
}

INSTANTIATE_TEST_SUITE_P(Keys, MisplacedKey, ::testing::ValuesIn(misplaced_keys()),
                         [](const auto& param) { return param.param.name; });

// The keys each edge does take are accepted where they belong.
TEST(EdgeKeys, EachKindTakesItsOwn) {
    struct Allowed {
        const char* support;
        std::vector<const char*> keys;
    };
    const Allowed allowed[] = {
        {"free", {"moment"}},
        {"simply-supported", {"moment", "displacement"}},
        {"clamped", {"rotation", "displacement"}},
        {"guided", {"rotation"}},
        {"elastic", {"stiffness", "moment", "displacement"}},
    };
    for (const Allowed& a : allowed) {
        for (const char* edge : {"inner", "outer"}) {
            // The other edge clamped holds the plate.
            Plate p = std::strcmp(edge, "inner") == 0 ? annulus(a.support, "clamped")
                                                      : annulus("clamped", a.support);
            EdgeSpec& e = std::strcmp(edge, "inner") == 0 ? p.inner : p.outer;
            for (const char* key : a.keys) {
                const double v = std::strcmp(key, "stiffness") == 0 ? 1e6 : 0.01;
                if (!std::strcmp(key, "stiffness")) e.stiffness = v;
                if (!std::strcmp(key, "moment")) e.moment = v;
                if (!std::strcmp(key, "rotation")) e.rotation = v;
                if (!std::strcmp(key, "displacement")) e.displacement = v;
            }
            SCOPED_TRACE(std::string(a.support) + " " + edge);
            ModelPtr m = model_of(p);
            ASSERT_NE(m, nullptr);
            platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
            std::size_t count = 99;
            ASSERT_EQ(platebend_model_check(m.get(), found, PLATEBEND_MAX_DIAGNOSTICS, &count),
                      PLATEBEND_OK);
            EXPECT_EQ(count, 0u) << (count > 0 ? found[0].text : "");
        }
    }
}

// A plate that no edge holds against deflection stays refused, with any load.
TEST(NotHeld, RefusedWithItsOwnStatus) {
    std::vector<Plate> plates;
    {
        Plate p = annulus("free", "guided");
        p.alpha = 1.2e-5;
        p.dT = 10;
        plates.push_back(p);
        p = annulus("guided", "guided");
        p.bands = {{0.01, 0.02, {}, {}}};
        p.rings = {{-300, 20}};  // a hub pressed back: balanced, still not held
        p.inner.rotation = 0.001;
        plates.push_back(p);
        p = disc("free");
        p.outer.moment = 100;
        plates.push_back(p);
        p = disc("guided");
        p.rings = {{500, 100}};
        plates.push_back(p);
    }
    for (const Plate& p : plates) {
        SCOPED_TRACE(p.inner.support + " / " + p.outer.support);
        ModelPtr m = model_of(p);
        ASSERT_NE(m, nullptr);
        Solved s = solve(m.get());
        EXPECT_EQ(s.status, PLATEBEND_PLATE_NOT_HELD);
        ASSERT_NE(s.result, nullptr);
        EXPECT_EQ(platebend_result_row_count(s.result.get()), 0u);
        ASSERT_GE(platebend_result_message_count(s.result.get()), 1u);
        int severity = 0;
        ASSERT_EQ(platebend_result_message(s.result.get(), 0, &severity, nullptr, nullptr, nullptr),
                  PLATEBEND_OK);
        EXPECT_EQ(severity, PLATEBEND_SEVERITY_ERROR);
    }
}

// ---- Validity warnings ---------------------------------------------------------

struct WarningCase {
    std::string name;
    double a, b, h;
    double w_over_h;  // the largest w placed at this multiple of h
    bool thick, deflected;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

const WarningCase kModelWarnings[] = {
    {"ThinDisc", 0, 100, 9.99, 0.01, false, false},
    {"DiscAtTheThicknessLimit", 0, 100, 10, 0.01, false, false},
    {"ThickDisc", 0, 100, 10.01, 0.01, true, false},
    // The span is outer minus inner: 10.01 is above 100 / 10, below 120 / 10.
    {"ThinAnnulus", 20, 120, 9.99, 0.01, false, false},
    {"ThickAnnulus", 20, 120, 10.01, 0.01, true, false},
    {"DiscDeflectedBelowAQuarter", 0, 100, 2, 0.24, false, false},
    {"DiscDeflectedAboveAQuarter", 0, 100, 2, 0.26, false, true},
    {"DiscDeflectedAboveAQuarterUpwards", 0, 100, 2, -0.26, false, true},
    {"AnnulusDeflectedBelowAQuarter", 20, 120, 2, 0.24, false, false},
    {"AnnulusDeflectedAboveAQuarter", 20, 120, 2, 0.26, false, true},
    {"ThickAndDeflected", 0, 100, 10.01, 0.26, true, true},
};

// Pure bending: the edge moments M0 (free hole, simply supported rim) give
// w = M0 (b^2 - r^2) / (2 D (1 + nu)), largest at the inner edge.
Plate bent_to(const WarningCase& c) {
    Plate p =
        c.a > 0 ? annulus("free", "simply-supported", c.a, c.b) : disc("simply-supported", 20);
    p.h = c.h;
    const double D = static_cast<double>(rigidity(p));
    const double m0 = c.w_over_h * c.h * 2 * D * (1 + p.nu) / (c.b * c.b - c.a * c.a);
    p.outer.moment = m0;
    if (c.a > 0) p.inner.moment = m0;
    p.divisions = 20;
    return p;
}

class ModelWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ModelWarning, ExactlyWhereTheLimitsAreCrossed) {
    const WarningCase& c = GetParam();
    const Plate p = bent_to(c);
    ResultPtr r = solved(p);
    ASSERT_NE(r, nullptr);
    // The load is where the closed form places it.
    EXPECT_NEAR(std::fabs(value(r.get(), "w_max")), std::fabs(c.w_over_h) * c.h, 1e-9 * c.h);
    std::size_t thick = 0, deflected = 0;
    for (std::size_t i = 0; i < platebend_result_message_count(r.get()); ++i) {
        int severity = 0;
        const char *key = nullptr, *text = nullptr;
        ASSERT_EQ(platebend_result_message(r.get(), i, &severity, nullptr, &key, &text),
                  PLATEBEND_OK);
        EXPECT_EQ(severity, PLATEBEND_SEVERITY_WARNING) << text;
        ++(std::string(key) == "plate.thickness" ? thick : deflected);
    }
    EXPECT_EQ(thick, c.thick ? 1u : 0u) << messages_of(r.get());
    EXPECT_EQ(deflected, c.deflected ? 1u : 0u) << messages_of(r.get());
    // The rows stand.
    EXPECT_EQ(platebend_result_row_count(r.get()), 21u);
    EXPECT_NE(platebend_result_column(r.get(), "w"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Limits, ModelWarning, ::testing::ValuesIn(kModelWarnings),
                         [](const auto& param) { return param.param.name; });

// The 1.1 plate, edge code 0 (a rigid hub at r1, the outer edge at r2 with
// slope 0; w measured from the hub, the pressure crossing the plate as
// Q = q r / 2): w' = q (r^2 - r1^2)(r^2 - r2^2) / (16 D r), so the largest
// |w| is at r2:  q / (16 D) ((r2^4 - r1^4) / 4 - r1^2 r2^2 ln(r2 / r1)).
const WarningCase kSeedWarnings[] = {
    {"ThinPlate", 10, 100, 8.99, 0.01, false, false},
    {"AtTheThicknessLimit", 10, 100, 9, 0.01, false, false},
    {"ThickPlate", 10, 100, 9.01, 0.01, true, false},
    {"DeflectedBelowAQuarter", 10, 100, 2, 0.24, false, false},
    {"DeflectedAboveAQuarter", 10, 100, 2, 0.26, false, true},
    {"DeflectedAboveAQuarterUpwards", 10, 100, 2, -0.26, false, true},
    {"ThickAndDeflected", 10, 100, 9.01, 0.26, true, true},
};

class SeedWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SeedWarning, ExactlyWhereTheLimitsAreCrossed) {
    const WarningCase& c = GetParam();
    platebend_plate plate{};
    plate.load_kind = 1;
    plate.edge_kind = 0;
    plate.e = 206000;
    plate.nu = 0.3;
    plate.h = c.h;
    plate.r1 = c.a;
    plate.r2 = c.b;
    plate.ndiv = 100;
    const double D = plate.e * c.h * c.h * c.h / (12 * (1 - plate.nu * plate.nu));
    const double a2 = c.a * c.a, b2 = c.b * c.b;
    const double w_per_q = ((b2 * b2 - a2 * a2) / 4 - a2 * b2 * std::log(c.b / c.a)) / (16 * D);
    plate.load = c.w_over_h * c.h / w_per_q;
    platebend_options options;
    platebend_options_init(&options);
    options.converge = 1;
    platebend_summary summary{};
    ASSERT_EQ(platebend_solve(&plate, &options, nullptr, 0, &summary), PLATEBEND_OK);
    ASSERT_NEAR(summary.w.value, std::fabs(c.w_over_h) * c.h, 1e-6 * c.h)
        << "the load is not where the closed form places it";

    platebend_diagnostic found[PLATEBEND_MAX_DIAGNOSTICS];
    std::size_t count = 99;
    ASSERT_EQ(platebend_check_solution(&plate, &summary, found, PLATEBEND_MAX_DIAGNOSTICS, &count),
              PLATEBEND_OK);
    std::size_t thick = 0, deflected = 0;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(found[i].is_error, 0) << found[i].text;
        EXPECT_EQ(std::strncmp(found[i].text, "warning: ", 9), 0) << found[i].text;
        ++(found[i].field == 4 ? thick : deflected);
        if (found[i].field != 4) {
            EXPECT_EQ(found[i].field, -1) << found[i].text;
        }
    }
    EXPECT_EQ(thick, c.thick ? 1u : 0u);
    EXPECT_EQ(deflected, c.deflected ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Limits, SeedWarning, ::testing::ValuesIn(kSeedWarnings),
                         [](const auto& param) { return param.param.name; });

}  // namespace
