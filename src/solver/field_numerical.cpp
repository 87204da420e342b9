// SPDX-License-Identifier: MIT
// The field of a thin plate that the closed form does not hold (a
// thickness profile, a Winkler foundation), for the loads whose harmonics
// stop at n = 1: a linear pressure's gradient and a hub's tilt. The n = 1
// harmonic, w = f(r) cos theta, is an ordinary differential equation in r
// for the state (w, w', Mr, V) (V Kirchhoff's effective shear):
//   g  = w'/r - w/r^2,   Mt = nu Mr - D (1 - nu^2) g,   T = D (1 - nu) g
//   (Mrt = T sin theta),
//   w'' = -Mr / D - nu g,
//   Mr' = V - 2 T / r - (Mr - Mt) / r,
//   V'  = (Mt - 2 T) / r^2 - V / r - (q - k w),
// from Qr = Mr' + (Mr - Mt)/r + (1/r) dMrt/dtheta, Qt = (1/r) dMt/dtheta +
// dMrt/dr + 2 Mrt / r and d(r Qr)/dr + dQt/dtheta = -(q - k w) r. It is
// integrated by Boost.Odeint's Runge-Kutta-Fehlberg 7(8) pair from the inner
// edge, four unit initial states and the load's (a solid plate: from near
// its centre, the regular solutions x and x^3), piece by piece between the
// profile's points; the edge conditions fix the amounts. The n = 0 share goes
// to the axisymmetric numerical solver (solve_general). Twice, at two
// tolerances: their difference is the error estimate.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/numeric/odeint/integrate/integrate_adaptive.hpp>
#include <boost/numeric/odeint/stepper/generation.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_fehlberg78.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "model/plate_case.h"
#include "solver/dense_solve.h"
#include "solver/edge_conditions.h"
#include "solver/field_numerical.h"
#include "solver/numerical.h"
#include "solver/solve.h"

namespace platebend {
namespace {

namespace odeint = boost::numeric::odeint;
constexpr double kPiN = 3.141592653589793238462643383279502884;

// Lengths over b; m = Mr b^2 / D0, v = V b^3 / D0, d = D / D0; the load
// q b^4 / D0 = x (a gradient of D0 / b^5: the solutions are of order 1, as
// the integration's absolute tolerance asks), the foundation k b^4 / D0.
struct Harmonic1 {
    double nu, lambda, foundation, xa, b, D0, h0;
    bool solid;
    double x0;  // where the integration starts: the inner edge, or near a solid plate's centre
};

// A solid plate's integration starts at this radius (over b) from the
// regular solutions of the uniform plate, x and x^3: the tilt x is exact
// for any thickness law without a foundation, and the start's error leaves
// shares of the singular solutions of relative size (b h'/h) x0^3 and
// (k b^4 / D) x0^4, far below the tolerances.
constexpr double kCentreStart = 3e-4;

// The thickness law of one piece: h = h_from + slope (x - from) (over h0).
struct Piece {
    double from, to, h_from, slope;
};

using State = std::array<double, 20>;  // five solutions of (W, P, m, v)

struct Rhs {
    const Harmonic1& c;
    Piece piece;
    // the solutions that carry the load (a flag per solution)
    std::array<double, 5> load;
    void operator()(const State& y, State& dy, double x) const {
        const double hh = piece.h_from + piece.slope * (x - piece.from);
        const double d = hh * hh * hh;
        for (int s = 0; s < 5; ++s) {
            const double W = y[4 * s], P = y[4 * s + 1], m = y[4 * s + 2], v = y[4 * s + 3];
            const double g = P / x - W / (x * x);
            const double mt = c.nu * m - d * (1 - c.nu * c.nu) * g;
            const double t = d * (1 - c.nu) * g;
            dy[4 * s] = P;
            dy[4 * s + 1] = -m / d - c.nu * g;
            dy[4 * s + 2] = v - 2 * t / x - (m - mt) / x;
            dy[4 * s + 3] = (mt - 2 * t) / (x * x) - v / x -
                            (load[static_cast<std::size_t>(s)] * c.lambda * x - c.foundation * W);
        }
    }
};

std::vector<Piece> pieces_of(const PlateSpec& p, const Harmonic1& c) {
    std::vector<double> cuts{p.inner_radius};
    for (const ThicknessPoint& t : p.profile)
        if (t.radius > p.inner_radius && t.radius < p.outer_radius) cuts.push_back(t.radius);
    cuts.push_back(p.outer_radius);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Piece> out;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double h1 = thickness_on_side(p, cuts[i], true) / c.h0;
        const double h2 = thickness_on_side(p, cuts[i + 1], false) / c.h0;
        const double x1 = cuts[i] / c.b, x2 = cuts[i + 1] / c.b;
        out.push_back(Piece{x1, x2, h1, (h2 - h1) / (x2 - x1)});
    }
    return out;
}

// Integrates y from the inner edge to x (pieces in turn). False if a step
// failed.
bool integrate_to(const Harmonic1& c, const std::vector<Piece>& pieces,
                  const std::array<double, 5>& load, State& y, double x, double tol) {
    auto stepper = odeint::make_controlled<odeint::runge_kutta_fehlberg78<State>>(tol, tol);
    for (const Piece& piece : pieces) {
        if (x <= piece.from) break;
        const double from = std::max(piece.from, c.x0);
        const double end = std::min(x, piece.to);
        if (!(end > from)) continue;
        Rhs rhs{c, piece, load};
        try {
            odeint::integrate_adaptive(stepper, rhs, y, from, end, (end - from) / 16);
        } catch (...) {
            return false;
        }
        for (double v : y)
            if (!std::isfinite(v)) return false;
    }
    return true;
}

// The radial quantities of one solution at x (scaled): W, P, m, mt, t, v,
// Qr = v - t / x and S = -mt/x + t' + 2 t / x.
struct Radial1 {
    double W, P, m, mt, t, v, qr, S, h;
};

Radial1 radial_at(const Harmonic1& c, const std::vector<Piece>& pieces, const double* y,
                  double x, double load) {
    // At a step of the thickness, its outer side (as the axisymmetric
    // share's values are taken).
    const Piece* piece = &pieces.back();
    for (const Piece& p : pieces)
        if (x < p.to) {
            piece = &p;
            break;
        }
    const double hh = piece->h_from + piece->slope * (x - piece->from);
    const double d = hh * hh * hh, dd = 3 * hh * hh * piece->slope;
    const double W = y[0], P = y[1], m = y[2], v = y[3];
    const double g = P / x - W / (x * x);
    const double Pp = -m / d - c.nu * g;
    const double gp = Pp / x - 2 * P / (x * x) + 2 * W / (x * x * x);
    Radial1 r;
    r.W = W;
    r.P = P;
    r.m = m;
    r.mt = c.nu * m - d * (1 - c.nu * c.nu) * g;
    r.t = d * (1 - c.nu) * g;
    r.v = v;
    r.qr = v - r.t / x;
    const double tp = (1 - c.nu) * (dd * g + d * gp);
    r.S = -r.mt / x + tp + 2 * r.t / x;
    r.h = hh * c.h0;
    (void)load;
    return r;
}

double held(const double* y, const EdgeCondition& e, const Harmonic1& c) {
    const double slope = y[1] / c.b;
    switch (e.held) {
        case EdgeQuantity::deflection: return y[0];
        case EdgeQuantity::slope: return slope;
        case EdgeQuantity::moment: return y[2] * c.D0 / (c.b * c.b) - e.spring * slope;
        default: return y[3] * c.D0 / (c.b * c.b * c.b);
    }
}

// The initial states at the inner edge of the load's solution (unit
// gradient) and of the hub's (unit rotation).
struct Starts {
    std::array<double, 4> load{}, hub{};
    double tilt = 0, cubic = 0;  // a solid plate's load solution: amounts of x and x^3 at its start
    bool ok = false;
};

// The thickness law's d = (h / h0)^3 at x (the first piece at or beyond x).
double stiffness_at(const std::vector<Piece>& pieces, double x, double& h) {
    const Piece* piece = &pieces.back();
    for (const Piece& p : pieces)
        if (x < p.to) {
            piece = &p;
            break;
        }
    h = piece->h_from + piece->slope * (x - piece->from);
    return h * h * h;
}

// A solid plate: the two regular solutions from near the centre, the
// outer edge's two conditions. The tilt x is kept in closed form (it has no
// curvature: integrated, its rounding would fill g = w'/r - w/r^2 near the
// centre); only what a foundation adds to it, u with D lap lap u + k u =
// -k x, is integrated, from 0. The load's solution is then
// tilt (x + u) + cubic + particular, the integrated parts one state with
// the load -k tilt + 1.
Starts solid_starts(const PlateSpec& p, const Harmonic1& c, const std::vector<Piece>& pieces,
                    double tol) {
    Starts s;
    double hh;
    const double x0 = c.x0, d = stiffness_at(pieces, x0, hh);
    const double k = d * (6 + 2 * c.nu);
    // x^3 over x0^2: a start of order 1 against the absolute tolerance.
    const std::array<double, 4> cubic{x0, 3, -k / x0, -k / (x0 * x0)};
    State y{};
    for (int i = 0; i < 4; ++i) y[static_cast<std::size_t>(4 + i)] = cubic[static_cast<std::size_t>(i)];
    if (!integrate_to(c, pieces, {-c.foundation, 0, 0, 0, 1}, y, 1.0, tol)) return s;
    const std::array<double, 4> tilt_end{y[0] + 1, y[1] + 1, y[2], y[3]};
    const auto outer = edge_conditions(p.outer, EdgeSide::outer);
    SmallMatrix<double> a(2, 2);
    SmallVector<double> rhs(2), x(2);
    for (int i = 0; i < 2; ++i) {
        a(i, 0) = held(tilt_end.data(), outer[static_cast<std::size_t>(i)], c);
        a(i, 1) = held(&y[4], outer[static_cast<std::size_t>(i)], c);
        rhs(i) = -held(&y[16], outer[static_cast<std::size_t>(i)], c);
    }
    if (solve_scaled(a, rhs, x) != DenseStatus::solved) return s;
    s.tilt = x(0);
    s.cubic = x(1) / (x0 * x0);
    for (std::size_t i = 0; i < 4; ++i) s.load[i] = x(1) * cubic[i];
    s.ok = true;
    return s;
}

Starts solve_starts(const PlateSpec& p, const Harmonic1& c, const std::vector<Piece>& pieces,
                    double tol, bool hub) {
    if (c.solid) return solid_starts(p, c, pieces, tol);
    Starts s;
    State y{};
    for (int j = 0; j < 4; ++j) y[static_cast<std::size_t>(4 * j + j)] = 1;
    if (!integrate_to(c, pieces, {0, 0, 0, 0, 1}, y, 1.0, tol)) return s;
    const auto inner = edge_conditions(p.inner, EdgeSide::inner);
    const auto outer = edge_conditions(p.outer, EdgeSide::outer);
    SmallMatrix<double> a(4, 4);
    double unit[4][4];
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) unit[j][k] = j == k ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) {
            a(i, j) = held(unit[j], inner[static_cast<std::size_t>(i)], c);
            a(2 + i, j) = held(&y[static_cast<std::size_t>(4 * j)], outer[static_cast<std::size_t>(i)], c);
        }
    for (int src = 0; src < (hub ? 2 : 1); ++src) {
        SmallVector<double> rhs(4), x(4);
        for (int i = 0; i < 2; ++i) {
            double target = 0;
            if (src == 1) {
                if (inner[static_cast<std::size_t>(i)].held == EdgeQuantity::deflection) target = c.xa * c.b;
                if (inner[static_cast<std::size_t>(i)].held == EdgeQuantity::slope) target = 1;
            }
            rhs(i) = target;
            rhs(2 + i) = src == 0 ? -held(&y[16], outer[static_cast<std::size_t>(i)], c) : 0.0;
        }
        if (solve_scaled(a, rhs, x) != DenseStatus::solved) return s;
        auto& out = src == 0 ? s.load : s.hub;
        for (int j = 0; j < 4; ++j) out[static_cast<std::size_t>(j)] = x(j);
    }
    s.ok = true;
    return s;
}

class NumericalField final : public FieldSolution {
public:
    NumericalField(const PlateSpec& p, const Harmonic1& c, std::vector<Piece> pieces, Starts s,
                   double gc, double gs, double phi, std::unique_ptr<PlateSolution> axi, double tol)
        : p_(p), c_(c), pieces_(std::move(pieces)), s_(s), gc_(gc), gs_(gs), phi_(phi),
          axi_(std::move(axi)), tol_(tol) {}

    // The load's and the hub's solutions at x.
    bool radials(double x, Radial1& load, Radial1& hub) const {
        if (c_.solid && x < c_.x0) {
            // Inside the start: the regular solutions' own forms.
            double hh;
            const double d = stiffness_at(pieces_, x, hh), nu = c_.nu;
            const double a1 = s_.tilt, a3 = s_.cubic;
            load.W = a1 * x + a3 * x * x * x;
            load.P = a1 + 3 * a3 * x * x;
            load.m = -d * (6 + 2 * nu) * a3 * x;
            const double g = 2 * a3 * x;
            load.mt = nu * load.m - d * (1 - nu * nu) * g;
            load.t = d * (1 - nu) * g;
            load.v = -d * (6 + 2 * nu) * a3;
            load.qr = -8 * d * a3;
            load.S = 8 * d * a3;
            load.h = hh * c_.h0;
            hub = Radial1{0, 0, 0, 0, 0, 0, 0, 0, hh * c_.h0};
            return true;
        }
        State y{};
        for (int k = 0; k < 4; ++k) {
            y[static_cast<std::size_t>(k)] = s_.load[static_cast<std::size_t>(k)];
            y[static_cast<std::size_t>(4 + k)] = s_.hub[static_cast<std::size_t>(k)];
        }
        // A solid plate's tilt in closed form; what a foundation adds to it
        // is integrated with the rest (see solid_starts).
        const double tilt = c_.solid ? s_.tilt : 0.0;
        if (!integrate_to(c_, pieces_, {1 - tilt * c_.foundation, 0, 0, 0, 0}, y, x, tol_))
            return false;
        load = radial_at(c_, pieces_, &y[0], x, 1);
        load.W += tilt * x;
        load.P += tilt;
        hub = radial_at(c_, pieces_, &y[4], x, 0);
        return true;
    }

    FieldValues at(double r, double theta) const override {
        FieldValues v;
        ring(r, &theta, 1, &v);
        return v;
    }

    void ring(double r, const double* theta, int count, FieldValues* out) const override {
        const double x = r / c_.b, b = c_.b, D0 = c_.D0, nu = c_.nu;
        const PointValues axi = axi_->at(r, false);
        Radial1 L{}, H{};
        const bool ok = radials(x, L, H);
        const double m2 = D0 / (b * b), m3 = m2 / b;
        // cos part A = gc L + phi H, sin part B = gs L
        auto A = [&](double Radial1::*f) { return gc_ * (L.*f) + phi_ * (H.*f); };
        auto B = [&](double Radial1::*f) { return gs_ * (L.*f); };
        const double stress = 6 / (L.h * L.h);
        for (int k = 0; k < count; ++k) {
            const double c = std::cos(theta[k]), s = std::sin(theta[k]);
            FieldValues& o = out[k];
            o.r = r;
            o.theta = theta[k];
            if (!ok) {
                o = FieldValues{r, theta[k], NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
                continue;
            }
            o.w = axi.w + A(&Radial1::W) * c + B(&Radial1::W) * s;
            o.slope = axi.slope + (A(&Radial1::P) * c + B(&Radial1::P) * s) / b;
            o.moment_r = axi.moment_r + (A(&Radial1::m) * c + B(&Radial1::m) * s) * m2;
            o.moment_t = axi.moment_t + (A(&Radial1::mt) * c + B(&Radial1::mt) * s) * m2;
            o.moment_rt = (A(&Radial1::t) * s - B(&Radial1::t) * c) * m2;
            o.shear_r = axi.shear + (A(&Radial1::qr) * c + B(&Radial1::qr) * s) * m3;
            o.shear_t = (A(&Radial1::S) * s - B(&Radial1::S) * c) * m3;
            o.stress_r = stress * o.moment_r;
            o.stress_t = stress * o.moment_t;
            o.stress_rt = stress * o.moment_rt;
            o.stress_eq = std::sqrt(o.stress_r * o.stress_r - o.stress_r * o.stress_t +
                                    o.stress_t * o.stress_t + 3 * o.stress_rt * o.stress_rt);
        }
        (void)nu;
    }

    double edge_reaction(bool outer, double theta) const override {
        const EdgeSpec& e = outer ? p_.outer : p_.inner;
        if ((!outer && c_.solid) || !holds_deflection(e.support)) return 0;
        const double r = outer ? p_.outer_radius : p_.inner_radius;
        Radial1 L{}, H{};
        if (!radials(r / c_.b, L, H)) return NAN;
        const double axi = static_cast<double>(axi_->support_force(outer)) / (2 * kPiN * r);
        const double V = ((gc_ * L.v + phi_ * H.v) * std::cos(theta) + gs_ * L.v * std::sin(theta)) *
                         c_.D0 / (c_.b * c_.b * c_.b);
        return outer ? axi - V : axi + V;
    }

private:
    PlateSpec p_;
    Harmonic1 c_;
    std::vector<Piece> pieces_;
    Starts s_;
    double gc_, gs_, phi_;
    std::unique_ptr<PlateSolution> axi_;
    double tol_;
};

FieldSolved refuse(int status, const char* code, std::string message) {
    FieldSolved out;
    out.outcome.status = status;
    out.outcome.code = code;
    out.outcome.message = std::move(message);
    out.outcome.error_estimate = std::nan("");
    return out;
}

}  // namespace

FieldSolved solve_field_numerical(const PlateSpec& p, const CancelCheck* cancel) {
    if (p.thick)
        return refuse(PLATEBEND_INVALID_CASE, "refused",
                      "loads around the circumference are solved for thin plates; thick-plate "
                      "theory is not yet");
    if (!p.point_loads.empty() || !p.point_supports.empty())
        return refuse(PLATEBEND_INVALID_CASE, "refused",
                      "point loads and point supports are solved for uniform thin plates; on a "
                      "profile or a foundation they are not yet");
    if (p.has_hub && p.inner.support != PLATEBEND_CLAMPED)
        return refuse(PLATEBEND_INVALID_CASE, "refused",
                      "a hub needs an annular plate with its inner edge clamped");
    const double b = p.outer_radius, nu = p.poisson_ratio;
    const double h0 = p.profile.empty() ? p.thickness : thickness_on_side(p, p.inner_radius, true);
    Harmonic1 c;
    c.nu = nu;
    c.b = b;
    c.h0 = h0;
    c.D0 = p.youngs_modulus * h0 * h0 * h0 / (12 * (1 - nu * nu));
    c.lambda = 1;
    c.foundation = p.foundation * b * b * b * b / c.D0;
    c.xa = is_solid(p) ? 0.0 : p.inner_radius / b;
    c.solid = is_solid(p);
    c.x0 = c.solid ? kCentreStart : c.xa;
    const std::vector<Piece> pieces = pieces_of(p, c);

    // The axisymmetric share: the uniform part of each linear pressure
    // joins the bands.
    PlateSpec axi = p;
    axi.linear_pressures.clear();
    axi.has_hub = false;
    axi.hub_moment = 0;
    for (const LinearPressure& l : p.linear_pressures)
        if (l.at_centre != 0) axi.bands.push_back(BandLoad{p.inner_radius, b, l.at_centre, l.at_centre});
    Solved axi_solved = solve_general(axi, nullptr, nullptr, nullptr, cancel);
    if (axi_solved.outcome.status != PLATEBEND_OK) {
        FieldSolved out;
        out.outcome = axi_solved.outcome;
        return out;
    }
    // The gradients in units of the load's solution, D0 / b^5.
    double gc = 0, gs = 0;
    const double per_unit = b * b * b * b * b / c.D0;
    for (const LinearPressure& l : p.linear_pressures) {
        gc += l.gradient * std::cos(l.angle) * per_unit;
        gs += l.gradient * std::sin(l.angle) * per_unit;
    }
    constexpr double kTight = 1e-14, kLoose = 1e-13;
    const Starts fine = solve_starts(p, c, pieces, kTight, p.has_hub);
    const Starts coarse = solve_starts(p, c, pieces, kLoose, p.has_hub);
    check_cancel(cancel);
    if (!fine.ok || !coarse.ok)
        return refuse(PLATEBEND_NOT_ACCURATE, "not_accurate",
                      "the harmonic's integration did not reach its tolerance, or its edge "
                      "conditions do not fix it");
    // The hub's rotation from its moment balance: M = pi a (M1 - a V1) at r = a.
    const double a = p.inner_radius;
    auto hub_moment = [&](const std::array<double, 4>& y) {
        return kPiN * a * (y[2] * c.D0 / (b * b) - a * y[3] * c.D0 / (b * b * b));
    };
    double phi = 0, K = 0, phi_loose = 0;
    if (p.has_hub) {
        K = hub_moment(fine.hub);
        phi = (p.hub_moment - gc * hub_moment(fine.load)) / K;
        phi_loose = (p.hub_moment - gc * hub_moment(coarse.load)) / hub_moment(coarse.hub);
    }
    FieldSolved out;
    out.harmonics = 1;
    out.hub_rotation = phi;
    out.hub_stiffness = K;
    auto field = std::make_unique<NumericalField>(p, c, pieces, fine, gc, gs, phi,
                                                  std::move(axi_solved.solution), kTight);
    // The error: the tight solve against the loose one at radii across the
    // plate, over each kind's largest size, and the axisymmetric share's.
    Solved axi_again = solve_general(axi, nullptr, nullptr, nullptr, cancel);
    if (axi_again.outcome.status != PLATEBEND_OK) {
        out.outcome = axi_again.outcome;
        return out;
    }
    const NumericalField loose(p, c, pieces, coarse, gc, gs, phi_loose, std::move(axi_again.solution),
                               kLoose);
    double largest[4] = {0, 0, 0, 0}, diff[4] = {0, 0, 0, 0};
    const double angles[4] = {0, kPiN / 2, kPiN, 1.5 * kPiN};
    for (int i = 0; i <= 16; ++i) {
        const double r = a + (b - a) * i / 16;
        FieldValues f[4], g[4];
        field->ring(r, angles, 4, f);
        loose.ring(r, angles, 4, g);
        for (int k = 0; k < 4; ++k) {
            const double fv[4] = {f[k].w, f[k].slope, std::fmax(std::fabs(f[k].moment_r), std::fmax(std::fabs(f[k].moment_t), std::fabs(f[k].moment_rt))), std::fmax(std::fabs(f[k].shear_r), std::fabs(f[k].shear_t))};
            const double dv[4] = {f[k].w - g[k].w, f[k].slope - g[k].slope,
                                  std::fmax(std::fabs(f[k].moment_r - g[k].moment_r),
                                            std::fmax(std::fabs(f[k].moment_t - g[k].moment_t),
                                                      std::fabs(f[k].moment_rt - g[k].moment_rt))),
                                  std::fmax(std::fabs(f[k].shear_r - g[k].shear_r),
                                            std::fabs(f[k].shear_t - g[k].shear_t))};
            for (int q = 0; q < 4; ++q) {
                largest[q] = std::fmax(largest[q], std::fabs(fv[q]));
                diff[q] = std::fmax(diff[q], std::fabs(dv[q]));
            }
        }
    }
    double estimate = std::isfinite(axi_solved.outcome.error_estimate) ? axi_solved.outcome.error_estimate : 0;
    for (int q = 0; q < 4; ++q)
        if (largest[q] > 0) estimate = std::fmax(estimate, diff[q] / largest[q]);
    if (c.solid) {
        // The start near the centre (kCentreStart): the singular solutions'
        // shares it leaves, with a margin of 10.
        double taper = 0;
        for (const Piece& piece : pieces) taper = std::fmax(taper, std::fabs(piece.slope) / std::fmin(piece.h_from, piece.h_from + piece.slope * (piece.to - piece.from)));
        const double x0 = kCentreStart;
        estimate += 10 * (taper * x0 * x0 * x0 + c.foundation * x0 * x0 * x0 * x0);
    }
    out.outcome.error_estimate = estimate;
    if (!(estimate <= kNumericalErrorLimit)) {
        out.outcome.status = PLATEBEND_NOT_ACCURATE;
        out.outcome.code = "not_accurate";
        out.outcome.message = "the harmonic's integration did not reach 1e-8 of the largest values";
        return out;
    }
    out.solution = std::move(field);
    return out;
}

}  // namespace platebend
