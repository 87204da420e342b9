// SPDX-License-Identifier: MIT
#include "solver/numerical.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>

#include <boost/numeric/odeint/stepper/controlled_runge_kutta.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_fehlberg78.hpp>

#include "model/plate_case.h"
#include "solver/dense_solve.h"
#include "solver/edge_conditions.h"
#include "solver/general.h"

namespace platebend {
namespace {

namespace odeint = boost::numeric::odeint;

constexpr double kPiD = 3.14159265358979323846;
constexpr double kShearFactor = 5.0 / 6.0;

// Five parts (four homogeneous, the particular last) of five components.
constexpr int kParts = 5;
constexpr int kComponents = 5;
constexpr int kParticular = 4;
enum Component { kW, kPsi, kM, kV, kF };
using State = std::array<double, kParts * kComponents>;

// The tolerance of the solution given, and the looser one whose difference
// from it estimates the error.
constexpr double kTolerance = 1e-13;
constexpr double kLooseTolerance = 1e-11;
// A step that fails this often in a row, or a solve of this many steps, is
// beyond the stepper: refused.
constexpr int kMaxFailures = 200;
constexpr std::int64_t kMaxSteps = 20000000;

// The series at the centre: its terms, and the largest share of the sum its
// last terms may hold at the radius where it hands over.
constexpr int kSeriesTerms = 64;
constexpr double kSeriesTail = 1e-18;

// The quantities compared for the error estimate.
constexpr int kQuantities = 6;  // w, slope, rotation, Mr, Mt, Q

// Plates of fewer divisions keep their rows from the solve (a few hundred
// kilobytes at most), which then stops at them and takes the estimate's
// samples on them; more are interpolated.
constexpr std::int64_t kKeptRows = 2048;

// One part's values at a radius, with psi / x and V / x (their limits at
// the centre).
struct Part {
    double y[kComponents];
    double psi_x, v_x;
};

struct PieceSystem {
    double nu, h0, h1, q0, q1, thermal, shear, foundation;

    void operator()(const State& y, State& dy, double x) const {
        // The reciprocals once for all five parts: divisions are the cost of
        // this loop.
        const double hs = h0 + h1 * x;
        const double d = hs * hs * hs;
        const double inv_x = 1 / x, inv_d = 1 / d;
        const double s = shear / hs;
        const double q = q0 + q1 * x;
        const double t = thermal / hs;
        const double bend = d * (1 - nu * nu);
        for (int c = 0; c < kParts; ++c) {
            const double* u = &y[static_cast<std::size_t>(c * kComponents)];
            double* du = &dy[static_cast<std::size_t>(c * kComponents)];
            const bool particular = c == kParticular;
            const double tc = particular ? t : 0.0;
            const double psi_x = u[kPsi] * inv_x;
            const double v_x = u[kV] * inv_x;
            du[kW] = u[kPsi] + s * v_x;
            du[kPsi] = -u[kM] * inv_d - nu * psi_x - tc;
            const double mt = nu * u[kM] - bend * psi_x - (1 - nu) * d * tc;
            du[kM] = (mt + u[kV] - u[kM]) * inv_x;
            const double bedding = foundation * u[kW];
            du[kV] = -((particular ? q : 0.0) - bedding) * x;
            du[kF] = bedding * x;
        }
    }
};

// The second derivative y'' = df/dx (y fixed) + J dy of a piece's
// equations, J the homogeneous part (the system is linear): for the rows'
// interpolation, which takes it at the steps.
void second_derivative(const PieceSystem& e, const State& y, const State& dy, double x,
                       State& d2y) {
    const double nu = e.nu;
    const double hs = e.h0 + e.h1 * x;
    const double d = hs * hs * hs, d_x = 3 * hs * hs * e.h1;
    const double inv_x = 1 / x, inv_d = 1 / d;
    const double s = e.shear / hs, s_x = -e.shear * e.h1 / (hs * hs);
    const double q = e.q0 + e.q1 * x;
    const double t = e.thermal / hs, t_x = -e.thermal * e.h1 / (hs * hs);
    const double c = 1 - nu * nu;
    for (int k = 0; k < kParts; ++k) {
        const double* u = &y[static_cast<std::size_t>(k * kComponents)];
        const double* v = &dy[static_cast<std::size_t>(k * kComponents)];
        double* out = &d2y[static_cast<std::size_t>(k * kComponents)];
        const bool particular = k == kParticular;
        const double tc = particular ? t : 0.0, tc_x = particular ? t_x : 0.0;
        const double qc = particular ? q : 0.0, qc_x = particular ? e.q1 : 0.0;
        // The equations differentiated in x at fixed y ...
        const double mt = nu * u[kM] - c * d * u[kPsi] * inv_x - (1 - nu) * d * tc;
        const double mt_x = -c * d_x * u[kPsi] * inv_x + c * d * u[kPsi] * inv_x * inv_x -
                            (1 - nu) * (d_x * tc + d * tc_x);
        const double fx[kComponents] = {
            s_x * u[kV] * inv_x - s * u[kV] * inv_x * inv_x,
            u[kM] * d_x * inv_d * inv_d + nu * u[kPsi] * inv_x * inv_x - tc_x,
            mt_x * inv_x - (mt + u[kV] - u[kM]) * inv_x * inv_x,
            -qc_x * x - (qc - e.foundation * u[kW]),
            e.foundation * u[kW]};
        // ... and the homogeneous equations applied to dy.
        const double mt_v = nu * v[kM] - c * d * v[kPsi] * inv_x;
        const double jv[kComponents] = {v[kPsi] + s * v[kV] * inv_x,
                                        -v[kM] * inv_d - nu * v[kPsi] * inv_x,
                                        (mt_v + v[kV] - v[kM]) * inv_x,
                                        e.foundation * v[kW] * x, e.foundation * v[kW] * x};
        for (int j = 0; j < kComponents; ++j) out[j] = fx[j] + jv[j];
    }
}

PieceSystem system_of(const NumericalPlate& p, const NumericalPiece& piece) {
    return PieceSystem{p.nu,      piece.h0, piece.h1, piece.q0, piece.q1,
                       p.thermal, p.shear,  p.foundation};
}

Part part_of(const State& y, int c, double x) {
    Part part;
    for (int k = 0; k < kComponents; ++k) part.y[k] = y[static_cast<std::size_t>(c * kComponents + k)];
    part.psi_x = part.y[kPsi] / x;
    part.v_x = part.y[kV] / x;
    return part;
}

// The regular parts at the centre of a solid plate as power series in x:
// w = sum w_n x^n and so on, from the recurrences of the equations times x
// (see the header); the two free coefficients are w_0 and Mr_0.
struct SeriesPart {
    double w[kSeriesTerms + 2], psi[kSeriesTerms + 2], m[kSeriesTerms + 2],
        v[kSeriesTerms + 2], f[kSeriesTerms + 2];
};

struct CentreSeries {
    SeriesPart part[3];  // w_0 = 1; Mr_0 = 1; the particular part
};

// The coefficients of 1 / (h0 + h1 x)^power, power 1 or 3.
void reciprocal_series(double h0, double h1, int power, double out[kSeriesTerms + 2]) {
    const double ratio = -h1 / h0;
    double r = 1.0 / (power == 3 ? h0 * h0 * h0 : h0);
    for (int n = 0; n < kSeriesTerms + 2; ++n) {
        // (n + 2)(n + 1) / 2 for the cube, 1 for the first power.
        const double binomial = power == 3 ? (n + 2.0) * (n + 1.0) / 2.0 : 1.0;
        out[n] = binomial * r;
        r *= ratio;
    }
}

void series_part(const NumericalPlate& p, const NumericalPiece& piece, double w0, double m0,
                 bool particular, SeriesPart& s) {
    const double nu = p.nu;
    const double h0 = piece.h0, h1 = piece.h1;
    const double d[4] = {h0 * h0 * h0, 3 * h0 * h0 * h1, 3 * h0 * h1 * h1, h1 * h1 * h1};
    double a[kSeriesTerms + 2], inv_h[kSeriesTerms + 2];
    reciprocal_series(h0, h1, 3, a);
    reciprocal_series(h0, h1, 1, inv_h);
    const double tc = particular ? p.thermal : 0.0;
    // d kT = thermal h^2 (in units of href).
    const double dt[3] = {tc * h0 * h0, 2 * tc * h0 * h1, tc * h1 * h1};
    auto thermal = [&](int n) { return tc * inv_h[n]; };
    auto d_thermal = [&](int n) { return n < 3 ? dt[n] : 0.0; };
    auto load = [&](int n) {
        if (!particular) return 0.0;
        return n == 0 ? piece.q0 : n == 1 ? piece.q1 : 0.0;
    };
    for (int n = 0; n < kSeriesTerms + 2; ++n) s.w[n] = s.psi[n] = s.m[n] = s.v[n] = s.f[n] = 0;
    s.w[0] = w0;
    s.m[0] = m0;
    s.psi[1] = -(a[0] * m0 + thermal(0)) / (1 + nu);
    for (int n = 1; n <= kSeriesTerms; ++n) {
        if (n >= 2) {
            s.v[n] = -(load(n - 2) - p.foundation * s.w[n - 2]) / n;
            s.f[n] = p.foundation * s.w[n - 2] / n;
        }
        double shear = 0;
        for (int j = 0; j <= n - 1; ++j) shear += inv_h[j] * s.v[n - j];
        s.w[n] = (s.psi[n - 1] + p.shear * shear) / n;
        double pm = thermal(n);
        for (int j = 1; j <= n; ++j) pm += a[j] * s.m[n - j];
        double sd = 0;
        for (int j = 1; j <= std::min(n + 1, 3); ++j) sd += d[j] * s.psi[n + 1 - j];
        const double k = n + 1 + nu;
        const double rhs = (1 - nu * nu) * d[0] * pm / k - (1 - nu * nu) * sd -
                           (1 - nu) * d_thermal(n) + s.v[n];
        s.m[n] = rhs * k / (n * (n + 2.0));
        s.psi[n + 1] = -(a[0] * s.m[n] + pm) / k;
    }
}

Part series_at(const SeriesPart& s, double x) {
    Part part{{0, 0, 0, 0, 0}, 0, 0};
    double xn = 1;
    for (int n = 0; n <= kSeriesTerms; ++n) {
        part.y[kW] += s.w[n] * xn;
        part.y[kPsi] += s.psi[n] * xn;
        part.y[kM] += s.m[n] * xn;
        part.y[kV] += s.v[n] * xn;
        part.y[kF] += s.f[n] * xn;
        part.psi_x += s.psi[n + 1] * xn;
        part.v_x += s.v[n + 1] * xn;
        xn *= x;
    }
    return part;
}

// The share of the series' sum at x that its last four terms hold.
double series_tail(const SeriesPart& s, double x) {
    double total = 0, tail = 0, xn = 1;
    for (int n = 0; n <= kSeriesTerms; ++n) {
        const double term = std::fabs(s.w[n]) + std::fabs(s.psi[n]) + std::fabs(s.m[n]) +
                            std::fabs(s.v[n]);
        total += term * xn;
        if (n > kSeriesTerms - 4) tail += term * xn;
        xn *= x;
    }
    return total > 0 ? tail / total : 0;
}

// Where the series of the first piece hands over: inside a quarter of the
// distance to the zero of h (the nearest singularity of the equations), and
// as far as its tail stays negligible.
double series_reach(const NumericalPlate& p, const CentreSeries& c) {
    const NumericalPiece& first = p.pieces.front();
    double x = first.to;
    if (first.h1 != 0) x = std::min(x, 0.25 * std::fabs(first.h0 / first.h1));
    for (int halving = 0; halving < 60; ++halving) {
        double tail = 0;
        for (const SeriesPart& s : c.part) tail = std::fmax(tail, series_tail(s, x));
        if (tail <= kSeriesTail) return x;
        x /= 2;
    }
    return 0;
}

using Stepper = odeint::controlled_runge_kutta<odeint::runge_kutta_fehlberg78<State>>;

// Advances y from x to target under the stepper's error control; dt carries
// the step size from one call to the next.
// The most marks a solve keeps (a few megabytes); a solve of more steps
// keeps none.
constexpr std::size_t kMostMarks = 20000;

static_assert(std::tuple_size<decltype(NumericalMark::y)>::value == kParts * kComponents,
              "a mark holds the state");

// Keeps the state after an accepted step, while there is room.
void mark(std::vector<NumericalMark>* marks, double x, double dt, std::size_t piece,
          const State& y, const State& dydx) {
    if (marks == nullptr) return;
    if (marks->size() >= kMostMarks) return;  // dropped whole after the solve
    marks->push_back(NumericalMark{x, dt, piece, y, dydx});
}

// The fewest steps a piece takes where the solve keeps its marks: the rows'
// interpolation needs four knots in every piece, and a fifth to measure it.
constexpr double kLeastStepsPerPiece = 6;
// And the longest step in ln x there: the interpolation's polynomial in
// ln x holds the powers of x a plate's parts go as (up to x^5 under a
// linear pressure) to about 1e-15 of their size over steps this short.
constexpr double kLongestInLog = 1.0 / 64;

// dydx holds the derivative at (x, y) of `system` on entry and on return:
// the stepper's first stage, computed once per step (odeint's own try_step
// computes the same numbers at every try) and kept with the marks.
bool advance(Stepper& stepper, const PieceSystem& system, State& y, State& dydx, double& x,
             double target, double& dt, std::int64_t& steps,
             std::vector<NumericalMark>* marks = nullptr, std::size_t piece = 0,
             double longest = std::numeric_limits<double>::infinity(),
             double relative = std::numeric_limits<double>::infinity()) {
    while (x < target) {
        dt = std::min(dt, std::min(longest, relative * x));
        double h = std::min(dt, target - x);
        const bool clipped = h < dt;
        int failures = 0;
        while (stepper.try_step(system, y, dydx, x, h) == odeint::fail) {
            if (++failures > kMaxFailures || !(h > 0)) return false;
        }
        if (!std::isfinite(y[0]) || ++steps > kMaxSteps) return false;
        if (clipped && failures == 0) {
            x = target;  // the rounding of x + h
        } else {
            dt = h;
        }
        system(y, dydx, x);
        mark(marks, x, dt, piece, y, dydx);
    }
    return true;
}

// One edge condition of the table (edge_conditions.h) in the scaled
// values: Mr - spring psi for a moment.
struct ScaledCondition {
    EdgeQuantity what;
    double spring;
    double target;
};

double held_value(const Part& part, const ScaledCondition& e) {
    switch (e.what) {
        case EdgeQuantity::deflection: return part.y[kW];
        case EdgeQuantity::slope: return part.y[kPsi];
        case EdgeQuantity::moment: return part.y[kM] - e.spring * part.y[kPsi];
        default: return part.y[kV];
    }
}

// The two conditions of an edge, in scaled values: w over b, psi as it is,
// Mr and an elastic edge's spring times b / D0, V at what the rings standing
// on a free or guided edge set.
void conditions_of(const EdgeSpec& edge, EdgeSide side, const NumericalPlate& p, double v_target,
                   ScaledCondition out[2]) {
    const double moment_scale = p.b / p.D0;
    const std::array<EdgeCondition, 2> held = edge_conditions(edge, side);
    for (int i = 0; i < 2; ++i) {
        const EdgeCondition& e = held[static_cast<std::size_t>(i)];
        switch (e.held) {
            case EdgeQuantity::deflection:
                out[i] = ScaledCondition{e.held, 0, e.target / p.b};
                break;
            case EdgeQuantity::moment:
                out[i] = ScaledCondition{e.held, e.spring * moment_scale, e.target * moment_scale};
                break;
            case EdgeQuantity::shear: out[i] = ScaledCondition{e.held, 0, v_target}; break;
            default: out[i] = ScaledCondition{e.held, 0, e.target}; break;
        }
    }
}

// The amounts from the conditions m[i] = [coefficients, rhs]
// (dense_solve.h); false if singular.
bool solve_small(const double m[4][5], int n, double* x) {
    SmallMatrix<double> a(n, n);
    SmallVector<double> b(n), answer(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a(i, j) = m[i][j];
        b(i) = m[i][n];
    }
    if (solve_scaled(a, b, answer, 1e-300) != DenseStatus::solved) return false;
    for (int i = 0; i < n; ++i) x[i] = answer(i);
    return true;
}

// The parts' states at the start of the integration: unit initial values at
// the inner edge, or the centre's series where it hands over.
State start_state(const NumericalPlate& p, const CentreSeries& c, double& x) {
    State y{};
    if (!p.solid) {
        x = p.xa;
        for (int k = 0; k < 4; ++k) y[static_cast<std::size_t>(k * kComponents + k)] = 1;
        return y;
    }
    x = p.series_end;
    const int columns[3] = {0, 1, kParticular};
    for (int i = 0; i < 3; ++i) {
        const Part part = series_at(c.part[i], x);
        for (int k = 0; k < kComponents; ++k)
            y[static_cast<std::size_t>(columns[i] * kComponents + k)] = part.y[k];
    }
    return y;
}

void parts_of(const State& y, double x, Part parts[kParts]) {
    for (int c = 0; c < kParts; ++c) parts[c] = part_of(y, c, x);
}

void series_parts(const CentreSeries& c, double x, Part parts[kParts]) {
    parts[2] = parts[3] = Part{{0, 0, 0, 0, 0}, 0, 0};
    parts[0] = series_at(c.part[0], x);
    parts[1] = series_at(c.part[1], x);
    parts[kParticular] = series_at(c.part[2], x);
}

// Integrates the parts across the plate, stopping at each of `stops`'
// radii (ascending, scaled) to hand the parts to `visit(x, piece, parts)`:
// at a step twice (the inner piece first), at a ring after its jump. `end`
// gets the parts at the outer edge.
template <class Stops, class Visit>
bool sweep(const NumericalPlate& p, const CentreSeries& series, double tolerance, Stops& stops,
           Visit& visit, State& end, std::int64_t& steps,
           std::vector<NumericalMark>* marks = nullptr, const CancelCheck* cancel = nullptr,
           bool interpolated = false) {
    // GCC sees odeint's default-constructed stepper copied into the
    // controller and warns of its scratch arrays, which are written before
    // they are read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    Stepper stepper{Stepper::error_checker_type(tolerance, tolerance)};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    double x = 0;
    State y = start_state(p, series, x);
    Part parts[kParts];
    double stop = 0;
    if (p.solid) {
        while (stops.peek(stop) && stop < x) {
            series_parts(series, stop, parts);
            visit(stop, 0, parts);
            stops.pop();
        }
    }
    double dt = (1 - x) / 16;
    State dydx{};
    const std::size_t count = p.pieces.size();
    // Asked between pieces, every few thousand steps (a piece is a few).
    std::int64_t asked = steps;
    for (std::size_t i = 0; i < count; ++i) {
        if (steps - asked >= kStepsBetweenChecks) {
            asked = steps;
            check_cancel(cancel);
        }
        const NumericalPiece& piece = p.pieces[i];
        const PieceSystem system = system_of(p, piece);
        // The piece's start (a ring's jump in it), where its steps begin.
        system(y, dydx, x);
        mark(marks, x, dt, i, y, dydx);
        // Steps short enough for the rows' interpolation, where it serves.
        const double longest = interpolated ? (piece.to - piece.from) / kLeastStepsPerPiece
                                            : std::numeric_limits<double>::infinity();
        const double relative =
            interpolated ? kLongestInLog : std::numeric_limits<double>::infinity();
        while (stops.peek(stop) && stop < piece.to) {
            if (!advance(stepper, system, y, dydx, x, stop, dt, steps, marks, i, longest,
                         relative))
                return false;
            parts_of(y, stop, parts);
            visit(stop, i, parts);
            stops.pop();
        }
        if (!advance(stepper, system, y, dydx, x, piece.to, dt, steps, marks, i, longest,
                     relative))
            return false;
        const bool here = stops.peek(stop) && stop <= piece.to;
        if (i + 1 == count) {
            while (stops.peek(stop)) {
                parts_of(y, piece.to, parts);
                visit(piece.to, i, parts);
                stops.pop();
            }
            break;
        }
        if (here && p.step[i + 1]) {
            parts_of(y, piece.to, parts);
            visit(piece.to, i, parts);
        }
        y[kParticular * kComponents + kV] += p.jump[i + 1];
        if (here) {
            parts_of(y, piece.to, parts);
            visit(piece.to, i + 1, parts);
            stops.pop();
        }
    }
    end = y;
    return true;
}

struct NoStops {
    bool peek(double&) const { return false; }
    void pop() {}
};

// Fixed radii (scaled, ascending).
struct ListStops {
    const std::vector<double>* x;
    std::size_t at;
    bool peek(double& out) const {
        if (at >= x->size()) return false;
        out = (*x)[at];
        return true;
    }
    void pop() { ++at; }
};

// The six quantities of the combined solution, in the plate's units, with
// the size of the largest term of the superposition behind each.
struct Combined {
    double value[kQuantities];
    double terms[kQuantities];
    NumericalValues v;
};

void part_quantities(const NumericalPlate& p, const NumericalPiece& piece, const Part& part,
                     double x, bool particular, double out[kQuantities]) {
    const double hs = piece.h0 + piece.h1 * x;
    const double d = hs * hs * hs;
    const double t = particular ? p.thermal / hs : 0.0;
    const double moment = p.D0 / p.b;
    out[0] = part.y[kW] * p.b;
    out[2] = part.y[kPsi];
    out[1] = part.y[kPsi] + p.shear / hs * part.v_x;
    out[3] = part.y[kM] * moment;
    out[4] = (p.nu * part.y[kM] - d * (1 - p.nu * p.nu) * part.psi_x - (1 - p.nu) * d * t) * moment;
    out[5] = part.v_x * moment / p.b;
}

Combined combine(const NumericalPlate& p, const double* amount, int count, double x,
                 std::size_t piece, const Part parts[kParts]) {
    Combined c{};
    double q[kQuantities];
    const int columns[5] = {0, 1, 2, 3, kParticular};
    const int used = count + 1;
    for (int i = 0; i < used; ++i) {
        const int column = i < count ? columns[i] : kParticular;
        const double k = i < count ? amount[i] : 1.0;
        part_quantities(p, p.pieces[piece], parts[column], x, column == kParticular, q);
        for (int j = 0; j < kQuantities; ++j) {
            c.value[j] += k * q[j];
            c.terms[j] = std::fmax(c.terms[j], std::fabs(k * q[j]));
        }
    }
    const NumericalPiece& at = p.pieces[piece];
    c.v.r = x * p.b;
    c.v.thickness = (at.h0 + at.h1 * x) * p.href;
    c.v.w = c.value[0];
    c.v.slope = c.value[1];
    c.v.rotation = c.value[2];
    c.v.moment_r = c.value[3];
    c.v.moment_t = c.value[4];
    c.v.shear = c.value[5];
    return c;
}

double profile_thickness(const PlateSpec& p, double r, bool outer_side) {
    if (p.profile.empty()) return p.thickness;
    const std::vector<ThicknessPoint>& pr = p.profile;
    for (std::size_t j = 0; j + 1 < pr.size(); ++j) {
        const double r0 = pr[j].radius, r1 = pr[j + 1].radius;
        if (!(r1 > r0)) continue;
        const bool inside = outer_side ? (r >= r0 && r < r1) : (r > r0 && r <= r1);
        if (inside || (j + 2 == pr.size() && r >= r0 && r <= r1))
            return pr[j].thickness + (pr[j + 1].thickness - pr[j].thickness) * (r - r0) / (r1 - r0);
    }
    return r <= pr.front().radius ? pr.front().thickness : pr.back().thickness;
}

// The profile's linear piece over [r0, r1] (physical), as h0 + h1 x over href.
void piece_thickness(const PlateSpec& p, double r0, double r1, double href, NumericalPiece& piece) {
    const double b = p.outer_radius;
    if (p.profile.empty()) {
        piece.h0 = p.thickness / href;
        piece.h1 = 0;
        return;
    }
    const double mid = 0.5 * (r0 + r1);
    const double h_mid = profile_thickness(p, mid, true);
    const double h_end = profile_thickness(p, r1, false);
    const double slope = (h_end - h_mid) / (r1 - mid);  // per unit radius
    piece.h1 = slope * b / href;
    piece.h0 = (h_mid - slope * mid) / href;
}

bool prepare(const PlateSpec& plate, NumericalPlate& p, CentreSeries& series, std::string& why,
             const CancelCheck* cancel = nullptr) {
    p.b = plate.outer_radius;
    p.nu = plate.poisson_ratio;
    p.solid = is_solid(plate);
    p.xa = p.solid ? 0.0 : plate.inner_radius / p.b;
    p.href = plate.thickness;
    if (!plate.profile.empty()) {
        p.href = 0;
        for (const ThicknessPoint& t : plate.profile) p.href = std::fmax(p.href, t.thickness);
    }
    const double E = plate.youngs_modulus;
    p.D0 = E * p.href * p.href * p.href / (12 * (1 - p.nu * p.nu));
    const double G = E / (2 * (1 + p.nu));
    p.shear = plate.thick ? p.D0 / (kShearFactor * G * p.href * p.b * p.b) : 0.0;
    p.thermal = plate.temperature_difference != 0
                    ? p.b * (1 + p.nu) * plate.thermal_expansion * plate.temperature_difference / p.href
                    : 0.0;
    p.foundation = plate.foundation * p.b * p.b * p.b * p.b / p.D0;

    // The split points: the edges, the profile's points, the loads' ends,
    // the rings inside the plate.
    const double a = p.solid ? 0.0 : plate.inner_radius;
    std::vector<double> radii{a, p.b};
    for (const ThicknessPoint& t : plate.profile) radii.push_back(t.radius);
    for (const BandLoad& band : plate.bands) {
        radii.push_back(band.from);
        radii.push_back(band.to);
    }
    for (const RingLoad& ring : plate.rings) radii.push_back(ring.radius);
    std::sort(radii.begin(), radii.end());
    radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
    radii.erase(std::remove_if(radii.begin(), radii.end(),
                               [&](double r) { return r < a || r > p.b; }),
                radii.end());
    const double load_scale = p.b * p.b * p.b / p.D0;
    const double ring_scale = p.b / (2 * kPiD * p.D0);
    p.pieces.clear();
    p.jump.clear();
    p.step.clear();
    p.edge_v[0] = p.edge_v[1] = 0;
    // Each piece looks at every load: asked as the pieces go.
    CancelPacer pacer(cancel, kLoadTermsBetweenChecks);
    const long long per_piece = static_cast<long long>(plate.bands.size() + plate.rings.size() +
                                                       plate.profile.size()) + 1;
    for (std::size_t i = 0; i + 1 < radii.size(); ++i) {
        pacer.add(per_piece);
        const double r0 = radii[i], r1 = radii[i + 1];
        NumericalPiece piece{r0 / p.b, r1 / p.b, 0, 0, 0, 0};
        piece_thickness(plate, r0, r1, p.href, piece);
        const double mid = 0.5 * (r0 + r1);
        for (const BandLoad& band : plate.bands) {
            if (!(band.from <= mid && mid <= band.to)) continue;
            const double slope =
                band.to > band.from ? (band.value_to - band.value) / (band.to - band.from) : 0.0;
            piece.q0 += (band.value - slope * band.from) * load_scale;
            piece.q1 += slope * p.b * load_scale;
        }
        p.pieces.push_back(piece);
        double jump = 0;
        for (const RingLoad& ring : plate.rings)
            if (ring.radius == r0 && r0 > a) jump -= ring.load * ring_scale;
        p.jump.push_back(jump);
        bool step = false;
        for (std::size_t j = 0; j + 1 < plate.profile.size(); ++j)
            if (plate.profile[j].radius == r0 && plate.profile[j + 1].radius == r0 && r0 > a)
                step = true;
        p.step.push_back(step ? 1 : 0);
    }
    for (const RingLoad& ring : plate.rings) {
        if (!p.solid && ring.radius == a) p.edge_v[0] -= ring.load * ring_scale;
        if (ring.radius == p.b) p.edge_v[1] += ring.load * ring_scale;
        if (p.solid && ring.radius == 0 && ring.load != 0) {
            why = "a ring load at the centre of a solid plate is a point load: no regular solution";
            return false;
        }
    }
    if (p.pieces.empty()) {
        why = "the plate has no width";
        return false;
    }
    p.series_end = 0;
    if (p.solid) {
        const NumericalPiece& first = p.pieces.front();
        series_part(p, first, 1, 0, false, series.part[0]);
        series_part(p, first, 0, 1, false, series.part[1]);
        series_part(p, first, 0, 0, true, series.part[2]);
        p.series_end = series_reach(p, series);
        if (!(p.series_end > 0)) {
            why = "the series at the centre does not converge (a foundation this stiff for the "
                  "plate?)";
            return false;
        }
    }
    return true;
}

// The amounts of the homogeneous parts from the edge conditions.
bool amounts_of(const PlateSpec& plate, const NumericalPlate& p, const CentreSeries& series,
                const State& end, double* amount, int& count) {
    ScaledCondition inner[2], outer[2];
    conditions_of(plate.inner, EdgeSide::inner, p, p.edge_v[0], inner);
    conditions_of(plate.outer, EdgeSide::outer, p, p.edge_v[1], outer);
    Part at_end[kParts], at_start[kParts];
    parts_of(end, 1.0, at_end);
    double m[4][5] = {};
    count = p.solid ? 2 : 4;
    const int columns[4] = {0, 1, 2, 3};
    if (p.solid) {
        for (int i = 0; i < 2; ++i) {
            for (int c = 0; c < 2; ++c) m[i][c] = held_value(at_end[columns[c]], outer[i]);
            m[i][2] = outer[i].target - held_value(at_end[kParticular], outer[i]);
        }
        (void)series;
        return solve_small(m, 2, amount);
    }
    State start{};
    for (int k = 0; k < 4; ++k) start[static_cast<std::size_t>(k * kComponents + k)] = 1;
    parts_of(start, p.xa, at_start);
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 4; ++c) {
            m[i][c] = held_value(at_start[c], inner[i]);
            m[2 + i][c] = held_value(at_end[c], outer[i]);
        }
        m[i][4] = inner[i].target - held_value(at_start[kParticular], inner[i]);
        m[2 + i][4] = outer[i].target - held_value(at_end[kParticular], outer[i]);
    }
    return solve_small(m, 4, amount);
}

// The parts at one sample radius, kept from the pass that found the
// amounts: a fixed number of radii, whatever the rows.
struct SampleParts {
    double x;
    std::size_t piece;
    std::size_t stop;  // the index of the stop
    Part parts[kParts];
};

// One solve at a tolerance: the amounts, the foundation's force, and the
// quantities at the sample radii with the largest term behind each.
struct Pass {
    double amount[4];
    int count;
    double foundation;  // scaled F at the outer edge
    std::int64_t steps;
    std::vector<std::array<double, kQuantities>> values;
    double terms[kQuantities];
};

// Why a sweep failed, in the plate's terms: a foundation's parts grow as
// exp(r / (sqrt 2 l)), l = (D/k)^(1/4).
std::string foundation_clause(const NumericalPlate& p) {
    if (!(p.foundation > 0)) return std::string();
    char text[160];
    std::snprintf(text, sizeof text,
                  " (the foundation is too stiff for the plate: the outer radius is %.3g times "
                  "the length (D/k)^(1/4))",
                  std::pow(p.foundation, 0.25));
    return text;
}

std::string integration_failure(const NumericalPlate& p) {
    return "the integration did not reach its tolerance" + foundation_clause(p);
}

// The radii a solve stops at, scaled and ascending, each once: the
// estimate's samples, and the rows where they are kept from the solve.
struct SolveStops {
    std::vector<double> x;
    std::vector<char> sample;   // x[i] is one of the estimate's samples
    std::vector<double> row_r;  // the row's radius at x[i] (plate units), NaN where none
};

SolveStops sample_stops(std::vector<double> radii) {
    SolveStops stops;
    stops.sample.assign(radii.size(), 1);
    stops.row_r.assign(radii.size(), std::nan(""));
    stops.x = std::move(radii);
    return stops;
}

// The samples joined by the rows' radii (each step radius once: the sweep
// visits a step twice, the inner side first).
SolveStops row_and_sample_stops(const PlateSpec& plate, const std::vector<double>& samples) {
    const double b = plate.outer_radius;
    std::vector<double> rows;
    for_each_row(plate, step_radii(plate), [&](double r, bool inner_side) {
        if (!inner_side) rows.push_back(r);
    });
    SolveStops stops;
    std::size_t i = 0, j = 0;
    while (i < samples.size() || j < rows.size()) {
        const double row_x = j < rows.size() ? rows[j] / b : 0.0;
        const bool take_sample = i < samples.size() && (j >= rows.size() || samples[i] <= row_x);
        const bool take_row = j < rows.size() && (i >= samples.size() || row_x <= samples[i]);
        stops.x.push_back(take_sample ? samples[i] : row_x);
        stops.sample.push_back(take_sample ? 1 : 0);
        stops.row_r.push_back(take_row ? rows[j] : std::nan(""));
        i += take_sample ? 1 : 0;
        j += take_row ? 1 : 0;
    }
    return stops;
}

bool solve_pass(const PlateSpec& plate, const NumericalPlate& p, const CentreSeries& series,
                double tolerance, const SolveStops& at, std::vector<SampleParts>& samples,
                Pass& pass, std::string& why, std::vector<NumericalValues>* rows,
                std::vector<NumericalMark>* marks, bool interpolated, const CancelCheck* cancel) {
    ListStops stops{&at.x, 0};
    samples.clear();
    auto keep = [&](double x, std::size_t piece, const Part* parts) {
        SampleParts sample{x, piece, stops.at, {}};
        std::copy(parts, parts + kParts, sample.parts);
        samples.push_back(sample);
    };
    State end{};
    pass.steps = 0;
    if (marks != nullptr) marks->clear();
    if (!sweep(p, series, tolerance, stops, keep, end, pass.steps, marks, cancel, interpolated)) {
        why = integration_failure(p);
        return false;
    }
    // Marks cut short by their bound serve no point beyond them: none.
    if (marks != nullptr && marks->size() >= kMostMarks) std::vector<NumericalMark>().swap(*marks);
    if (!amounts_of(plate, p, series, end, pass.amount, pass.count)) {
        // A foundation holds every plate: a singular set of edge conditions
        // on one is the integration's loss of digits.
        why = p.foundation > 0 ? "the edge conditions cannot be met in double's digits" +
                                     foundation_clause(p)
                               : "the edge conditions do not fix a solution";
        return false;
    }
    pass.foundation = end[kParticular * kComponents + kF];
    for (int c = 0; c < pass.count; ++c)
        pass.foundation += pass.amount[c] * end[static_cast<std::size_t>(c * kComponents + kF)];
    pass.values.clear();
    for (double& t : pass.terms) t = 0;
    if (rows != nullptr) rows->clear();
    for (const SampleParts& sample : samples) {
        Combined c = combine(p, pass.amount, pass.count, sample.x, sample.piece, sample.parts);
        if (rows != nullptr && !std::isnan(at.row_r[sample.stop])) {
            c.v.r = at.row_r[sample.stop];
            rows->push_back(c.v);
        }
        if (!at.sample[sample.stop]) continue;
        std::array<double, kQuantities> q;
        for (int j = 0; j < kQuantities; ++j) {
            q[static_cast<std::size_t>(j)] = c.value[j];
            pass.terms[j] = std::fmax(pass.terms[j], c.terms[j]);
        }
        pass.values.push_back(q);
    }
    return true;
}

// The estimate's sample radii (scaled): a few dozen across the plate and
// both ends of every piece. Each is a step's end; the quantities being
// smooth between split points, these serve. Where the rows are few the
// samples are every few rows.
std::vector<double> sample_radii(const PlateSpec& plate, const NumericalPlate& p, bool on_rows) {
    std::vector<double> radii;
    constexpr int kSamples = 32;
    if (on_rows) {
        const std::int64_t every = std::max<std::int64_t>(1, plate.divisions / kSamples);
        for (std::int64_t k = 0; k <= plate.divisions; k += every)
            radii.push_back(plate_radius(plate, k) / p.b);
        radii.push_back(plate_radius(plate, plate.divisions) / p.b);
    } else {
        const double x0 = p.solid ? 0.0 : p.xa;
        for (int j = 0; j <= kSamples; ++j) radii.push_back(x0 + (1 - x0) * j / kSamples);
    }
    for (const NumericalPiece& piece : p.pieces) radii.push_back(piece.to);
    std::sort(radii.begin(), radii.end());
    radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
    return radii;
}


// ---- The rows from the solve's steps --------------------------------------

// The solution's components interpolated: w, psi, Mr and V.
constexpr int kKnotComponents = 4;
// Knots closer than this share of the next step are left out: the
// polynomial through two close knots amplifies their rounding by about the
// inverse of the share to the fourth.
constexpr double kLeastKnotSpacing = 0.25;
// The rows come from the knots where the interpolation's measured error is
// within this share of the error estimate, which then still bounds the
// rows' error (the given solve's own error is about a hundredth of it).
constexpr double kInterpolationShare = 0.25;

static_assert(sizeof(NumericalKnot::y) / sizeof(double) == kKnotComponents,
              "a knot holds w, psi, Mr and V");

// The values at x on piece `piece` from the solution's scaled w, psi, Mr, V:
// combine's formulas for the parts combined.
NumericalValues values_of_state(const NumericalPlate& p, std::size_t piece, double x,
                                const double y[kKnotComponents]) {
    const NumericalPiece& at = p.pieces[piece];
    const double hs = at.h0 + at.h1 * x;
    const double d = hs * hs * hs;
    const double t = p.thermal / hs;
    const double moment = p.D0 / p.b;
    const double psi_x = y[kPsi] / x, v_x = y[kV] / x;
    NumericalValues v;
    v.r = x * p.b;
    v.thickness = hs * p.href;
    v.w = y[kW] * p.b;
    v.rotation = y[kPsi];
    v.slope = y[kPsi] + p.shear / hs * v_x;
    v.moment_r = y[kM] * moment;
    v.moment_t = (p.nu * y[kM] - d * (1 - p.nu * p.nu) * psi_x - (1 - p.nu) * d * t) * moment;
    v.shear = v_x * moment / p.b;
    return v;
}

NumericalKnot knot_of(const NumericalPlate& p, const NumericalMark& m, const double* amount,
                      int count) {
    State d2y;
    second_derivative(system_of(p, p.pieces[m.piece]), m.y, m.dy, m.x, d2y);
    NumericalKnot k{m.x, std::log(m.x), m.piece, {}, {}, {}};
    for (int j = 0; j < kKnotComponents; ++j) {
        const std::size_t particular = static_cast<std::size_t>(kParticular * kComponents + j);
        double y = m.y[particular], dy = m.dy[particular], d2 = d2y[particular];
        for (int c = 0; c < count; ++c) {
            const std::size_t at = static_cast<std::size_t>(c * kComponents + j);
            y += amount[c] * m.y[at];
            dy += amount[c] * m.dy[at];
            d2 += amount[c] * d2y[at];
        }
        // Over ln x: dy/dt = x y', d2y/dt2 = x y' + x^2 y''.
        k.y[j] = y;
        k.dy[j] = dy * m.x;
        k.d2y[j] = dy * m.x + d2 * m.x * m.x;
    }
    return k;
}

// The solution at the marks, a piece's close ones left out (its ends kept).
void knots_of(const NumericalSolution& s, std::vector<NumericalKnot>& knots) {
    knots.clear();
    const std::vector<NumericalMark>& marks = s.marks;
    for (std::size_t i = 0, j = 0; i < marks.size(); i = j) {
        j = i;
        while (j < marks.size() && marks[j].piece == marks[i].piece) ++j;
        const std::size_t first = knots.size();
        for (std::size_t k = i; k < j; ++k) {
            const NumericalMark& m = marks[k];
            if (knots.size() > first) {
                // The step before against the step after (the last: the one
                // before that).
                const double before = m.x - knots.back().x;
                const double after = k + 1 < j ? marks[k + 1].x - m.x
                                     : knots.size() - first > 1
                                         ? knots.back().x - knots[knots.size() - 2].x
                                         : before;
                if (before < kLeastKnotSpacing * after) {
                    if (k + 1 < j) continue;
                    if (knots.size() - first > 1) knots.pop_back();
                }
            }
            knots.push_back(knot_of(s.plate, m, s.amount, s.parts));
        }
    }
}

// The Hermite polynomial through n knots (values, first and second
// derivatives in ln x: degree 3n - 1) in Newton's form: z holds each
// knot's t three times.
constexpr int kMostNodes = 3;
constexpr int kTimes = 3;
struct Hermite {
    int n = 0;
    double z[kTimes * kMostNodes];
    double c[kKnotComponents][kTimes * kMostNodes];
};

void hermite_through(const NumericalKnot* const* nodes, int n, Hermite& h) {
    h.n = n;
    const int m = kTimes * n;
    for (int i = 0; i < m; ++i) h.z[i] = nodes[i / kTimes]->t;
    // The differences' divisors, once for the four components.
    double inverse[kTimes * kMostNodes][kTimes * kMostNodes] = {};
    for (int j = 1; j < m; ++j)
        for (int i = j; i < m; ++i)
            if (i % kTimes < j) inverse[j][i] = 1 / (h.z[i] - h.z[i - j]);
    for (int k = 0; k < kKnotComponents; ++k) {
        double* q = h.c[k];
        for (int i = 0; i < m; ++i) q[i] = nodes[i / kTimes]->y[k];
        // The divided differences in place; over a knot's repeated t they
        // are its derivatives (the second over 2).
        for (int j = 1; j < m; ++j)
            for (int i = m - 1; i >= j; --i) {
                const NumericalKnot& at = *nodes[i / kTimes];
                if (i % kTimes >= j)
                    q[i] = j == 1 ? at.dy[k] : at.d2y[k] / 2;
                else
                    q[i] = (q[i] - q[i - 1]) * inverse[j][i];
            }
    }
}

void hermite_at(const Hermite& h, double x, double y[kKnotComponents]) {
    const int m = kTimes * h.n;
    double dx[kTimes * kMostNodes];
    for (int i = 0; i < m; ++i) dx[i] = x - h.z[i];
    for (int k = 0; k < kKnotComponents; ++k) {
        double v = h.c[k][m - 1];
        for (int i = m - 2; i >= 0; --i) v = v * dx[i] + h.c[k][i];
        y[k] = v;
    }
}

// The knots [lo, hi) of a piece.
void piece_knots(const std::vector<NumericalKnot>& knots, std::size_t piece, std::size_t& lo,
                 std::size_t& hi) {
    lo = static_cast<std::size_t>(
        std::lower_bound(knots.begin(), knots.end(), piece,
                         [](const NumericalKnot& k, std::size_t i) { return k.piece < i; }) -
        knots.begin());
    hi = lo;
    while (hi < knots.size() && knots[hi].piece == piece) ++hi;
}

// The piece a row at x lies on: at a split point the one that starts
// there (after a ring's jump), the one that ends there for the inner side
// of a step.
std::size_t piece_at(const NumericalPlate& p, double x, bool inner_side) {
    const auto after = std::upper_bound(p.pieces.begin(), p.pieces.end(), x,
                                        [](double at, const NumericalPiece& q) { return at < q.to; });
    std::size_t i = after == p.pieces.end() ? p.pieces.size() - 1
                                            : static_cast<std::size_t>(after - p.pieces.begin());
    if (inner_side && i > 0 && p.pieces[i - 1].to == x && p.step[i]) --i;
    return i;
}

// Interpolates the knots along a sweep of rows: the polynomial of the
// interval last used is kept.
struct DenseCursor {
    std::size_t piece = static_cast<std::size_t>(-1);
    std::size_t lo = 0, hi = 0;   // the piece's knots
    std::size_t start = static_cast<std::size_t>(-1);  // the polynomial's first knot
    double from = 0, to = -1;     // the interval it serves
    Hermite h;
};

// The solution's w, psi, Mr, V at x on a piece (x within the piece's knots).
void dense_state(const std::vector<NumericalKnot>& knots, std::size_t piece, double x,
                 DenseCursor& c, double y[kKnotComponents]) {
    if (c.piece != piece) {
        c.piece = piece;
        piece_knots(knots, piece, c.lo, c.hi);
        c.start = static_cast<std::size_t>(-1);
        c.to = -1;
    }
    if (!(x >= c.from && x <= c.to)) {
        // The interval [knot j, knot j + 1] holding x, and the four knots
        // about it (fewer where the piece has fewer).
        const auto first = knots.begin() + static_cast<std::ptrdiff_t>(c.lo);
        const auto last = knots.begin() + static_cast<std::ptrdiff_t>(c.hi);
        std::size_t j = static_cast<std::size_t>(
            std::upper_bound(first, last, x,
                             [](double at, const NumericalKnot& k) { return at < k.x; }) -
            knots.begin());
        j = std::min(std::max(j, c.lo + 1), c.hi - 1) - 1;
        const std::size_t count = std::min<std::size_t>(kMostNodes, c.hi - c.lo);
        const std::size_t start =
            std::min(std::max(j, c.lo + 1) - 1, c.hi - count);
        if (start != c.start) {
            const NumericalKnot* nodes[kMostNodes];
            for (std::size_t i = 0; i < count; ++i) nodes[i] = &knots[start + i];
            hermite_through(nodes, static_cast<int>(count), c.h);
            c.start = start;
        }
        c.from = j == c.lo ? -std::numeric_limits<double>::infinity() : knots[j].x;
        c.to = j + 2 == c.hi ? std::numeric_limits<double>::infinity() : knots[j + 1].x;
    }
    hermite_at(c.h, std::log(x), y);
}

bool from_mark(const NumericalSolution& s, double r, NumericalValues& v, double tolerance);

// The integration the interpolation is checked against: the solve's own
// tolerance, whose error is about a hundredth of the estimate's.
constexpr double kCheckTolerance = kTolerance;

// Each quantity's difference over its largest size, the largest of them.
double relative_difference(const NumericalValues& a, const NumericalValues& b,
                           const double largest[kQuantities]) {
    const double diff[kQuantities] = {a.w - b.w,
                                      a.slope - b.slope,
                                      a.rotation - b.rotation,
                                      a.moment_r - b.moment_r,
                                      a.moment_t - b.moment_t,
                                      a.shear - b.shear};
    double worst = 0;
    for (int j = 0; j < kQuantities; ++j)
        if (largest[j] > 0) worst = std::fmax(worst, std::fabs(diff[j]) / largest[j]);
    return worst;
}

// The interpolation's error, measured: each knot inside a piece is
// interpolated from its neighbours instead (over twice a row's span), which
// finds where the polynomial does worst; there, at the middle of the
// intervals on either side of the worst few knots, the interpolated values
// are compared with an integration from the step before. The largest
// difference over each quantity's largest size; infinite where a piece has
// too few knots.
double interpolation_error(const NumericalSolution& s, const double largest[kQuantities]) {
    const std::vector<NumericalKnot>& knots = s.knots;
    if (knots.empty()) return std::numeric_limits<double>::infinity();
    std::vector<std::pair<double, std::size_t>> apart;  // (that error, knot)
    for (std::size_t lo = 0, hi = 0; lo < knots.size(); lo = hi) {
        hi = lo;
        while (hi < knots.size() && knots[hi].piece == knots[lo].piece) ++hi;
        const std::size_t n = hi - lo;
        // A solid plate's first piece may lie in the centre's series whole.
        if (n == 1 && knots[lo].x >= s.plate.pieces[knots[lo].piece].to) continue;
        if (n < kMostNodes) return std::numeric_limits<double>::infinity();
        const std::size_t window = std::min<std::size_t>(kMostNodes + 1, n);
        for (std::size_t m = lo + 1; m + 1 < hi; ++m) {
            const std::size_t start = std::min(std::max(m, lo + 2) - 2, hi - window);
            const NumericalKnot* nodes[kMostNodes];
            int count = 0;
            for (std::size_t i = start; i < start + window; ++i)
                if (i != m) nodes[count++] = &knots[i];
            Hermite h;
            hermite_through(nodes, count, h);
            double y[kKnotComponents];
            hermite_at(h, knots[m].t, y);
            const NumericalKnot& k = knots[m];
            apart.emplace_back(relative_difference(values_of_state(s.plate, k.piece, k.x, y),
                                                   values_of_state(s.plate, k.piece, k.x, k.y),
                                                   largest),
                               m);
        }
    }
    constexpr std::size_t kChecked = 8;
    const std::size_t checked = std::min(kChecked, apart.size());
    std::partial_sort(apart.begin(), apart.begin() + static_cast<std::ptrdiff_t>(checked),
                      apart.end(), std::greater<std::pair<double, std::size_t>>());
    double worst = 0;
    DenseCursor cursor;
    for (std::size_t i = 0; i < checked; ++i) {
        const std::size_t m = apart[i].second;
        for (const std::size_t a : {m - 1, m}) {
            const double x = std::exp(0.5 * (knots[a].t + knots[a + 1].t));
            NumericalValues integrated{};
            if (!from_mark(s, x * s.plate.b, integrated, kCheckTolerance))
                return std::numeric_limits<double>::infinity();
            double y[kKnotComponents];
            dense_state(knots, knots[m].piece, x, cursor, y);
            worst = std::fmax(worst, relative_difference(
                                         values_of_state(s.plate, knots[m].piece, x, y),
                                         integrated, largest));
        }
    }
    return worst;
}

}  // namespace

double thickness_on_side(const PlateSpec& p, double r, bool outer_side) {
    return profile_thickness(p, r, outer_side);
}

std::vector<double> step_radii(const PlateSpec& p) {
    std::vector<double> steps;
    for (std::size_t j = 0; j + 1 < p.profile.size(); ++j) {
        const double r = p.profile[j].radius;
        if (p.profile[j + 1].radius == r && r > p.inner_radius && r < p.outer_radius &&
            (steps.empty() || steps.back() != r))
            steps.push_back(r);
    }
    return steps;
}

namespace {

SolveOutcome not_accurate(std::string why) {
    SolveOutcome o;
    o.status = PLATEBEND_NOT_ACCURATE;
    o.code = "not_accurate";
    o.message = std::move(why);
    return o;
}

}  // namespace

SolveOutcome solve_numerical(const PlateSpec& plate, NumericalSolution& s, double limit,
                             const CancelCheck* cancel) {
    CentreSeries series;
    std::string why;
    if (!prepare(plate, s.plate, series, why, cancel)) return not_accurate(why);
    const NumericalPlate& p = s.plate;
    // The error: the looser solution's difference from the given one at
    // the sample radii, over each quantity's largest size; and the
    // rounding, which the superposition's cancellation multiplies: unit
    // roundoff times the largest term over the largest value, with a margin
    // for the rounding each step adds.
    // Few enough rows are kept from the given solve, which then stops at
    // their radii too. Many are interpolated from the given solve's steps
    // (kept, with steps short enough for it), measured; where that does not
    // reach the accuracy, from an integration of their own, in memory that
    // does not grow with the rows either way.
    const bool keep_rows = plate.divisions < kKeptRows;
    const std::vector<double> radii = sample_radii(plate, p, keep_rows);
    const SolveStops given_stops =
        keep_rows ? row_and_sample_stops(plate, radii) : sample_stops(radii);
    std::vector<SampleParts> samples;
    samples.reserve(given_stops.x.size() + p.pieces.size());
    Pass fine{}, loose{};
    s.rows.clear();
    s.knots.clear();
    s.dense = false;
    if (!solve_pass(plate, p, series, kTolerance, given_stops, samples, fine, why,
                    keep_rows ? &s.rows : nullptr, &s.marks, !keep_rows, cancel) ||
        !solve_pass(plate, p, series, kLooseTolerance, sample_stops(radii), samples, loose, why,
                    nullptr, nullptr, false, cancel))
        return not_accurate(why);
    const std::vector<std::array<double, kQuantities>>& given = fine.values;
    const std::vector<std::array<double, kQuantities>>& looser = loose.values;
    const double* terms = fine.terms;
    double largest[kQuantities] = {}, moved[kQuantities] = {};
    for (std::size_t i = 0; i < given.size(); ++i) {
        for (std::size_t j = 0; j < kQuantities; ++j) {
            largest[j] = std::fmax(largest[j], std::fabs(given[i][j]));
            moved[j] = std::fmax(moved[j], std::fabs(given[i][j] - looser[i][j]));
        }
    }
    // A temperature difference gives the moments a size of their own even
    // where they come out 0 (a simply supported disc of constant thickness
    // bends free of stress).
    if (p.thermal != 0) {
        double thermal_moment = 0;
        for (const NumericalPiece& piece : p.pieces)
            for (double x : {piece.from, piece.to}) {
                const double hs = piece.h0 + piece.h1 * x;
                thermal_moment = std::fmax(thermal_moment,
                                           std::fabs(hs * hs * p.thermal) * p.D0 / p.b);
            }
        largest[3] = std::fmax(largest[3], thermal_moment);
        largest[4] = std::fmax(largest[4], thermal_moment);
    }
    // A quantity that vanishes across the plate (a free plate on a
    // foundation under a pressure over it all: w = q/k with no slope, moment
    // or shear) holds only rounding, which is no measure of its error: each
    // is measured against at least the size the deflection gives it, w/b for
    // the slopes, D w/b^2 for the moments, D w/b^3 for the shear (a bending
    // of the plate's whole span).
    const double w_scale = largest[0] / p.b;
    const double floor[kQuantities] = {0,
                                       w_scale,
                                       w_scale,
                                       w_scale * p.D0 / p.b,
                                       w_scale * p.D0 / p.b,
                                       w_scale * p.D0 / (p.b * p.b)};
    for (int j = 0; j < kQuantities; ++j) largest[j] = std::fmax(largest[j], floor[j]);
    constexpr double kRoundingMargin = 1000;
    double estimate = 0;
    for (int j = 0; j < kQuantities; ++j) {
        if (!(largest[j] > 0)) continue;
        const double rounding =
            kRoundingMargin * std::numeric_limits<double>::epsilon() * terms[j] / largest[j];
        estimate = std::fmax(estimate, moved[j] / largest[j] + rounding);
    }
    for (int c = 0; c < 4; ++c) s.amount[c] = c < fine.count ? fine.amount[c] : 0.0;
    s.parts = fine.count;
    s.tolerance = kTolerance;
    s.error_estimate = estimate;
    s.steps = fine.steps;
    s.foundation_force = 2 * kPiD * p.D0 / p.b * fine.foundation;
    s.w_max = 0;
    for (const auto& q : given) s.w_max = std::fmax(s.w_max, std::fabs(q[0]));
    // Where the rows are kept, the values between them (the extremes are
    // followed there) are interpolated too where the measure allows.
    knots_of(s, s.knots);
    s.interpolation_error = interpolation_error(s, largest);
    s.dense = s.interpolation_error <= kInterpolationShare * estimate;
    if (!(estimate <= limit)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the numerical solution's estimated error %.2g exceeds %.2g of the largest "
                      "values: refused",
                      estimate, limit);
        SolveOutcome o = not_accurate(text + foundation_clause(p));
        o.error_estimate = estimate;
        return o;
    }
    SolveOutcome o;
    o.error_estimate = estimate;
    return o;
}

SolveOutcome numerical_w_max(const PlateSpec& plate, double& w_max, const CancelCheck* cancel) {
    NumericalPlate p;
    CentreSeries series;
    std::string why;
    if (!prepare(plate, p, series, why, cancel)) return not_accurate(why);
    std::vector<SampleParts> samples;
    Pass pass{};
    if (!solve_pass(plate, p, series, kLooseTolerance, sample_stops(sample_radii(plate, p, false)),
                    samples, pass, why, nullptr, nullptr, false, cancel))
        return not_accurate(why);
    w_max = 0;
    for (const auto& q : pass.values) w_max = std::fmax(w_max, std::fabs(q[0]));
    return SolveOutcome{};
}

namespace {

// The values at x from the knots, or from the centre's series inside its
// reach (where the integration starts).
NumericalValues dense_values(const NumericalPlate& p, const CentreSeries& series,
                             const NumericalSolution& s, double x, bool inner_side,
                             DenseCursor& cursor) {
    if (p.solid && x <= p.series_end) {
        Part parts[kParts];
        series_parts(series, x, parts);
        return combine(p, s.amount, s.parts, x, 0, parts).v;
    }
    // Strictly inside the piece of the row before: that piece.
    const std::size_t last = cursor.piece;
    const std::size_t piece = last < p.pieces.size() && x > p.pieces[last].from &&
                                      x < p.pieces[last].to
                                  ? last
                                  : piece_at(p, x, inner_side);
    double y[kKnotComponents];
    dense_state(s.knots, piece, x, cursor, y);
    return values_of_state(p, piece, x, y);
}

// The rows' radii (scaled), each step radius once among them: the sweep
// visits a step twice.
struct RowStops {
    const PlateSpec* p;
    const std::vector<double>* steps;
    std::int64_t k;
    std::size_t step;
    double r;  // the radius of the stop peeked last

    bool peek(double& out) {
        const double b = p->outer_radius;
        const bool rows_left = k <= p->divisions;
        const bool steps_left = step < steps->size();
        if (!rows_left && !steps_left) return false;
        const double row = rows_left ? plate_radius(*p, k) : 0.0;
        if (rows_left && (!steps_left || row <= (*steps)[step]))
            r = row;
        else
            r = (*steps)[step];
        out = r / b;
        return true;
    }
    void pop() {
        if (k <= p->divisions && plate_radius(*p, k) == r) ++k;
        if (step < steps->size() && (*steps)[step] == r) ++step;
    }
};

}  // namespace

bool numerical_rows(const PlateSpec& plate, const NumericalSolution& s, const NumericalSink& sink,
                    const CancelCheck* cancel) {
    if (!s.rows.empty()) {
        for (const NumericalValues& v : s.rows) sink.take(sink.context, v);
        return true;
    }
    CentreSeries series;
    NumericalPlate p;
    std::string why;
    if (!prepare(plate, p, series, why, cancel)) return false;
    if (s.dense) {
        // Rows at rising radii: each interval's polynomial serves its rows.
        DenseCursor cursor;
        std::int64_t count = 0;
        for_each_row(plate, step_radii(plate), [&](double r, bool inner_side) {
            if (++count % kStepsBetweenChecks == 0) check_cancel(cancel);
            NumericalValues v = dense_values(p, series, s, r / p.b, inner_side, cursor);
            v.r = r;
            sink.take(sink.context, v);
        });
        return true;
    }
    const std::vector<double> steps = step_radii(plate);
    RowStops stops{&plate, &steps, 0, 0, 0};
    if (is_solid(plate) && plate.inner_radius != 0) stops.k = 0;
    auto visit = [&](double x, std::size_t piece, const Part* parts) {
        Combined c = combine(p, s.amount, s.parts, x, piece, parts);
        c.v.r = stops.r;
        sink.take(sink.context, c.v);
    };
    State end{};
    std::int64_t count = 0;
    return sweep(p, series, s.tolerance, stops, visit, end, count, nullptr, cancel);
}

namespace {

// The values at x strictly inside a piece, integrated from the solve's last
// mark before it; false where no mark serves (then the whole sweep does).
bool from_mark(const NumericalSolution& s, double r, NumericalValues& v, double tolerance) {
    const NumericalPlate& p = s.plate;
    const double x = r / p.b;
    auto after = std::upper_bound(s.marks.begin(), s.marks.end(), x,
                                  [](double at, const NumericalMark& m) { return at < m.x; });
    if (after == s.marks.begin()) return false;
    const NumericalMark& m = *(after - 1);
    const NumericalPiece& piece = p.pieces[m.piece];
    if (!(x > piece.from && x < piece.to && m.x >= piece.from)) return false;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    Stepper stepper{Stepper::error_checker_type(tolerance, tolerance)};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    State y = m.y, dydx = m.dy;
    double at = m.x, dt = m.dt;
    std::int64_t steps = 0;
    if (!advance(stepper, system_of(p, piece), y, dydx, at, x, dt, steps)) return false;
    Part parts[kParts];
    parts_of(y, x, parts);
    v = combine(p, s.amount, s.parts, x, m.piece, parts).v;
    v.r = r;
    return true;
}

}  // namespace

bool numerical_at(const PlateSpec& plate, const NumericalSolution& s, double r, bool inner_side,
                  NumericalValues& v, const CancelCheck* cancel) {
    const double x_at = r / s.plate.b;
    if (s.dense && !(s.plate.solid && x_at <= s.plate.series_end)) {
        DenseCursor cursor;
        double y[kKnotComponents];
        const std::size_t piece = piece_at(s.plate, x_at, inner_side);
        dense_state(s.knots, piece, x_at, cursor, y);
        v = values_of_state(s.plate, piece, x_at, y);
        v.r = r;
        return true;
    }
    if (from_mark(s, r, v, s.tolerance)) return true;
    CentreSeries series;
    NumericalPlate p;
    std::string why;
    if (!prepare(plate, p, series, why, cancel)) return false;
    const std::vector<double> x{r / p.b};
    ListStops stops{&x, 0};
    // A step's radius is visited twice, its inner side first.
    bool first = true;
    auto visit = [&](double at, std::size_t piece, const Part* parts) {
        if (!first && inner_side) return;
        first = false;
        v = combine(p, s.amount, s.parts, at, piece, parts).v;
        v.r = r;
    };
    State end{};
    std::int64_t count = 0;
    return sweep(p, series, s.tolerance, stops, visit, end, count, nullptr, cancel) && !first;
}

}  // namespace platebend
