// SPDX-License-Identifier: MIT
// The exact modes of a uniform thin circular or annular plate.
//
// With w = W(r) cos n theta and r scaled by the outer radius a (rho = r/a),
// a vibrating plate under a uniform membrane force N obeys
//   (del^2 + alpha^2)(del^2 - beta^2) W = 0,  beta^2 - alpha^2 = tau,
//   alpha^2 beta^2 = Omega = rho h omega0^2 a^4 / D,  tau = N a^2 / D,
// whose solutions are J_n(alpha rho), I_n(beta rho) (and Y_n, K_n with a
// hole). A Winkler foundation adds k / (rho h) to omega^2 and nothing to
// the edge conditions. A uniform in-plane field at the critical factor
// (lambda N, compression N < 0) buckles the plate where
//   del^2 (del^2 + kappa^2) W = 0,  kappa^2 = -lambda tau,
// solved by J_n(kappa rho), Y_n(kappa rho), rho^n, rho^-n (1 and ln rho for
// n = 0). Each edge gives two rows of the homogeneous system in the
// functions' coefficients; its determinant's roots in one variable t (the
// smaller of alpha, beta; or kappa) are the modes. Every root is bracketed
// on a grid and refined with TOMS 748; the nodal circles are counted on the
// null vector's shape, and a gap in their sequence refines the grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include "solver/dense_solve.h"
#include "solver/modes.h"
#include "solver/general.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <Eigen/SVD>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace platebend {
namespace {

namespace bm = boost::math;
// Overflow and the like come back as infinities and NaN, which the callers
// test: no exception leaves the solver.
using Policy = bm::policies::policy<
    bm::policies::overflow_error<bm::policies::ignore_error>,
    bm::policies::underflow_error<bm::policies::ignore_error>,
    bm::policies::domain_error<bm::policies::ignore_error>,
    bm::policies::pole_error<bm::policies::ignore_error>,
    bm::policies::evaluation_error<bm::policies::ignore_error>,
    bm::policies::promote_double<false>>;

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Beyond this argument I_n and K_n are taken from their exponentially scaled
// asymptotic series, the order stepped by recurrence.
constexpr double kLargeArgument = 500;

// e^-x I_nu(x) and e^x K_nu(x) for large x (Abramowitz & Stegun 9.7.1-2):
// the series in 1/(8x) with mu = 4 nu^2, for nu = 0 and 1.
double asymptotic_ik(int nu, double x, bool k_kind) {
    const double mu = 4.0 * nu * nu;
    double term = 1, sum = 1;
    for (int k = 1; k < 30; ++k) {
        const double odd = 2.0 * k - 1;
        term *= (mu - odd * odd) / (k * 8.0 * x);
        const double add = k_kind ? term : ((k % 2 == 1) ? -term : term);
        sum += add;
        if (std::fabs(term) < 1e-18 * std::fabs(sum)) break;
    }
    return k_kind ? std::sqrt(0.5 * kPi<double> / x) * sum : sum / std::sqrt(2 * kPi<double> * x);
}

// I_m(x) / I_{m-1}(x) by its continued fraction (modified Lentz, started
// from 0 so that f is the fraction itself), 1 / (2m/x + 1 / (2(m+1)/x + ...)):
// stable downward, and far cheaper than a second Bessel function.
double i_ratio(int m, double x) {
    const double tiny = 1e-300;
    double f = tiny, c = f, d = 0;
    for (int j = 0; j < 10000; ++j) {
        const double b = 2.0 * (m + j) / x;
        d = b + d;
        if (d == 0) d = tiny;
        c = b + 1 / c;
        if (c == 0) c = tiny;
        d = 1 / d;
        const double delta = c * d;
        f *= delta;
        if (std::fabs(delta - 1) < 1e-17) break;
    }
    return f;
}

double scaled_i(int n, double x) {
    if (x <= kLargeArgument) return bm::cyl_bessel_i(n, x, Policy()) * std::exp(-x);
    double value = asymptotic_ik(0, x, false);
    for (int m = 1; m <= n; ++m) value *= i_ratio(m, x);
    return value;
}

double scaled_k(int n, double x) {
    if (x <= kLargeArgument) return bm::cyl_bessel_k(n, x, Policy()) * std::exp(x);
    double k0 = asymptotic_ik(0, x, true), k1 = asymptotic_ik(1, x, true);
    if (n == 0) return k0;
    for (int m = 1; m < n; ++m) {
        const double k2 = k0 + 2.0 * m / x * k1;
        k0 = k1;
        k1 = k2;
    }
    return k1;
}


// The solutions of the radial equation.
enum class Fn { J, Y, I, K, Power, InversePower, One, Log };

struct Column {
    Fn fn;
    double k;  // the wavenumber (J, Y, I, K) in rho
    double c;  // del_n^2 of the function over the function: -k^2, +k^2, or 0
    // A positive factor the function is multiplied by (exponential scaling
    // of I and K): I at rho times e^{-k}, K at rho times e^{k eta}.
    double shift;
};

struct Value {
    double w, dw;  // W and dW/drho
};

// W and W' of one column at rho > 0 (exponentially scaled for I and K).
Value column_value(const Column& col, int n, double rho) {
    const double x = col.k * rho;
    switch (col.fn) {
        case Fn::J: {
            const double j = bm::cyl_bessel_j(n, x, Policy());
            const double j1 = bm::cyl_bessel_j(n + 1, x, Policy());
            return {j, col.k * (x > 0 ? n / x * j - j1 : (n == 1 ? 0.5 : 0.0))};
        }
        case Fn::Y: {
            const double y = bm::cyl_neumann(n, x, Policy());
            const double y1 = bm::cyl_neumann(n + 1, x, Policy());
            return {y, col.k * (n / x * y - y1)};
        }
        case Fn::I: {
            // e^{x - k} I_n(x): scaled at the outer edge.
            const double s = std::exp(x - col.shift);
            const double i = scaled_i(n, x);
            const double i1 = x > 0 ? i * i_ratio(n + 1, x) : scaled_i(n + 1, x);
            const double di = x > 0 ? n / x * i + i1 : (n == 1 ? 0.5 : 0.0);
            return {s * i, s * col.k * di};
        }
        case Fn::K: {
            const double s = std::exp(col.shift - x);
            const double kk = scaled_k(n, x), k1 = scaled_k(n + 1, x);
            return {s * kk, s * col.k * (n / x * kk - k1)};
        }
        case Fn::Power:
            if (n == 0) return {1, 0};
            return {std::pow(rho, n), n * std::pow(rho, n - 1)};
        case Fn::InversePower:
            return {std::pow(rho, -n), -n * std::pow(rho, -n - 1)};
        case Fn::One:
            return {1, 0};
        case Fn::Log:
            return {std::log(rho), 1 / rho};
    }
    return {kNaN, kNaN};
}

// The plate and analysis in the solver's terms.
struct Problem {
    bool buckling = false;
    bool annulus = false;
    double eta = 0;       // inner over outer radius
    double nu = 0.3;
    double tau = 0;       // vibration: N a^2 / D
    int inner = 0, outer = 0;  // supports
    double inner_k = 0, outer_k = 0;  // elastic: k a / D
};

// The columns for order n at the root variable t.
int columns_of(const Problem& p, int n, double t, Column out[4]) {
    if (p.buckling) {
        out[0] = {Fn::J, t, -t * t, 0};
        if (!p.annulus) {
            out[1] = {Fn::Power, 0, 0, 0};
            return 2;
        }
        out[1] = {Fn::Y, t, -t * t, 0};
        if (n == 0) {
            out[2] = {Fn::One, 0, 0, 0};
            out[3] = {Fn::Log, 0, 0, 0};
        } else {
            out[2] = {Fn::Power, 0, 0, 0};
            out[3] = {Fn::InversePower, 0, 0, 0};
        }
        return 4;
    }
    double alpha, beta;
    if (p.tau >= 0) {
        alpha = t;
        beta = std::sqrt(t * t + p.tau);
    } else {
        beta = t;
        alpha = std::sqrt(t * t - p.tau);
    }
    out[0] = {Fn::J, alpha, -alpha * alpha, 0};
    out[1] = {Fn::I, beta, beta * beta, beta};
    if (!p.annulus) return 2;
    out[2] = {Fn::Y, alpha, -alpha * alpha, 0};
    out[3] = {Fn::K, beta, beta * beta, beta * p.eta};
    return 4;
}

// One edge's two rows for a column: the entry and the size of the terms it
// sums (for the rounding bound).
struct Entry {
    double value, size;
};

void edge_rows(const Problem& p, int n, double t, const Column& col, bool outer,
               Entry rows[2]) {
    const double rho = outer ? 1.0 : p.eta;
    const Value v = column_value(col, n, rho);
    const double n2 = double(n) * n;
    const double tau = p.buckling ? -t * t : p.tau;
    const double nu1 = 1 - p.nu;
    // Mr a^2 / D and (Qr + (1/r) dMrt/dtheta + N w') a^3 / D.
    const double m1 = col.c * v.w, m2 = nu1 * v.dw / rho, m3 = nu1 * n2 * v.w / (rho * rho);
    const Entry m{-(m1 - m2 + m3), std::fabs(m1) + std::fabs(m2) + std::fabs(m3)};
    const double v1 = col.c * v.dw, v2 = nu1 * n2 * v.dw / (rho * rho),
                 v3 = nu1 * n2 * v.w / (rho * rho * rho), v4 = tau * v.dw;
    const Entry sh{-(v1 - v2 + v3) + v4,
                   std::fabs(v1) + std::fabs(v2) + std::fabs(v3) + std::fabs(v4)};
    const Entry w{v.w, std::fabs(v.w)}, dw{v.dw, std::fabs(v.dw)};
    const int support = outer ? p.outer : p.inner;
    switch (support) {
        case PLATEBEND_SIMPLY_SUPPORTED:
            rows[0] = w;
            rows[1] = m;
            return;
        case PLATEBEND_CLAMPED:
            rows[0] = w;
            rows[1] = dw;
            return;
        case PLATEBEND_GUIDED:
            rows[0] = dw;
            rows[1] = sh;
            return;
        case PLATEBEND_ELASTIC: {
            const double k = outer ? p.outer_k : -p.inner_k;
            rows[0] = w;
            rows[1] = {m.value - k * v.dw, m.size + std::fabs(k * v.dw)};
            return;
        }
        default:  // free
            rows[0] = m;
            rows[1] = sh;
            return;
    }
}

using Matrix4 = Eigen::Matrix<double, 4, 4>;

struct System {
    int size = 0;
    Column cols[4];
    Matrix4 m = Matrix4::Zero();
    Matrix4 size_of = Matrix4::Zero();  // the terms' sizes, in the same scale
    double scale[4] = {1, 1, 1, 1};     // what each column was divided by
};

// A smooth positive size of each column (a scale that depended on the
// column's entries would jump where they all vanish at once, as the J
// column of a guided disc at J_n' = 0): I_n(beta) and K_n(beta eta) at the
// edge they are largest, |J_n + i Y_n|(alpha eta) for Y_n, eta^-n for
// rho^-n, and 1 for the rest.
double column_scale(const Problem& p, int n, const Column& col) {
    switch (col.fn) {
        case Fn::I:
            return scaled_i(n, col.k);
        case Fn::K:
            return scaled_k(n, col.k * p.eta);
        case Fn::Y: {
            const double x = col.k * p.eta;
            return std::hypot(bm::cyl_bessel_j(n, x, Policy()), bm::cyl_neumann(n, x, Policy()));
        }
        case Fn::InversePower:
            return std::pow(p.eta, -n);
        default:
            return 1;
    }
}

System system_at(const Problem& p, int n, double t) {
    System s;
    s.size = columns_of(p, n, t, s.cols);
    for (int j = 0; j < s.size; ++j) {
        Entry e[4];
        edge_rows(p, n, t, s.cols[j], true, e);
        if (p.annulus) edge_rows(p, n, t, s.cols[j], false, e + 2);
        const double big = column_scale(p, n, s.cols[j]);
        s.scale[j] = big;
        for (int i = 0; i < s.size; ++i) {
            s.m(i, j) = e[i].value / big;
            s.size_of(i, j) = e[i].size / big;
        }
    }
    return s;
}

double determinant(const System& s) {
    if (s.size == 2) return s.m(0, 0) * s.m(1, 1) - s.m(0, 1) * s.m(1, 0);
    return s.m.determinant();
}

// The permanent of a matrix of sizes: a bound on the determinant's terms.
double permanent(const Matrix4& a, int size) {
    if (size == 2) return a(0, 0) * a(1, 1) + a(0, 1) * a(1, 0);
    double sum = 0;
    int perm[4] = {0, 1, 2, 3};
    do {
        sum += a(0, perm[0]) * a(1, perm[1]) * a(2, perm[2]) * a(3, perm[3]);
    } while (std::next_permutation(perm, perm + 4));
    return sum;
}

// The determinant at t, and a bound on its rounding: each entry off by
// kEntryUlps of its terms' size (Boost's Bessel functions and the rows'
// few operations), carried through the expansion.
constexpr double kEntryUlps = 64;

struct Det {
    double value, error;
};

Det det_at(const Problem& p, int n, double t) {
    const System s = system_at(p, n, t);
    const double d = determinant(s);
    Matrix4 abs = s.m.cwiseAbs();
    Matrix4 wide = abs + kEntryUlps * kEps * s.size_of;
    const double err = permanent(wide, s.size) - permanent(abs, s.size) +
                       4 * s.size * kEps * permanent(abs, s.size);
    return {d, err};
}

// The shape of one mode: the null vector's combination of the columns.
class ExactShape final : public ModeShape {
public:
    ExactShape(int n, double a, double eta, int size, const Column* cols,
               const double* coef)
        : n_(n), a_(a), eta_(eta), size_(size) {
        for (int j = 0; j < size; ++j) {
            cols_[j] = cols[j];
            coef_[j] = coef[j];
        }
    }
    // W at rho (unscaled), rho in [eta, 1].
    double raw(double rho) const {
        double w = 0;
        for (int j = 0; j < size_; ++j) {
            if (coef_[j] == 0) continue;
            if (rho == 0) {
                // The regular columns at the centre.
                const Fn f = cols_[j].fn;
                if (n_ == 0 && (f == Fn::J || f == Fn::I || f == Fn::One || f == Fn::Power))
                    w += coef_[j] * (f == Fn::I ? std::exp(-cols_[j].shift) : 1.0);
                continue;
            }
            w += coef_[j] * column_value(cols_[j], n_, rho).w;
        }
        return w;
    }
    void set_norm(double norm) { norm_ = norm; }
    double at(double r, bool) const override {
        double rho = r / a_;
        rho = std::min(1.0, std::max(eta_, rho));
        return raw(rho) / norm_;
    }

private:
    int n_;
    double a_, eta_;
    int size_;
    Column cols_[4];
    double coef_[4] = {0, 0, 0, 0};
    double norm_ = 1;
};

// A root of the determinant for order n with its shape.
struct Root {
    int n = 0;
    double t = 0;          // the root variable
    double rel_error = 0;  // relative, on t
    int circles = 0;
    std::shared_ptr<ExactShape> shape;
};

// The null vector at t, the shape scaled to a largest |W| of 1 (positive
// there), and its sign changes strictly between the edges.
void shape_of(const Problem& p, double a, int n, Root& root) {
    const System s = system_at(p, n, root.t);
    double coef[4] = {0, 0, 0, 0};
    if (s.size == 2) {
        // The row with the larger entries fixes the combination.
        const int i = (std::fabs(s.m(0, 0)) + std::fabs(s.m(0, 1)) >=
                       std::fabs(s.m(1, 0)) + std::fabs(s.m(1, 1)))
                          ? 0
                          : 1;
        coef[0] = s.m(i, 1);
        coef[1] = -s.m(i, 0);
    } else {
        Eigen::JacobiSVD<Matrix4> svd(s.m, Eigen::ComputeFullV);
        const Eigen::Vector4d v = svd.matrixV().col(3);
        for (int j = 0; j < 4; ++j) coef[j] = v(j);
    }
    for (int j = 0; j < s.size; ++j) coef[j] /= s.scale[j];
    auto shape = std::make_shared<ExactShape>(n, a, p.eta, s.size, s.cols, coef);
    // Samples: several per half wave of the oscillating columns, and across
    // the exponential columns' edge layers.
    double kmax = 0;
    for (int j = 0; j < s.size; ++j) kmax = std::max(kmax, s.cols[j].k);
    const double span = 1 - p.eta;
    const int count = 24 + static_cast<int>(std::ceil(4 * kmax * span));
    const double start = p.annulus ? p.eta : 0.0;
    double best = 0, best_rho = 1;
    int best_i = count;
    int changes = 0, last_sign = 0;
    std::vector<double> values(count + 1);
    for (int i = 0; i <= count; ++i) {
        const double rho = i == count ? 1.0 : start + span * i / count;
        values[i] = shape->raw(rho);
        if (std::fabs(values[i]) > best) {
            best = std::fabs(values[i]);
            best_rho = rho;
            best_i = i;
        }
    }
    // The largest |W| refined between its neighbours.
    if (best_i > 0 && best_i < count) {
        const double lo = start + span * (best_i - 1) / count;
        const double hi = start + span * (best_i + 1) / count;
        const auto found = bm::tools::brent_find_minima(
            [&](double rho) { return -std::fabs(shape->raw(rho)); }, lo, hi, 40);
        if (-found.second > best) {
            best = -found.second;
            best_rho = found.first;
        }
    }
    const double at_best = shape->raw(best_rho);
    shape->set_norm(at_best);
    const double floor = 1e-7 * best;
    for (int i = 1; i < count; ++i) {
        if (std::fabs(values[i]) <= floor) continue;
        const int sign = values[i] > 0 ? 1 : -1;
        if (last_sign != 0 && sign != last_sign) ++changes;
        last_sign = sign;
    }
    root.circles = changes;
    root.shape = std::move(shape);
}

// The oscillating columns' wavenumber (alpha, or kappa) at t.
double wavenumber(const Problem& p, double t) {
    if (p.buckling || p.tau >= 0) return t;
    return std::sqrt(t * t - p.tau);
}

// The roots of the determinant for order n with lo < t <= hi, bracketed on
// a grid of `step` (geometric towards lo) and refined.
bool roots_between(const Problem& p, int n, double lo, double hi, double step,
                   std::vector<Root>& out, std::string& why) {
    std::vector<double> grid;
    // Geometric from a small t up to the first step, then uniform.
    double t = std::max(lo, 0.0) + step * 1e-4;
    while (t < lo + step && t < hi) {
        grid.push_back(t);
        t *= 1.5;
        if (t <= lo) t = lo + step * 1e-4;
    }
    for (t = lo + step; t < hi; t += step) grid.push_back(t);
    grid.push_back(hi);
    auto f = [&](double x) { return det_at(p, n, x).value; };
    // Y_n and K_n overflow at arguments far below n, where the
    // wavenumber is too small for a mode of n nodal diameters (the
    // oscillating column's wavenumber is at least about n / a): no sign
    // is taken there. Anywhere else an overflow refuses the plate.
    auto overflow = [&](double x) {
        if (wavenumber(p, x) < n) return false;
        why = "the exact determinant overflows for n = " + std::to_string(n);
        return true;
    };
    double prev_t = grid[0];
    Det prev = det_at(p, n, prev_t);
    if (!std::isfinite(prev.value)) {
        if (overflow(prev_t)) return false;
        prev = {0, HUGE_VAL};
    }
    for (std::size_t i = 1; i < grid.size(); ++i) {
        const double tt = grid[i];
        Det d = det_at(p, n, tt);
        if (!std::isfinite(d.value)) {
            if (overflow(tt)) return false;
            continue;
        }
        // A value within its rounding has no certain sign: the bracket
        // waits for the next certain one.
        if (!(std::fabs(d.value) > d.error)) continue;
        if (!(std::fabs(prev.value) > prev.error)) {
            prev = d;
            prev_t = tt;
            continue;
        }
        if ((prev.value < 0) != (d.value < 0)) {
            std::uintmax_t iterations = 200;
            const auto bracket = bm::tools::toms748_solve(
                f, prev_t, tt, prev.value, d.value, bm::tools::eps_tolerance<double>(50),
                iterations, Policy());
            const double root = 0.5 * (bracket.first + bracket.second);
            Root r;
            r.n = n;
            r.t = root;
            // The determinant's slope against its rounding: how far the
            // rounding can move the root.
            const double h = 1e-6 * root;
            const Det up = det_at(p, n, root + h), down = det_at(p, n, root - h);
            const double slope = std::fabs(up.value - down.value) / (2 * h);
            const Det at = det_at(p, n, root);
            r.rel_error = (slope > 0 ? (at.error + std::fabs(at.value)) / slope : HUGE_VAL) / root +
                          4 * kEps;
            out.push_back(std::move(r));
        }
        prev = d;
        prev_t = tt;
    }
    return true;
}

bool holds_w(int support) {
    return support == PLATEBEND_SIMPLY_SUPPORTED || support == PLATEBEND_CLAMPED ||
           support == PLATEBEND_ELASTIC;
}

bool known_support(int support) {
    return support == PLATEBEND_FREE || support == PLATEBEND_SIMPLY_SUPPORTED ||
           support == PLATEBEND_CLAMPED || support == PLATEBEND_GUIDED ||
           support == PLATEBEND_ELASTIC;
}

// The uniform in-plane force of a buckling analysis; false where the field
// is not uniform.
bool uniform_force(const PlateSpec& p, const ModeAnalysis& a, double& force) {
    const bool solid = is_solid(p);
    if (!solid && a.inner_force != a.outer_force) return false;
    double thermal = 0;
    if (a.temperature_rise != 0 && p.thermal_expansion != 0) {
        const bool held = solid ? a.outer_held : (a.inner_held && a.outer_held);
        const bool free = solid ? !a.outer_held : (!a.inner_held && !a.outer_held);
        if (!held && !free) return false;  // an annulus held at one edge: the Lame field
        if (held)
            thermal = -p.youngs_modulus * p.thickness * p.thermal_expansion * a.temperature_rise /
                      (1 - p.poisson_ratio);
    }
    force = a.outer_force + thermal;
    return true;
}

ModesSolved refusal(int status, const char* code, std::string message) {
    ModesSolved s;
    s.outcome.status = status;
    s.outcome.code = code;
    s.outcome.message = std::move(message);
    s.outcome.error_estimate = kNaN;
    return s;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

struct Scan {
    std::vector<Root> roots;
    std::string why;
    bool ok = true;
};

// Whether order n has a rigid mode (zero frequency) the determinant does
// not give: translation for n = 0, tilt for n = 1 of a free plate without
// a membrane force.
int rigid_of(const Problem& p, int n, bool held) {
    if (p.buckling || held) return 0;
    if (n == 0) return 1;
    const bool all_free = p.outer == PLATEBEND_FREE && (!p.annulus || p.inner == PLATEBEND_FREE);
    if (n == 1 && all_free && p.tau == 0) return 1;
    return 0;
}

// The roots for order n up to hi, their nodal circles counted; the grid is
// refined until the circles run 0, 1, 2, ... (after the rigid mode's).
bool roots_of_order(const Problem& p, double a, int n, double lo, double hi, int first_circles,
                    std::vector<Root>& out, std::string& why) {
    const double span = 1 - p.eta;
    double step = 0.6 / span;
    std::vector<double> previous;  // the roots of the coarser grid
    for (int level = 0; level < 8; ++level, step *= 0.5) {
        std::vector<Root> roots;
        if (!roots_between(p, n, lo, hi, step, roots, why)) return false;
        bool ordered = true;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            shape_of(p, a, n, roots[i]);
            if (roots[i].circles != first_circles + static_cast<int>(i)) ordered = false;
        }
        // Where the circles skip (a buckling mode need not add one circle
        // per root), the roots stand once a grid twice as fine finds the same.
        std::vector<double> ts;
        for (const Root& r : roots) ts.push_back(r.t);
        bool same = level > 0 && ts.size() == previous.size();
        for (std::size_t i = 0; same && i < ts.size(); ++i)
            same = std::fabs(ts[i] - previous[i]) <= 1e-9 * ts[i];
        if (ordered || same) {
            out.insert(out.end(), roots.begin(), roots.end());
            return true;
        }
        previous = std::move(ts);
    }
    why = "the roots of the determinant with " + std::to_string(n) +
          " nodal diameters change however fine they are bracketed";
    return false;
}

}  // namespace

bool has_exact_modes(const PlateSpec& p, const ModeAnalysis& a) {
    if (!p.profile.empty() || p.thick) return false;
    if (!known_support(p.outer.support)) return false;
    const bool solid = is_solid(p);
    if (!solid && !known_support(p.inner.support)) return false;
    const bool held = holds_w(p.outer.support) || (!solid && holds_w(p.inner.support));
    if (a.kind == ModeKind::vibration) {
        // A compressive prestress on a plate held only by guided edges: its
        // stability is not decided here.
        if (a.prestress < 0 && !held) {
            const bool guided = p.outer.support == PLATEBEND_GUIDED ||
                                (!solid && p.inner.support == PLATEBEND_GUIDED);
            if (guided) return false;
        }
        return true;
    }
    if (p.foundation != 0) return false;
    double force;
    return uniform_force(p, a, force);
}

ModesSolved solve_modes_exact(const PlateSpec& plate, const ModeAnalysis& a) {
    if (!has_exact_modes(plate, a))
        return refusal(PLATEBEND_INVALID_ARGUMENT, "refused",
                       "the exact modes hold a uniform thin plate only");
    const double E = plate.youngs_modulus, h = plate.thickness, nu = plate.poisson_ratio;
    const double outer_r = plate.outer_radius;
    const bool solid = is_solid(plate);
    if (!(E > 0) || !(h > 0) || !(outer_r > 0) || !(nu > -1 && nu < 0.5) ||
        (!solid && !(plate.inner_radius < outer_r)))
        return refusal(PLATEBEND_INVALID_CASE, "refused",
                       "the plate needs a positive modulus, thickness and radii and -1 < nu < 0.5");
    if (a.modes < 1 || a.modes > 1000)
        return refusal(PLATEBEND_INVALID_CASE, "refused",
                       "the number of modes must be 1 to 1000");
    const double D = E * h * h * h / (12 * (1 - nu * nu));
    Problem p;
    p.buckling = a.kind == ModeKind::buckling;
    p.annulus = !solid;
    p.eta = solid ? 0 : plate.inner_radius / outer_r;
    p.nu = nu;
    p.outer = plate.outer.support;
    p.inner = solid ? PLATEBEND_FREE : plate.inner.support;
    p.outer_k = plate.outer.stiffness * outer_r / D;
    p.inner_k = plate.inner.stiffness * outer_r / D;
    if ((p.outer == PLATEBEND_ELASTIC && !(p.outer_k >= 0)) ||
        (p.annulus && p.inner == PLATEBEND_ELASTIC && !(p.inner_k >= 0)))
        return refusal(PLATEBEND_INVALID_CASE, "refused",
                       "an elastic edge needs a stiffness of 0 or more");
    const bool held = holds_w(p.outer) || (p.annulus && holds_w(p.inner));

    double load_tau = 0;  // buckling: the loading's N a^2 / D
    double rho_h = 0;
    if (p.buckling) {
        if (!held)
            return refusal(PLATEBEND_PLATE_NOT_HELD, "refused",
                           "buckling needs an edge that holds the deflection");
        double force = 0;
        uniform_force(plate, a, force);
        if (!(force < 0))
            return refusal(PLATEBEND_INVALID_CASE, "refused",
                           force == 0 ? "the plate carries no in-plane load to buckle under"
                                      : "the in-plane load stretches the plate: it does not buckle");
        load_tau = force * outer_r * outer_r / D;
    } else {
        rho_h = a.density * h;
        if (!(a.density > 0))
            return refusal(PLATEBEND_INVALID_CASE, "refused", "vibration needs a density above 0");
        if (!(plate.foundation >= 0))
            return refusal(PLATEBEND_INVALID_CASE, "refused", "the foundation modulus is negative");
        p.tau = a.prestress * outer_r * outer_r / D;
        if (!std::isfinite(p.tau))
            return refusal(PLATEBEND_INVALID_CASE, "refused", "the prestress is not finite");
        if (p.tau < 0 && !held)
            return refusal(PLATEBEND_INVALID_CASE, "refused",
                           "a free plate under a compressive prestress tilts away: it has no "
                           "vibration about that state");
    }

    const int n_limit = a.max_nodal_diameters >= 0 ? a.max_nodal_diameters : 1 << 20;
    ModesSolved solved;

    // Vibration under compression: the plate must not buckle under its
    // prestress (a root of the buckling determinant below kappa^2 = -tau).
    if (!p.buckling && p.tau < 0) {
        Problem b = p;
        b.buckling = true;
        const double limit = std::sqrt(-p.tau);
        const int n_stop = static_cast<int>(std::ceil(1.5 * limit / (1 - p.eta))) + 3;
        for (int n = 0; n <= n_stop; ++n) {
            std::vector<Root> roots;
            std::string why;
            if (!roots_between(b, n, 0, limit, 0.3 / (1 - p.eta), roots, why))
                return refusal(PLATEBEND_NOT_ACCURATE, "not_accurate", why);
            if (!roots.empty())
                return refusal(PLATEBEND_INVALID_CASE, "refused",
                               "the compressive prestress is beyond the plate's buckling load "
                               "(factor " + number(roots[0].t * roots[0].t / -p.tau) + ")");
        }
    }

    // The listed rigid modes (on a foundation) and those left out.
    std::vector<Root> found;
    int rigid_listed = 0;
    for (int n = 0; n <= std::min(1, n_limit); ++n) {
        if (rigid_of(p, n, held) == 0) continue;
        if (plate.foundation > 0) {
            Root r;
            r.n = n;
            r.t = 0;
            Column col{n == 0 ? Fn::One : Fn::Power, 0, 0, 0};
            const double one = 1;
            auto shape = std::make_shared<ExactShape>(n, outer_r, p.eta, 1, &col, &one);
            r.shape = shape;
            found.push_back(r);
            ++rigid_listed;
        } else {
            ++solved.rigid_modes;
        }
    }

    // Roots up to a cutoff in t that gives enough modes; widened until it does.
    const double area = p.annulus ? 1 - p.eta * p.eta : 1.0;
    double cutoff = std::sqrt(8.0 * a.modes / area) + 2;
    std::vector<Root> roots;
    for (int round = 0; round < 40; ++round) {
        roots.clear();
        double alpha_cut = cutoff;
        if (!p.buckling && p.tau < 0) alpha_cut = std::sqrt(cutoff * cutoff - p.tau);
        int empty_run = 0;
        for (int n = 0; n <= n_limit; ++n) {
            std::vector<Root> these;
            std::string why;
            const int first = rigid_of(p, n, held);
            if (!roots_of_order(p, outer_r, n, 0, cutoff, first, these, why))
                return refusal(PLATEBEND_NOT_ACCURATE, "not_accurate", why);
            empty_run = these.empty() ? empty_run + 1 : 0;
            roots.insert(roots.end(), these.begin(), these.end());
            if (n >= 2 && empty_run >= 2 && n > 1.2 * alpha_cut + 2) break;
        }
        if (static_cast<int>(roots.size()) + rigid_listed >= a.modes) break;
        cutoff *= 1.5;
    }

    for (Root& r : roots) found.push_back(std::move(r));
    auto eigen = [&](const Root& r) {
        if (p.buckling) return r.t * r.t / -load_tau;
        double omega2 = plate.foundation / rho_h;
        if (r.t > 0) {
            double alpha = r.t, beta = r.t;
            if (p.tau >= 0) beta = std::sqrt(r.t * r.t + p.tau);
            else alpha = std::sqrt(r.t * r.t - p.tau);
            omega2 += (alpha * alpha) * (beta * beta) * D / (rho_h * outer_r * outer_r * outer_r * outer_r);
        }
        return std::sqrt(omega2);
    };
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i < found.size(); ++i) order.push_back({eigen(found[i]), i});
    std::stable_sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        return found[x.second].n < found[y.second].n;
    });
    double error = 0;
    for (std::size_t k = 0; k < order.size() && static_cast<int>(k) < a.modes; ++k) {
        const Root& r = found[order[k].second];
        PlateMode m;
        m.nodal_diameters = r.n;
        m.nodal_circles = r.circles;
        m.eigenvalue = order[k].first;
        m.parameter = p.buckling
                          ? r.t * r.t
                          : m.eigenvalue * outer_r * outer_r * std::sqrt(rho_h / D);
        m.shape = r.shape;
        // On t relative, at most twice that on the eigenvalue.
        error = std::max(error, 2 * r.rel_error + 8 * kEps);
        solved.modes.push_back(std::move(m));
    }
    if (error > 1e-8)
        return refusal(PLATEBEND_PRECISION_LOST, "precision_lost",
                       "the determinant's rounding leaves the eigenvalues uncertain to " +
                           number(error) + " of their size");
    solved.outcome.error_estimate = error;
    return solved;
}

}  // namespace platebend
