// SPDX-License-Identifier: MIT
#include "solver/von_karman.h"

#include "solver/band_solve.h"
#include "solver/dense_solve.h"
#include "solver/edge_conditions.h"
#include "solver/general.h"
#include "solver/numerical.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include <boost/numeric/odeint.hpp>

namespace platebend {
namespace {

namespace odeint = boost::numeric::odeint;

// The scaled states: W, Phi, M, U, N.
enum : int { kW, kPhi, kM, kU, kN, kStates };
// A segment's sensitivities: to its five start values and to the vertical
// force at the inner edge.
constexpr int kParams = kStates + 1;
constexpr int kFull = kStates + kStates * kParams;
// The states alone (values, rows, a residual without its Jacobian), and
// with their sensitivities (a residual with it).
using Values = std::array<double, kStates>;
static_assert(std::is_same_v<Values, decltype(LargeSweep::y)>, "a sweep keeps the states");
using State = std::array<double, kFull>;

constexpr double kPi = 3.141592653589793238462643383279502884;
// No solution grows by more than about e^3 across a segment.
constexpr double kGrowthPerSegment = 3.0;
// The longest segment when the plate is barely stretched.
constexpr double kLongestSegment = 0.25;
// Beyond this many segments the plate is a membrane that bending barely
// touches: refused rather than solved with every digit lost.
constexpr std::size_t kMostSegments = 160;
constexpr int kMostNewtonIterations = 25;
// How many times in a row a continuation step may be halved before Newton
// is given up.
constexpr int kMostCuts = 10;
// Newton solves along the whole path at most: a bound on the work, whatever
// the plate.
constexpr int kMostSteps = 400;
// The error estimate's tolerance over the answer's.
constexpr double kLooser = 100;
// The tolerance and Newton's convergence of a load step on the way to a
// reported load factor: its solution only starts the next step's Newton, so
// the digits beyond this are spent for nothing.
constexpr double kPathAccuracy = 1e-5;
// A linear deflection of more thicknesses than this stretches the plate
// (w/h about its cube root times 0.2, Foppl-Hencky) beyond what the
// segments allowed resolve.
constexpr double kMostLinearDeflection = 1e8;

double& sens(State& y, int state, int param) { return y[kStates + param * kStates + state]; }
double sens(const State& y, int state, int param) { return y[kStates + param * kStates + state]; }

// The vertical force inside x over 2 pi, V = r (Qr + Nr w'), scaled by
// b^2 / (D h), within one segment; va its value at the inner edge.
double vertical(const SegmentLoad& l, double va, double x) {
    const double x2 = x * x - l.x0 * l.x0;
    return va + l.vload -
           (l.q * x2 / 2 + l.dq * ((x * x * x - l.x0 * l.x0 * l.x0) / 3 - l.x0 * x2 / 2));
}

// The von Karman system on one segment with its sensitivities, d = t^3 and
// a = t the bending and membrane stiffness of the local thickness t:
//   W' = Phi
//   Phi' = -M / d - nu Phi / x
//   M' = ((nu - 1) M - (1 - nu^2) d Phi / x) / x + V / x - N Phi
//   U' = N / (12 a) - nu U / x - Phi^2 / 2
//   N' = (12 (1 - nu^2) a U / x + (nu - 1) N) / x
struct System {
    double nu;
    SegmentLoad load;
    SegmentThickness thick;
    double va;

    double thickness(double x) const { return thick.t0 + thick.dt * (x - load.x0); }

    template <class Y>
    void states(const Y& y, Y& dy, double x) const {
        const double inv = 1 / x;
        const double c = 1 - nu * nu;
        const double a = thickness(x), d = a * a * a;
        const double phi = y[kPhi], m = y[kM], u = y[kU], n = y[kN];
        dy[kW] = phi;
        dy[kPhi] = -m / d - nu * phi * inv;
        dy[kM] = ((nu - 1) * m - c * d * phi * inv) * inv + vertical(load, va, x) * inv - n * phi;
        dy[kU] = n / (12 * a) - nu * u * inv - phi * phi / 2;
        dy[kN] = (12 * c * a * u * inv + (nu - 1) * n) * inv;
    }

    void operator()(const Values& y, Values& dy, double x) const { states(y, dy, x); }

    void operator()(const State& y, State& dy, double x) const {
        states(y, dy, x);
        const double inv = 1 / x;
        const double c = 1 - nu * nu;
        const double a = thickness(x), d = a * a * a;
        const double phi = y[kPhi], n = y[kN];
        for (int p = 0; p < kParams; ++p) {
            const double sp = sens(y, kPhi, p), sm = sens(y, kM, p), su = sens(y, kU, p),
                         sn = sens(y, kN, p);
            sens(dy, kW, p) = sp;
            sens(dy, kPhi, p) = -sm / d - nu * sp * inv;
            sens(dy, kM, p) = (-c * d * inv * inv - n) * sp + (nu - 1) * inv * sm - phi * sn +
                              (p == kStates ? inv : 0.0);
            sens(dy, kU, p) = -phi * sp - nu * inv * su + sn / (12 * a);
            sens(dy, kN, p) = 12 * c * a * inv * inv * su + (nu - 1) * inv * sn;
        }
    }
};

// Odeint's error measure (relative to |y| + dx |y'|, the largest over the
// components) over the five states only. The sensitivities ride along on
// the states' steps: a residual with its Jacobian then has the same values
// as one without, and the sensitivities, which only steer Newton, do not
// shorten the steps.
struct StatesError {
    double eps_abs, eps_rel;

    template <class Algebra, class Y, class Deriv, class Err>
    double error(Algebra&, const Y& y_old, const Deriv& dydx_old, Err& y_err, double dx) const {
        double worst = 0;
        for (int s = 0; s < kStates; ++s) {
            const double scale =
                eps_abs + eps_rel * (std::fabs(y_old[s]) + std::fabs(dx) * std::fabs(dydx_old[s]));
            worst = std::max(worst, std::fabs(y_err[s]) / scale);
        }
        return worst;
    }
};

template <class Y>
using Stepper = odeint::controlled_runge_kutta<odeint::runge_kutta_dopri5<Y>, StatesError>;

// Beyond this many tries on one segment the stepper is lost (a step shrunk
// below the radius' rounding): the states become NaN, which Newton refuses.
constexpr int kMostTries = 200000;

// Integrates y from x0 to x1 (both inside one segment) with Odeint's
// controlled stepper, a step at a time so that the number of tries is bounded.
// dx: the first step tried; on return the step the solution allows there, for
// a sweep that goes on from x1.
template <class Y>
void integrate(const System& system, Y& y, double x0, double x1, double absolute,
               double relative, double& dx) {
    if (x1 == x0) return;
    Stepper<Y> stepper{StatesError{absolute, relative}};
    double x = x0;
    for (int tries = 0; tries < kMostTries; ++tries) {
        // The end within rounding of the radius: there.
        const double left = x1 - x;
        if (left <= 1e-14 * x1) return;
        const double natural = dx;
        double step = std::min(dx, left);
        const bool cut = step < natural;
        const auto result = stepper.try_step(system, y, x, step);
        if (!(step > 0) || !std::isfinite(step)) break;
        // A step cut short to land on x1 does not shorten the next.
        dx = result == odeint::success && cut ? std::max(step, natural) : step;
    }
    y.fill(std::nan(""));
}

// The terms of the centre's series.
constexpr int kSeriesTerms = 13;

// The regular power series at the centre of a solid plate, from w0, the
// curvature kappa and the strain eps there, with the thickness t0 + t1 x
// (over the reference) and the pressure q + dq x:
//   Phi = sum P_n x^(n+1), M = sum m_n x^n, U = sum Q_n x^(n+1),
//   N = sum n_n x^n, W = w0 + sum P_n x^(n+2) / (n+2),
// P_0 = kappa, Q_0 = eps, m_0 = -(1 + nu) d_0 kappa, n_0 = 12 (1 + nu) a_0 eps.
// The equations times x, term by term (g = 1/d, e = 1/a as series, V's
// terms v_2 = -q/2, v_3 = -dq/3), give for n >= 1
//   m_n = ((1-nu^2) d_0 G + (n+1+nu) (v_n - (N P)_(n-2) - (1-nu^2) S)) / (n (n+2))
//   P_n = -(g_0 m_n + G) / (n+1+nu),
//     G = sum_(j>=1) g_j m_(n-j),  S = sum_(j>=1) d_j P_(n-j);
//   Q_n = ((1-nu^2) e_0 A + (n+1-nu) (E/12 - (P P)_(n-2) / 2)) / (n (n+2))
//   n_n = 12 (1-nu^2) (a_0 Q_n + A) / (n+1-nu),
//     A = a_1 Q_(n-1),  E = sum_(j>=1) e_j n_(n-j).
std::array<double, kStates> centre_series(double nu, double q, double dq, double t0, double t1,
                                          const double p[3], double x) {
    const double c = 1 - nu * nu;
    const double d[4] = {t0 * t0 * t0, 3 * t0 * t0 * t1, 3 * t0 * t1 * t1, t1 * t1 * t1};
    double g[kSeriesTerms], e[kSeriesTerms];
    // 1 / (t0 + t1 x)^3 and 1 / (t0 + t1 x) term by term.
    const double ratio = -t1 / t0;
    double power = 1;
    for (int n = 0; n < kSeriesTerms; ++n) {
        e[n] = power / t0;
        g[n] = (n + 2.0) * (n + 1.0) / 2.0 * power / d[0];
        power *= ratio;
    }
    double P[kSeriesTerms], m[kSeriesTerms], Q[kSeriesTerms], N[kSeriesTerms];
    P[0] = p[1];
    Q[0] = p[2];
    m[0] = -(1 + nu) * d[0] * P[0];
    N[0] = 12 * (1 + nu) * t0 * Q[0];
    for (int n = 1; n < kSeriesTerms; ++n) {
        double G = 0, S = 0, E = 0, np = 0, pp = 0;
        for (int j = 1; j <= n; ++j) {
            G += g[j] * m[n - j];
            E += e[j] * N[n - j];
            if (j <= 3) S += d[j] * P[n - j];
        }
        for (int j = 0; j <= n - 2; ++j) {
            np += N[j] * P[n - 2 - j];
            pp += P[j] * P[n - 2 - j];
        }
        const double v = n == 2 ? -q / 2 : n == 3 ? -dq / 3 : 0.0;
        const double k = n * (n + 2.0);
        m[n] = (c * d[0] * G + (n + 1 + nu) * (v - np - c * S)) / k;
        P[n] = -(g[0] * m[n] + G) / (n + 1 + nu);
        const double A = t1 * Q[n - 1];
        Q[n] = (c * e[0] * A + (n + 1 - nu) * (E / 12 - pp / 2)) / k;
        N[n] = 12 * c * (t0 * Q[n] + A) / (n + 1 - nu);
    }
    std::array<double, kStates> out{p[0], 0, 0, 0, 0};
    double xn = 1;  // x^n
    for (int n = 0; n < kSeriesTerms; ++n) {
        out[kW] += P[n] * xn * x * x / (n + 2);
        out[kPhi] += P[n] * xn * x;
        out[kM] += m[n] * xn;
        out[kU] += Q[n] * xn * x;
        out[kN] += N[n] * xn;
        xn *= x;
    }
    return out;
}

using Problem = LargeProblem;

// The integrator's tolerance, relative and absolute. The states are scaled
// by the thickness, so a plate bent far less than one thickness has its
// absolute tolerance scaled down with its linear deflection: its states keep
// their relative accuracy.
double absolute_tolerance(const Problem& pr) {
    return pr.tolerance * std::clamp(pr.w_linear * pr.factor, 1e-12, 1.0);
}

template <class Y>
void integrate(const Problem& pr, const System& system, Y& y, double x0, double x1) {
    double dx = (x1 - x0) / 16;
    integrate(system, y, x0, x1, absolute_tolerance(pr), pr.tolerance, dx);
}

std::size_t segment_count(const Problem& pr) { return pr.nodes.size() - 1; }
std::size_t unknown_count(const Problem& pr) {
    return 1 + (pr.solid ? 3 : kStates) + kStates * (segment_count(pr) - 1);
}

// The pressure q b^4 / (D h) and its rise at x, over every band, at factor 1.
void pressure_at(const PlateSpec& p, double D, double x, double& q, double& dq) {
    const double b = p.outer_radius, h = p.thickness, scale = b * b * b * b / (D * h);
    q = dq = 0;
    const double r = x * b;
    for (const BandLoad& band : p.bands) {
        if (!(r >= band.from && r < band.to) || band.to <= band.from) continue;
        const double rise = (band.value_to - band.value) / (band.to - band.from);
        q += (band.value + rise * (r - band.from)) * scale;
        dq += rise * b * scale;
    }
}

// The vertical force (scaled) of the loads between the inner edge and x,
// rings on x included: -(1/2 pi) of the total, over D h / b^2.
double load_inside(const PlateSpec& p, double D, double x) {
    const double b = p.outer_radius, r = x * b;
    double total = 0;
    for (const BandLoad& band : p.bands) {
        const double from = band.from, to = std::min(band.to, r);
        if (to <= from) continue;
        const double rise = band.to > band.from ? (band.value_to - band.value) / (band.to - band.from)
                                                : 0.0;
        // integral of (value + rise (s - from)) s ds from `from` to `to`
        const double s2 = (to * to - from * from) / 2;
        const double s3 = (to * to * to - from * from * from) / 3;
        total += band.value * s2 + rise * (s3 - from * s2);
    }
    double rings = 0;
    for (const RingLoad& ring : p.rings)
        if (ring.radius <= r * (1 + 1e-15)) rings += ring.load / (2 * kPi);
    return -(total + rings) * b * b / (D * p.thickness);
}

// The thickness over [x0, x1] (one piece of the profile) over the reference
// h: from its middle and its end on the inner side, as the linear solver
// takes it.
SegmentThickness segment_thickness(const PlateSpec& p, double h, double x0, double x1) {
    if (p.profile.empty()) return SegmentThickness{1, 0};
    const double b = p.outer_radius, mid = (x0 + x1) / 2;
    const double t_mid = thickness_on_side(p, mid * b, true) / h;
    const double t_end = thickness_on_side(p, x1 * b, false) / h;
    const double dt = (t_end - t_mid) / (x1 - mid);
    return SegmentThickness{t_mid - dt * (mid - x0), dt};
}

// The thickness at the centre of a solid plate and its rise (over x).
void centre_thickness(const Problem& pr, double& t0, double& t1) {
    t0 = pr.thick[0].t0 - pr.thick[0].dt * pr.nodes[0];
    t1 = pr.thick[0].dt;
}

// Cuts the span at every radius where a load or the thickness changes and into segments no
// longer than `longest`.
void make_mesh(const PlateSpec& p, double D, double longest, Problem& pr) {
    const double b = p.outer_radius;
    std::vector<double> breaks{pr.x_in, 1.0};
    for (const BandLoad& band : p.bands)
        for (double r : {band.from, band.to}) breaks.push_back(r / b);
    for (const RingLoad& ring : p.rings) breaks.push_back(ring.radius / b);
    for (const ThicknessPoint& t : p.profile) breaks.push_back(t.radius / b);
    std::sort(breaks.begin(), breaks.end());
    std::vector<double> cuts;
    for (double x : breaks)
        if (x >= pr.x_in && x <= 1 && (cuts.empty() || x - cuts.back() > 1e-12)) cuts.push_back(x);
    if (cuts.back() < 1) cuts.back() = 1;
    pr.nodes.clear();
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double length = cuts[i + 1] - cuts[i];
        const auto pieces = static_cast<std::size_t>(std::ceil(length / longest - 1e-9));
        for (std::size_t k = 0; k < std::max<std::size_t>(pieces, 1); ++k)
            pr.nodes.push_back(cuts[i] + length * static_cast<double>(k) / static_cast<double>(pieces));
    }
    pr.nodes.push_back(1.0);
    pr.thick.clear();
    for (std::size_t i = 0; i + 1 < pr.nodes.size(); ++i)
        pr.thick.push_back(segment_thickness(p, pr.h, pr.nodes[i], pr.nodes[i + 1]));
    if (pr.solid) {
        // The series serves up to a radius where its next term, of relative
        // size (N x^2)^2, is far below the tolerance, well inside the zero of
        // a tapered centre's thickness; the first cut stays beyond it.
        const SegmentThickness& t = pr.thick[0];
        const double taper = t.dt != 0 ? 0.01 * std::fabs(t.t0 / t.dt) : 1.0;
        pr.x_start = std::min({1e-3, 0.01 * longest / kGrowthPerSegment, 0.01 * pr.nodes[1], taper});
        pr.nodes[0] = pr.x_start;
        pr.thick[0] = segment_thickness(p, pr.h, pr.nodes[0], pr.nodes[1]);
    }
    pr.loads.clear();
    for (std::size_t i = 0; i + 1 < pr.nodes.size(); ++i) {
        SegmentLoad l;
        l.x0 = pr.nodes[i];
        const double mid = (pr.nodes[i] + pr.nodes[i + 1]) / 2;
        double q, dq;
        pressure_at(p, D, mid, q, dq);
        l.q = q - dq * (mid - l.x0);
        l.dq = dq;
        l.vload = pr.solid && i == 0 ? -(l.q * l.x0 * l.x0 / 2 + l.dq * l.x0 * l.x0 * l.x0 / 3)
                                     : load_inside(p, D, l.x0);
        pr.loads.push_back(l);
    }
    pr.vload_outer = load_inside(p, D, 1.0);
}

// The states at the start of segment i from the unknowns z (scaled loads
// times the factor).
Values start_of(const Problem& pr, const std::vector<double>& z, std::size_t i) {
    Values y{};
    if (i == 0 && pr.solid) {
        const SegmentLoad& l = pr.loads[0];
        const double* p = &z[1];
        double t0, t1;
        centre_thickness(pr, t0, t1);
        const auto centre =
            centre_series(pr.nu, l.q * pr.factor, l.dq * pr.factor, t0, t1, p, pr.x_start);
        for (int s = 0; s < kStates; ++s) y[s] = centre[s];
    } else {
        const std::size_t at = i == 0 ? 1 : 1 + (pr.solid ? 3 : kStates) + kStates * (i - 1);
        for (int s = 0; s < kStates; ++s) y[s] = z[at + s];
    }
    return y;
}

// The same with the sensitivities to the start values: the identity.
State with_sensitivities(const Values& v) {
    State y{};
    for (int s = 0; s < kStates; ++s) {
        y[s] = v[s];
        sens(y, s, s) = 1;
    }
    return y;
}

System system_of(const Problem& pr, std::size_t i, double va) {
    SegmentLoad l = pr.loads[i];
    l.q *= pr.factor;
    l.dq *= pr.factor;
    l.vload *= pr.factor;
    return System{pr.nu, l, pr.thick[i], va};
}

// The end of segment i, the states alone or with their sensitivities.
Values end_of(const Problem& pr, const std::vector<double>& z, std::size_t i) {
    Values y = start_of(pr, z, i);
    integrate(pr, system_of(pr, i, z[0]), y, pr.nodes[i], pr.nodes[i + 1]);
    return y;
}

State end_with_sensitivities(const Problem& pr, const std::vector<double>& z, std::size_t i) {
    State y = with_sensitivities(start_of(pr, z, i));
    integrate(pr, system_of(pr, i, z[0]), y, pr.nodes[i], pr.nodes[i + 1]);
    return y;
}

// One edge condition: value - target with its gradient in the state and
// in the vertical force.
struct EdgeRow {
    double value;
    double grad[kStates];
    double grad_va;
};

void edge_rows(const Problem& pr, int e, const Values& y, double v_total, EdgeRow rows[3]) {
    const double f = pr.factor;
    auto of_state = [&](int s, double target) {
        EdgeRow r{y[s] - target, {0, 0, 0, 0, 0}, 0};
        r.grad[s] = 1;
        return r;
    };
    const std::array<EdgeCondition, 2> held =
        edge_conditions(pr.edge[e], e == 1 ? EdgeSide::outer : EdgeSide::inner);
    for (int i = 0; i < 2; ++i) {
        const EdgeCondition& c = held[static_cast<std::size_t>(i)];
        switch (c.held) {
            case EdgeQuantity::deflection: rows[i] = of_state(kW, c.target * f / pr.h); break;
            case EdgeQuantity::slope: rows[i] = of_state(kPhi, c.target * f * pr.b / pr.h); break;
            case EdgeQuantity::moment:
                rows[i] = of_state(kM, c.target * f * pr.b * pr.b / (pr.D * pr.h));
                if (c.spring != 0) {
                    // Mr = M0 + k w' (k < 0 on the inner edge).
                    const double k = c.spring * pr.b / pr.D;
                    rows[i].value -= k * y[kPhi];
                    rows[i].grad[kPhi] = -k;
                }
                break;
            default:  // the shear: the vertical force at the edge, the loads on it counted
                rows[i] = EdgeRow{v_total, {0, 0, 0, 0, 0}, 1};
                break;
        }
    }
    rows[2] = of_state(pr.in_plane[e] == InPlane::held ? kU : kN, 0);
}

// The Jacobian's band: a row of the conditions at a segment's end touches
// that segment's start (up to kStates + 2 columns left of the diagonal) and
// the next one's (up to kStates - 1 right of it); every row the force at the
// inner edge, the full column 0.
constexpr int kBelow = kStates + 2, kAbove = kStates - 1;

// The residual F(z) and, when asked, its Jacobian.
void residual(const Problem& pr, const std::vector<double>& z, std::vector<double>& F,
              BorderedBandLu* J) {
    const std::size_t n = unknown_count(pr), segments = segment_count(pr);
    F.assign(n, 0);
    if (J != nullptr) J->reset(n, kBelow, kAbove);
    std::size_t row = 0;
    const std::size_t first = pr.solid ? 3 : kStates;
    auto column_of = [&](std::size_t i) { return i == 0 ? 1 : 1 + first + kStates * (i - 1); };
    // The sensitivity of segment 0's start to its unknowns: the series' by
    // central differences (their error, of the cube of the step times x^4,
    // slows Newton's last digits at most).
    double series_grad[kStates][3] = {};
    if (pr.solid && J != nullptr) {
        const SegmentLoad& l = pr.loads[0];
        double t0, t1;
        centre_thickness(pr, t0, t1);
        for (int k = 0; k < 3; ++k) {
            double p[3] = {z[1], z[2], z[3]}, m[3] = {z[1], z[2], z[3]};
            const double step = 1e-3 * std::max(1.0, std::fabs(z[1 + k]));
            p[k] += step;
            m[k] -= step;
            const auto up =
                centre_series(pr.nu, l.q * pr.factor, l.dq * pr.factor, t0, t1, p, pr.x_start);
            const auto down =
                centre_series(pr.nu, l.q * pr.factor, l.dq * pr.factor, t0, t1, m, pr.x_start);
            for (int s = 0; s < kStates; ++s) series_grad[s][k] = (up[s] - down[s]) / (2 * step);
        }
    }
    // A solid plate has no force at its centre.
    if (pr.solid) {
        F[row] = z[0];
        if (J != nullptr) J->at(row, 0) = 1;
        ++row;
    } else {
        EdgeRow rows[3];
        edge_rows(pr, 0, start_of(pr, z, 0), z[0], rows);
        for (const EdgeRow& r : rows) {
            F[row] = r.value;
            if (J != nullptr) {
                for (int s = 0; s < kStates; ++s) J->at(row, 1 + s) = r.grad[s];
                J->at(row, 0) = r.grad_va;
            }
            ++row;
        }
    }
    for (std::size_t i = 0; i < segments; ++i) {
        // The end's states; with the Jacobian also their sensitivities,
        // integrated on the same steps, so the states are the same.
        State full{};
        Values y;
        if (J != nullptr) {
            full = end_with_sensitivities(pr, z, i);
            std::copy_n(full.begin(), kStates, y.begin());
        } else {
            y = end_of(pr, z, i);
        }
        const std::size_t own = column_of(i);
        const int own_count = i == 0 && pr.solid ? 3 : kStates;
        // d(end)/d(own unknowns) = d(end)/d(start) d(start)/d(own unknowns)
        auto d_end = [&](int s, int k) {
            if (!(i == 0 && pr.solid)) return sens(full, s, k);
            double sum = 0;
            for (int t = 0; t < kStates; ++t) sum += sens(full, s, t) * series_grad[t][k];
            return sum;
        };
        if (i + 1 < segments) {
            const std::size_t next = column_of(i + 1);
            for (int s = 0; s < kStates; ++s, ++row) {
                F[row] = y[s] - z[next + s];
                if (J == nullptr) continue;
                for (int k = 0; k < own_count; ++k) J->at(row, own + k) = d_end(s, k);
                J->at(row, next + s) = -1;
                J->at(row, 0) = sens(full, s, kStates);
            }
        } else {
            EdgeRow rows[3];
            edge_rows(pr, 1, y, z[0] + pr.vload_outer * pr.factor, rows);
            for (const EdgeRow& r : rows) {
                F[row] = r.value;
                if (J != nullptr) {
                    for (int k = 0; k < own_count; ++k) {
                        double sum = 0;
                        for (int s = 0; s < kStates; ++s) sum += r.grad[s] * d_end(s, k);
                        J->at(row, own + k) = sum;
                    }
                    double va = r.grad_va;
                    for (int s = 0; s < kStates; ++s) va += r.grad[s] * sens(full, s, kStates);
                    J->at(row, 0) = va;
                }
                ++row;
            }
        }
    }
}

double largest(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Newton's Jacobian, LU-factored (in its band), kept while its steps still
// serve.
struct Factored {
    BorderedBandLu lu;
    bool valid = false;
};

// A new Jacobian at z, factored, and the residual there; false when it is
// singular.
bool refactor(const Problem& pr, const std::vector<double>& z, std::vector<double>& F,
              Factored& jac) {
    residual(pr, z, F, &jac.lu);
    jac.valid = jac.lu.factor() == DenseStatus::solved;
    return jac.valid;
}

// A step from an older Jacobian is taken while it cuts the mismatch at least
// this much; then the error left after it is at most a ninth of the step.
constexpr double kOldJacobianContraction = 0.1;

// Newton's method from z; true when it converged, with the final residual.
// A Jacobian costs six integrations' worth (the sensitivities), a residual
// one: after a full step the same factors serve the next steps as long as
// each cuts the mismatch tenfold, and a new Jacobian is made where one does
// not. `jac` may come in valid from an earlier solve of the same unknowns.
// `converged`: the largest full step, over the largest unknown, that ends
// the iteration.
bool newton(const Problem& pr, std::vector<double>& z, double& final_residual, int& iterations,
            Factored& jac, double converged = 1e-9) {
    const std::size_t n = unknown_count(pr);
    std::vector<double> F, trial_F, trial(n);
    DenseVector<double> rhs(static_cast<Eigen::Index>(n)), step(static_cast<Eigen::Index>(n));
    bool fresh = !(jac.valid && jac.lu.size() == n);
    if (fresh) {
        if (!refactor(pr, z, F, jac)) return false;
    } else {
        residual(pr, z, F, nullptr);
    }
    for (int it = 0; it < kMostNewtonIterations; ++it) {
        ++iterations;
        for (std::size_t k = 0; k < n; ++k) rhs(static_cast<Eigen::Index>(k)) = -F[k];
        if (jac.lu.solve(rhs, step) != DenseStatus::solved) {
            // Factors that overflow on this mismatch: new ones, or none.
            if (fresh || !refactor(pr, z, F, jac)) return false;
            fresh = true;
            continue;
        }
        // The step as Newton gives it, undamped, over the largest unknown:
        // near the root, the distance to it. A full Newton step leaves an
        // error of the order of its square; a step from older factors up to
        // a ninth of itself, so it must be smaller by as much again to end.
        double full = 0, size = 1;
        for (std::size_t k = 0; k < n; ++k) {
            full = std::max(full, std::fabs(step(k)));
            size = std::max(size, std::fabs(z[k]));
        }
        const bool small = full <= (fresh ? converged : converged / 100) * size;
        const double before = largest(F);
        double damping = 1;
        double after = 0;
        for (int halvings = 0; halvings < 12; ++halvings, damping /= 2) {
            for (std::size_t k = 0; k < n; ++k) trial[k] = z[k] + damping * step(k);
            residual(pr, trial, trial_F, nullptr);
            after = largest(trial_F);
            // An older Jacobian's step is taken whole or not at all.
            if (!fresh) break;
            // Damped: the full step unless it makes the mismatch larger.
            if (std::isfinite(after) && (after < before || before < 1e-12)) break;
        }
        if (!fresh && !(std::isfinite(after) &&
                        (after <= kOldJacobianContraction * before || before < 1e-12))) {
            // A step small enough to end with that no longer lowers the
            // mismatch: the mismatch is at its rounding floor, and z is as
            // close to the root as the step says.
            if (small && before / size <= 1e-8) {
                final_residual = before / size;
                return true;
            }
            if (!refactor(pr, z, F, jac)) return false;
            fresh = true;
            continue;
        }
        if (!std::isfinite(after)) return false;
        z.swap(trial);
        F.swap(trial_F);
        double size_now = 1;
        for (double v : z) size_now = std::max(size_now, std::fabs(v));
        final_residual = largest(F) / size_now;
        // Damped or not: a step this small is taken where the mismatch sits
        // at its rounding floor.
        if (small && final_residual <= 1e-8) return true;
        fresh = false;
    }
    return false;
}

// The segment x lies in: at a node the one that starts there, or with
// inner_side the one that ends there.
std::size_t segment_at(const Problem& pr, double x, bool inner_side = false) {
    std::size_t i = 0;
    while (i + 2 < pr.nodes.size() && (inner_side ? x > pr.nodes[i + 1] : x >= pr.nodes[i + 1])) ++i;
    return i;
}

// Scaled states at x from the solution in pr / z (at a node, of the segment
// that starts there, or with inner_side of the one that ends there; the
// states are continuous, but this keeps a row and its thickness together).
// Along a sweep at rising x the integration goes on from the last x within
// a segment, so that the rows cost one pass over the plate.
Values state_at(const Problem& pr, const std::vector<double>& z, double x, LargeSweep& sweep,
                bool inner_side = false) {
    if (pr.solid && x <= pr.x_start) {
        const SegmentLoad& l = pr.loads[0];
        double t0, t1;
        centre_thickness(pr, t0, t1);
        return centre_series(pr.nu, l.q * pr.factor, l.dq * pr.factor, t0, t1, &z[1], x);
    }
    const std::size_t i = segment_at(pr, x, inner_side);
    if (sweep.segment != i || !(x >= sweep.x)) {
        sweep.segment = i;
        sweep.x = pr.nodes[i];
        sweep.y = start_of(pr, z, i);
        sweep.dx = (pr.nodes[i + 1] - pr.nodes[i]) / 16;
    }
    integrate(system_of(pr, i, z[0]), sweep.y, sweep.x, x, absolute_tolerance(pr), pr.tolerance,
              sweep.dx);
    sweep.x = x;
    return sweep.y;
}

// The unknowns of a new mesh from the solution on the old one.
std::vector<double> resample(const Problem& old_pr, const std::vector<double>& z,
                             const Problem& pr) {
    std::vector<double> out(unknown_count(pr));
    out[0] = z[0];
    LargeSweep sweep;
    for (std::size_t i = 0; i < segment_count(pr); ++i) {
        if (i == 0 && pr.solid) {
            for (int k = 0; k < 3; ++k) out[1 + k] = z[1 + k];
            continue;
        }
        const Values y = state_at(old_pr, z, pr.nodes[i], sweep);
        const std::size_t at = i == 0 ? 1 : 1 + (pr.solid ? 3 : kStates) + kStates * (i - 1);
        for (int s = 0; s < kStates; ++s) out[at + s] = y[s];
    }
    return out;
}

// The largest |N| over the segment starts and the rim: the stretch the mesh
// must resolve.
double largest_force(const Problem& pr, const std::vector<double>& z) {
    double n = 0;
    for (std::size_t i = 0; i < segment_count(pr); ++i)
        n = std::max(n, std::fabs(start_of(pr, z, i)[kN]));
    return std::max(n, std::fabs(end_of(pr, z, segment_count(pr) - 1)[kN]));
}

double longest_for(double force) {
    return std::min(kLongestSegment, kGrowthPerSegment / std::sqrt(std::max(force, 1e-30)));
}


double longest_segment(const Problem& pr) {
    double longest = 0;
    for (std::size_t i = 0; i + 1 < pr.nodes.size(); ++i)
        longest = std::max(longest, pr.nodes[i + 1] - pr.nodes[i]);
    return longest;
}

// Refines the mesh until it resolves the stretch `force` (scaled); false
// when that takes more segments than any plate worth bending needs.
bool fit_mesh(const PlateSpec& p, double force, Problem& pr, std::vector<double>& z) {
    // The boundary layer's width is sqrt(D(x) / Nr): the thinnest part sets it.
    const double need = longest_for(force / pr.d_min);
    if (longest_segment(pr) <= need * 1.0001) return true;
    Problem fine = pr;
    make_mesh(p, pr.D, need, fine);
    if (segment_count(fine) > kMostSegments) return false;
    z = resample(pr, z, fine);
    pr = fine;
    return true;
}

// The largest difference of each quantity between two solutions of one
// problem over the rows, over that quantity's largest size in the first;
// w_max: the first's largest |w| over the rows.
double difference(const PlateSpec& p, const Problem& a, const std::vector<double>& za,
                  const Problem& b, const std::vector<double>& zb, double& w_max) {
    double size[kStates] = {}, diff[kStates] = {};
    LargeSweep sweep_a, sweep_b;
    for (std::int64_t k = 0; k <= p.divisions; ++k) {
        const double x = std::max(plate_radius(p, k) / p.outer_radius, a.x_in);
        const Values ya = state_at(a, za, x, sweep_a), yb = state_at(b, zb, x, sweep_b);
        for (int s = 0; s < kStates; ++s) {
            size[s] = std::max(size[s], std::fabs(ya[s]));
            diff[s] = std::max(diff[s], std::fabs(ya[s] - yb[s]));
        }
    }
    w_max = size[kW] * p.thickness;
    double worst = 0;
    for (int s = 0; s < kStates; ++s)
        if (size[s] > 0) worst = std::max(worst, diff[s] / size[s]);
    return worst;
}

// Newton's start at load factor f2 from the solutions z0 at f0 and z1 at
// f1 (f0 < f1 < f2). An unknown grows as a power of the load, from the
// first (a flat plate bending) towards the third (a membrane's w) or two
// thirds (its force): each keeps the power it had between the last two
// solutions. From the flat plate (f0 = 0), and where an unknown changes
// sign, the line through the two.
void predict(double f0, const std::vector<double>& z0, double f1, const std::vector<double>& z1,
             double f2, std::vector<double>& out) {
    const double ahead = (f2 - f1) / (f1 - f0);
    const double log_ratio = f0 > 0 ? std::log(f1 / f0) : 0.0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (f0 > 0 && z0[k] * z1[k] > 0) {
            const double power = std::log(z1[k] / z0[k]) / log_ratio;
            out[k] = z1[k] * std::pow(f2 / f1, power);
        } else {
            out[k] = z1[k] + (z1[k] - z0[k]) * ahead;
        }
    }
}

// "at load factor 0.5", to start a refusal.
std::string at_factor(double factor) {
    char text[40];
    std::snprintf(text, sizeof text, "at load factor %.3g", factor);
    return text;
}

// Why a plate whose boundary layer needs more segments than are allowed is
// refused at a load factor.
std::string beyond_the_segments(double factor) {
    return at_factor(factor) +
           " the plate stretches so far that its bending boundary layer needs more segments "
           "than are allowed: it acts as a membrane; no answer is given";
}

// The load factor at which the linear solution's largest |w| is one
// thickness, a profile's thinnest (at most `last`); w_over_thinnest that
// largest |w| in thinnest thicknesses.
double first_step(double w_over_thinnest, double last) {
    return w_over_thinnest > 1 ? std::max(last * 1e-12, 1 / w_over_thinnest) : last;
}

}  // namespace

double linear_w_max(const PlateSpec& p) {
    double w = 0;
    if (p.profile.empty()) {
        CaseSolution<double> linear;
        if (!solve_plate(p, linear)) return std::nan("");
        for (std::int64_t k = 0; k <= p.divisions; ++k)
            w = std::max(w, std::fabs(values_at(linear, plate_radius(p, k)).w));
    } else {
        NumericalSolution linear;
        if (solve_numerical(p, linear).status != PLATEBEND_OK) return std::nan("");
        w = linear.w_max;
    }
    return w;
}

namespace {

void refuse(LargeOutcome& o, const char* code) {
    o.status = PLATEBEND_NOT_CONVERGED;
    o.code = code;
}

}  // namespace

LargeOutcome solve_large(const PlateSpec& p, const LargeDeflectionSpec& large,
                         LargeSolution& solution) {
    LargeOutcome o;
    o.status = PLATEBEND_NOT_CONVERGED;
    Problem pr{};
    pr.nu = p.poisson_ratio;
    pr.solid = is_solid(p);
    pr.b = p.outer_radius;
    pr.h = p.thickness;
    pr.D = p.youngs_modulus * pr.h * pr.h * pr.h / (12 * (1 - pr.nu * pr.nu));
    pr.x_in = pr.solid ? 0.0 : p.inner_radius / pr.b;
    pr.edge[0] = p.inner;
    pr.edge[1] = p.outer;
    pr.in_plane[0] = large.inner;
    pr.in_plane[1] = large.outer;
    // The load path is followed at the error estimate's looser tolerance; each
    // load factor reported is then refined from it at the full tolerance.
    pr.tolerance = large.tolerance * kLooser;
    pr.factor = 0;
    double thinnest = p.thickness;
    for (const ThicknessPoint& t : p.profile) thinnest = std::min(thinnest, t.thickness);
    pr.d_min = std::pow(thinnest / pr.h, 3);
    make_mesh(p, pr.D, kLongestSegment, pr);
    std::vector<double> z(unknown_count(pr), 0.0);
    std::vector<double> factors = large.load_factors;
    if (factors.empty()) factors.push_back(1.0);
    double reached = 0, residual_now = 0;
    // Newton starts from the flat plate: the first step goes as far as the
    // linear solution's largest |w| of one thickness, where the flat plate is
    // still a good guess; the steps double from there while Newton agrees.
    const double w_linear = linear_w_max(p);
    pr.w_linear = std::isfinite(w_linear) ? w_linear / pr.h : 1;
    double step = first_step(std::isfinite(w_linear) ? w_linear / thinnest : 1, factors.back());
    if (!(step * kMostLinearDeflection >= factors.back())) {
        refuse(o, "too_stretched");
        o.message = "the linear deflection is more than 1e8 thicknesses: the plate acts as a "
                    "membrane far beyond what bending theory resolves; no answer is given";
        return o;
    }
    int cuts = 0, solves = 0;
    Problem previous = pr;
    std::vector<double> z_previous = z;
    double previous_factor = 0;
    Factored jac;
    // The answer at the last target, at the full tolerance.
    Problem answer = pr;
    std::vector<double> z_answer;
    for (const double target : factors) {
        while (reached < target) {
            const double next = std::min(target, reached + step);
            const double tried = next - reached;
            if (++solves > kMostSteps || !(tried > 0)) {
                refuse(o, "not_converged");
                o.message = "the load could not be raised to its full value " + at_factor(next) +
                            " within the steps allowed: no answer is given";
                return o;
            }
            Problem trial = pr;
            std::vector<double> z_trial = z;
            trial.factor = next;
            if (previous_factor < reached) {
                const std::vector<double> before = previous.nodes == pr.nodes
                                                       ? z_previous
                                                       : resample(previous, z_previous, pr);
                predict(previous_factor, before, reached, z, next, z_trial);
            }
            // The stretch grows at most as the load to the 2/3 (a membrane):
            // the mesh is made fine enough for it before Newton starts.
            const double force = reached > 0 ? largest_force(pr, z) *
                                                   std::pow(next / reached, 2.0 / 3) * 1.2
                                             : 0.0;
            bool ok = fit_mesh(p, force, trial, z_trial);
            if (!ok) {
                refuse(o, "too_stretched");
                o.message = beyond_the_segments(next);
                return o;
            }
            // A step on the way to a target only starts the next: it is
            // integrated and converged to no more digits than the prediction
            // from it keeps. A target is solved at the looser tolerance.
            const bool on_the_way = next < target;
            trial.tolerance = on_the_way ? std::max(kPathAccuracy, large.tolerance * kLooser)
                                         : large.tolerance * kLooser;
            const double converged = on_the_way ? kPathAccuracy : 1e-9;
            jac.valid = false;
            ok = newton(trial, z_trial, residual_now, o.newton_iterations, jac, converged);
            for (int refits = 0; ok && refits < 4; ++refits) {
                const std::size_t before = segment_count(trial);
                if (!fit_mesh(p, largest_force(trial, z_trial), trial, z_trial)) {
                    refuse(o, "too_stretched");
                    o.message = beyond_the_segments(next);
                    return o;
                }
                if (segment_count(trial) == before) break;
                jac.valid = false;  // a new mesh, new unknowns
                ok = newton(trial, z_trial, residual_now, o.newton_iterations, jac, converged);
            }
            if (!ok) {
                step = tried / 2;
                if (++cuts > kMostCuts) {
                    refuse(o, "not_converged");
                    o.residual = residual_now;
                    o.message = "Newton's method did not converge " + at_factor(next) +
                                " even with the load raised in small steps: no answer is given";
                    return o;
                }
                continue;
            }
            // A step that went through may be followed by a longer one.
            step = tried * 2;
            cuts = 0;
            previous = pr;
            z_previous = z;
            previous_factor = reached;
            pr = trial;
            z = z_trial;
            reached = next;
        }
        // The answer at the full tolerance from the looser one and its
        // Jacobian: the two problems differ by the integration's error, so
        // the same factors serve its steps.
        answer = pr;
        answer.tolerance = large.tolerance;
        z_answer = z;
        if (!newton(answer, z_answer, residual_now, o.newton_iterations, jac)) {
            refuse(o, "not_converged");
            o.residual = residual_now;
            o.message = "Newton's method did not converge at the full tolerance " +
                        at_factor(target) + ": no answer is given";
            return o;
        }
        // The estimate: the difference between the answer and the looser
        // solution it was refined from; the same sweep gives the curve's w.
        double w_max = 0;
        o.error_estimate = difference(p, answer, z_answer, pr, z, w_max);
        o.curve_factor.push_back(target);
        o.curve_w_max.push_back(w_max);
    }
    pr = answer;
    z = z_answer;
    if (pr.solid) {
        // The centre's series leaves out terms of relative size (N x^2)^2.
        const double n0 = std::fabs(start_of(pr, z, 0)[kN]);
        const double series = std::pow(std::max(n0, 1.0) * pr.x_start * pr.x_start, 2);
        o.error_estimate += series;
    }
    o.residual = residual_now;  // Newton's last, at the answer
    o.status = PLATEBEND_OK;
    solution.problem = pr;
    solution.unknowns = z;
    return o;
}

LargeRow large_row_at(const LargeSolution& s, double r, bool inner_side) {
    LargeSweep sweep;
    return large_row_at(s, r, sweep, inner_side);
}

LargeRow large_row_at(const LargeSolution& s, double r, LargeSweep& sweep, bool inner_side) {
    const Problem& pr = s.problem;
    const double x = std::max(r / pr.b, pr.x_in);
    const Values y = state_at(pr, s.unknowns, x, sweep, inner_side);
    const std::size_t i = segment_at(pr, x, inner_side);
    // The local thickness over the reference one (a solid plate's first
    // segment reaches down to the centre).
    const double t = pr.thick[i].t0 + pr.thick[i].dt * (x - pr.nodes[i]);
    const double b = pr.b, h = pr.h, D = pr.D, nu = pr.nu;
    LargeRow row;
    row.r = r;
    row.thickness = t * h;
    row.w = y[kW] * h;
    row.slope = y[kPhi] * h / b;
    row.moment_r = y[kM] * D * h / (b * b);
    row.u = y[kU] * h * h / b;
    row.force_r = y[kN] * D / (b * b);
    // At the centre w'/r is the curvature there and u/r the strain.
    const double slope_over_r =
        x > 0 ? row.slope / r : s.unknowns[2] * h / (b * b);
    const double u_over_r = x > 0 ? row.u / r : s.unknowns[3] * h * h / (b * b);
    const double d_local = D * t * t * t;
    row.moment_t = nu * row.moment_r - d_local * (1 - nu * nu) * slope_over_r;
    const double Eh = 12 * (1 - nu * nu) * D * t / (h * h);
    row.force_t = Eh * u_over_r + nu * row.force_r;
    // Qr = V / r - Nr w', V over the scaling.
    SegmentLoad l = pr.loads[i];
    l.q *= pr.factor;
    l.dq *= pr.factor;
    l.vload *= pr.factor;
    const double v = pr.solid && x <= pr.x_start
                         ? -(l.q * x * x / 2 + l.dq * x * x * x / 3)
                         : vertical(l, s.unknowns[0], x);
    row.shear = x > 0 ? v * D * h / (b * b) / r - row.force_r * row.slope : 0.0;
    return row;
}

}  // namespace platebend
