// SPDX-License-Identifier: MIT
// The numerical modes solver: for each nodal-diameter count n the plate's
// equations in r are integrated (Boost.Odeint's Runge-Kutta-Fehlberg 7(8)
// under error control) from the inner edge, or from near the centre of a
// solid plate, for the two solutions that meet the inner edge's conditions;
// the outer edge's two conditions on them form a 2 x 2 determinant whose
// sign changes in the eigenvalue are bracketed on a grid and refined by
// Boost.Math's TOMS 748.
//
// Thin (Kirchhoff) plate, w = W(r) cos n theta, in scaled variables
// (x = r / b, b the outer radius; D over D0 and h over href of the largest
// thickness; moments over D0 / b; forces over D0 / b^2). The state is
// (W, phi = W', Mr, S) with S = r (Vr + Nr W'), Vr = Qr + (1/r) dMrt/dtheta
// the effective shear: the quantities every edge condition holds, S the
// free edge's shear condition under an in-plane force (modes.h). With
// g = phi / x - n^2 W / x^2 and T = (1 - nu) D n (phi / x - W / x^2) (the
// twisting moment's amplitude, Mrt = T sin n theta):
//   W'  = phi
//   phi' = -Mr / D - nu g
//   Mt  = nu Mr - (1 - nu^2) D g
//   Mr' = (S - x Nr phi - 2 n T + Mt - Mr) / x
//   S'  = -x (Omega h - k) W + n^2 (Nt W + Mt) / x - 2 n T / x
// Omega = rho href omega^2 b^4 / D0, k the foundation k b^4 / D0; the
// eigenvalue parameter omega a^2 sqrt(rho href / D0) is sqrt(Omega).
// These follow from the equilibrium of moments and forces of an element in
// polar coordinates, with the load rho h omega^2 w - k w plus the in-plane
// forces' share div(N grad w) (Nr, Nt axisymmetric, Nrt = 0).
//
// The in-plane forces before the plate vibrates or buckles: a uniform
// prestress, plus the plane-stress field of the edge forces and the uniform
// temperature rise (held edges: u = 0; the others: Nr = the edge force),
// integrated as its own state (U = u 12 (b / href)^2, P = r Nr scaled):
//   U' = P / (x h) - nu U / x + (1 + nu) tau
//   P' = (1 - nu^2) h U / x + nu P / x - (1 - nu^2) h tau,  Nt = P'
// (tau = 12 (b / href)^2 alpha dT), carried along every integration; for
// buckling that field is scaled by the critical factor.
//
// At the centre of a solid plate the two regular solutions start at a small
// radius eps as their leading terms x^n and x^(n+2) (exact for a uniform
// plate without mass, foundation or in-plane force); what they miss excites
// the singular solutions by eps^(2n+1) of the regular ones, and eps is
// chosen for that to stay a hundredth of the tolerance (it is larger at the
// looser tolerance, so the error estimate sees it).
//
// Each mode's nodal circles are counted from its shape; for each n they must
// run 0, 1, 2, ... (from 1 where the rigid translation or tilt is left out):
// a gap is a root the grid stepped over, and that span is scanned again,
// finer, up to three times before the solve is refused.
//
// The solve runs at a tolerance and again at one 100 times looser, each root
// refined again at the looser one: their difference, relative, is the
// error estimate.
//
// Thick plates (Mindlin, kappa = 5/6, rotary inertia rho h^3 / 12): the
// state (W, R, Th, Mr, T, S), psi_r = R cos n theta, psi_theta = Th sin,
// T the twisting moment's amplitude, S = x (Qr + Nr W'); three solutions,
// three conditions an edge (free: Mr = T = S = 0; simply supported:
// W = Mr = psi_theta = 0; clamped: W = psi_r = psi_theta = 0; guided:
// psi_r = psi_theta = S = 0; elastic: W = 0, Mr = +-k W', psi_theta = 0).
// For n = 0 the twist (psi_theta, T) parts from the bending: its modes have
// no deflection and are not given.
//
// The solutions are re-based (Householder QR) wherever one grows past 1e3,
// the determinant's sign carried through the factors R: the growing
// solutions (a high mode's I_n, a thick plate's edge zone) keep the others'
// digits.
//
// About a large-deflection state (thin plates): its membrane forces Nr, Nt
// act as a prestress field for every n; for n = 0 the tangent is the full
// one: the in-plane perturbation (u1, Nr1) is integrated with the bending,
// its strain u1' + w0' W' and the vertical force's share Nr1 w0', its edges
// held (u1 = 0) or free (Nr1 = 0) as inner_held / outer_held say. For
// n >= 1 the perturbation's in-plane part (u1 cos, v1 sin) is left out: the
// forces act as a prestress only, as if the in-plane displacements of an
// asymmetric mode were free to relax (no stretching through w0'); the
// frequencies of those modes are then the lower bound of the full tangent's.
// The state's forces and slope are sampled on each piece (1024 per unit
// radius; a quarter of that for the looser solve, so the estimate sees the
// sampling) and interpolated by cubic B-splines.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/interpolators/cardinal_cubic_b_spline.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <boost/numeric/odeint/stepper/controlled_runge_kutta.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_fehlberg78.hpp>

#include "solver/dense_solve.h"

#include <Eigen/Geometry>
#include "solver/edge_conditions.h"
#include "solver/modes.h"
#include "solver/numerical.h"

namespace platebend {
namespace {

namespace odeint = boost::numeric::odeint;

// Up to three bending solutions of up to six states (thin: two of four;
// thick: three of six, two for n = 0), then the in-plane state (U, P).
constexpr int kBend = 6;
constexpr int kSolutions = 3;
constexpr int kStates = kSolutions * kBend + 2;
constexpr int kU = kSolutions * kBend, kP = kSolutions * kBend + 1;
using State = std::array<double, kStates>;
using Stepper = odeint::controlled_runge_kutta<odeint::runge_kutta_fehlberg78<State>>;

constexpr double kTolerance = 1e-10;
constexpr double kLooseFactor = 100;
// A relative error estimate above this is refused.
constexpr double kLimit = 1e-6;
constexpr int kMaxFailures = 200;
constexpr long kMaxSteps = 2000000;
// The largest n looked at when the analysis sets no limit.
constexpr int kMaxN = 200;
// The samples of a mode's shape (nodal circles, its largest |W|).
constexpr int kSamples = 400;

struct Piece {
    double from, to, h0, h1;  // h = h0 + h1 x over href
};

// A large-deflection state over one piece: its membrane forces (scaled)
// and slope w0', cubic B-splines through uniform samples.
struct StateField {
    boost::math::interpolators::cardinal_cubic_b_spline<double> nr, nt, slope;
};

// The plate and its in-plane field, scaled.
struct Plate {
    double b, href, D0, nu;
    bool solid;
    double xa;
    std::vector<Piece> pieces;
    double foundation;  // k b^4 / D0
    double prestress;   // N b^2 / D0, uniform, never scaled
    bool field;         // the in-plane field (U, P) is carried
    double tau;         // 12 (b / href)^2 alpha dT
    // The field's start: at the inner edge (U, P); at a solid plate's
    // centre U = start_u x, P = start_p x.
    double start_u, start_p;
    bool field_scaled;  // buckling: the field times the eigenvalue
    int support[2];     // inner, outer
    double spring[2];   // scaled elastic springs, signed (outer +, inner -)
    bool buckling;
    // The largest compressive (buckling) or tensile (vibration) force of the
    // scaled field, for the scan's grid.
    double field_size;
    double length;      // \int h^-1/2 dx (vibration) or h^-3/2 dx (buckling)
    bool thick;
    double shear;       // D0 / (kappa G href b^2): kappa G h scaled is h / shear
    double rotary;      // href^2 / (12 b^2): rho h^3 / 12 omega^2 scaled is Omega h^3 rotary
    // A large-deflection state: its forces a prestress for every n, and for
    // n = 0 the in-plane perturbation (U1, P1 = x Nr1) coupled through w0'.
    std::vector<StateField> state;  // per piece; empty: none
    bool held[2];                   // the perturbation's in-plane edges (u = 0)
    double c0;                      // 12 (b / href)^2
};

// The solutions integrated and the conditions of an edge: thin 2; thick 3,
// but 2 for n = 0, where the twist (psi_theta, Mrt) parts from the bending
// and its modes carry no deflection.
int solutions_of(const Plate& p, int n) {
    return (p.thick && n > 0) || (!p.state.empty() && n == 0) ? 3 : 2;
}

struct Rhs {
    const Plate* p;
    double h0, h1;
    int n;
    double omega2;  // Omega (vibration)
    double factor;  // on the carried field (the buckling eigenvalue, or 1)
    const StateField* state = nullptr;  // the piece's large-deflection state

    void forces(const State& y, double x, double hs, double& nr, double& nt) const {
        nr = p->prestress;
        nt = p->prestress;
        if (state != nullptr) {
            nr += state->nr(x);
            nt += state->nt(x);
        }
        if (p->field) {
            const double nu = p->nu;
            const double fr = y[kP] / x;
            const double ft = (1 - nu * nu) * hs * (y[kU] / x - p->tau) + nu * fr;
            nr += factor * fr;
            nt += factor * ft;
        }
    }

    void operator()(const State& y, State& dy, double x) const {
        dy.fill(0);
        const double nu = p->nu;
        const double hs = h0 + h1 * x;
        const double d = hs * hs * hs;
        const double inv_x = 1 / x;
        double nr, nt;
        forces(y, x, hs, nr, nt);
        const double nn = static_cast<double>(n) * n;
        const double load = omega2 * hs - p->foundation;
        if (p->thick) {
            thick(y, dy, x, hs, d, nr, nt, load);
        } else if (state != nullptr && n == 0) {
            coupled(y, dy, x, hs, d, nr, load);
        } else {
        for (int c = 0; c < 2; ++c) {
            const double* u = &y[static_cast<std::size_t>(c * kBend)];
            double* du = &dy[static_cast<std::size_t>(c * kBend)];
            const double w = u[0], phi = u[1], m = u[2], s = u[3];
            const double g = phi * inv_x - nn * w * inv_x * inv_x;
            const double mt = nu * m - (1 - nu * nu) * d * g;
            const double t = (1 - nu) * d * n * (phi - w * inv_x) * inv_x;
            du[0] = phi;
            du[1] = -m / d - nu * g;
            du[2] = (s - x * nr * phi - 2 * n * t + mt - m) * inv_x;
            du[3] = -x * load * w + (nn * (nt * w + mt) - 2 * n * t) * inv_x;
        }
        }
        if (p->field) {
            dy[kU] = y[kP] / (x * hs) - nu * y[kU] * inv_x + (1 + nu) * p->tau;
            dy[kP] = (1 - nu * nu) * hs * (y[kU] * inv_x - p->tau) + nu * y[kP] * inv_x;
        } else {
            dy[kU] = dy[kP] = 0;
        }
    }

    // Thin, n = 0, about a large-deflection state: (W, phi, Mr, S, U1, P1),
    // S = x (Qr + Nr0 W' + Nr1 w0'), U1 = c0 u1 / b, P1 = x Nr1 (scaled),
    // the strain of the perturbation u1' + w0' W'.
    void coupled(const State& y, State& dy, double x, double hs, double d, double nr,
                 double load) const {
        const double nu = p->nu;
        const double inv_x = 1 / x;
        const double w0 = state->slope(x);
        for (int c = 0; c < kSolutions; ++c) {
            const double* u = &y[static_cast<std::size_t>(c * kBend)];
            double* du = &dy[static_cast<std::size_t>(c * kBend)];
            const double w = u[0], phi = u[1], m = u[2], s = u[3], u1 = u[4], p1 = u[5];
            const double g = phi * inv_x;
            const double mt = nu * m - (1 - nu * nu) * d * g;
            du[0] = phi;
            du[1] = -m / d - nu * g;
            du[2] = (s - x * nr * phi - p1 * w0 + mt - m) * inv_x;
            du[3] = -x * load * w;
            du[4] = p1 * inv_x / hs - nu * u1 * inv_x - p->c0 * w0 * phi;
            du[5] = (1 - nu * nu) * hs * u1 * inv_x + nu * p1 * inv_x;
        }
    }

    // Mindlin: (W, R, Th, Mr, T, S) with psi_r = R cos, psi_theta = Th sin
    // (psi_r = -W' in the thin limit), Mrt = T sin, S = x (Qr + Nr W').
    void thick(const State& y, State& dy, double x, double hs, double d, double nr, double nt,
               double load) const {
        const double nu = p->nu;
        const double inv_x = 1 / x;
        const double kgh = hs / p->shear;
        const double rot = omega2 * d * p->rotary;
        const double nd = n;
        const double nn = nd * nd;
        for (int c = 0; c < kSolutions; ++c) {
            const double* u = &y[static_cast<std::size_t>(c * kBend)];
            double* du = &dy[static_cast<std::size_t>(c * kBend)];
            const double w = u[0], r = u[1], th = u[2], m = u[3], t = u[4], s = u[5];
            const double dw = (s * inv_x / kgh - r) / (1 + nr / kgh);
            const double rn = (r + nd * th) * inv_x;
            const double mt = nu * m + d * (1 - nu * nu) * rn;
            const double q = kgh * (r + dw);
            const double qt = kgh * (th - nd * w * inv_x);
            du[0] = dw;
            du[1] = m / d - nu * rn;
            du[2] = 2 * t / (d * (1 - nu)) + (th + nd * r) * inv_x;
            du[3] = -(nd * t + m - mt) * inv_x + q - rot * r;
            du[4] = (nd * mt - 2 * t) * inv_x + qt - rot * th;
            du[5] = -nd * qt - x * load * w + nn * nt * w * inv_x;
        }
    }
};

Stepper make_stepper(double tol) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    return Stepper{Stepper::error_checker_type(tol, tol)};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

bool finite_state(const State& y) {
    for (double v : y)
        if (!std::isfinite(v)) return false;
    return true;
}

const StateField* state_of(const Plate& p, const Piece& piece) {
    if (p.state.empty()) return nullptr;
    return &p.state[static_cast<std::size_t>(&piece - p.pieces.data())];
}

// Advances y from x to target under the stepper's error control.
struct NoCheck {
    void operator()(State&) const {}
};

template <class After = NoCheck>
bool advance(Stepper& stepper, const Rhs& rhs, State& y, double& x, double target, double& dt,
             long& steps, After after = After{}) {
    while (x < target) {
        double h = std::min(dt, target - x);
        const bool clipped = h < dt;
        int failures = 0;
        while (stepper.try_step(rhs, y, x, h) == odeint::fail) {
            if (++failures > kMaxFailures || !(h > 0)) return false;
        }
        if (!finite_state(y) || ++steps > kMaxSteps) return false;
        after(y);
        if (clipped && failures == 0) {
            x = target;
        } else {
            dt = h;
        }
    }
    return true;
}

// Where a solid plate's regular solutions start.
double centre_start(const Plate& p, int n, double tol) {
    const double reach = std::pow(tol * 1e-2, 1.0 / (2 * n + 1));
    return std::min({reach, 0.05, 0.5 * p.pieces.front().to});
}

const Piece& piece_at(const Plate& p, double x) {
    for (const Piece& piece : p.pieces)
        if (x < piece.to) return piece;
    return p.pieces.back();
}

double thickness_at(const Plate& p, double x) {
    const Piece& piece = piece_at(p, x);
    return piece.h0 + piece.h1 * x;
}

// Mindlin's starts (W, R, Th, Mr, T, S); the twist's own solution third.
// At a solid plate's centre, the leading terms of its regular solutions:
// the Kirchhoff ones W = x^n and x^(n+2) (psi = -grad of the Kirchhoff w,
// W with the shear's share -D / (kappa G h) lap w), and the rotation of
// the potential x^n (psi = curl, W = 0; for n = 0, Th = x).
void thick_start(const Plate& p, int n, double tol, double factor, double& x0, State& y) {
    double* a = &y[0];
    double* b = &y[kBend];
    double* c = &y[2 * kBend];
    if (!p.solid) {
        x0 = p.xa;
        const double k = p.spring[0];
        switch (p.support[0]) {
            case PLATEBEND_FREE: a[0] = 1; b[1] = 1; c[2] = 1; break;                 // Mr = T = S = 0
            case PLATEBEND_SIMPLY_SUPPORTED: a[1] = 1; b[5] = 1; c[4] = 1; break;     // W = Mr = Th = 0
            case PLATEBEND_CLAMPED: a[3] = 1; b[5] = 1; c[4] = 1; break;              // W = R = Th = 0
            case PLATEBEND_ELASTIC: a[1] = 1; a[3] = -k; b[5] = 1; c[4] = 1; break;   // Mr = -k R
            default: a[0] = 1; b[3] = 1; c[4] = 1; break;                             // R = Th = S = 0
        }
        return;
    }
    x0 = centre_start(p, n, tol);
    const double x = x0, nu = p.nu, nd = n;
    const double hs = thickness_at(p, x);
    const double d = hs * hs * hs, kgh = hs / p.shear;
    double nr = p.prestress;
    if (p.field) nr += factor * y[kP] / x;
    // W = x^n, over x^n.
    a[0] = 1;
    a[1] = -nd / x;
    a[2] = nd / x;
    a[3] = -d * nd * (nd - 1) * (1 - nu) / (x * x);
    a[4] = d * (1 - nu) * nd * (nd - 1) / (x * x);
    a[5] = x * nr * nd / x;
    // W = x^(n+2) - 4 (n + 1) D / (kappa G h) x^n, over x^(n+2).
    const double lap = 4 * (nd + 1) / (x * x);
    b[0] = 1 - d / kgh * lap;
    b[1] = -(nd + 2) / x;
    b[2] = nd / x;
    b[3] = -d * ((nd + 2) * (nd + 1) + nu * (nd + 2 - nd * nd)) / (x * x);
    b[4] = d * (1 - nu) * nd * (nd + 1) / (x * x);
    const double slope = (nd + 2) / x - d / kgh * lap * nd / x;
    b[5] = x * (-4 * d * nd * (nd + 1) / (x * x * x) + nr * slope);
    // The rotation potential.
    if (n == 0) {
        c[2] = 1;
    } else {
        c[1] = nd / x;
        c[2] = -nd / x;
        c[3] = d * nd * (nd - 1) * (1 - nu) / (x * x);
        c[4] = -d * (1 - nu) * nd * (nd - 1) / (x * x);
        c[5] = kgh * nd;
    }
}

// The start of the integration: its radius and the two solutions, each
// scaled to a largest component of 1.
State start_state(const Plate& p, int n, double tol, double factor, double& x0) {
    State y{};
    if (p.field) {
        if (p.solid) {
            x0 = centre_start(p, n, tol);
            y[kU] = p.start_u * x0;
            y[kP] = p.start_p * x0;
        } else {
            y[kU] = p.start_u;
            y[kP] = p.start_p;
        }
    }
    if (p.thick) {
        thick_start(p, n, tol, factor, x0, y);
    } else if (p.solid) {
        x0 = centre_start(p, n, tol);
        const double x = x0, nu = p.nu;
        const double hs = thickness_at(p, x);
        const double d = hs * hs * hs;
        double nr = p.prestress;
        if (p.field) nr += factor * y[kP] / x;
        if (!p.state.empty()) nr += p.state.front().nr(x);
        const double nd = n;
        // W = x^n (over x^n): the harmonic one.
        double* a = &y[0];
        a[0] = 1;
        a[1] = nd / x;
        a[2] = -d * nd * (nd - 1) * (1 - nu) / (x * x);
        const double t1 = (1 - nu) * d * nd * (nd - 1) / (x * x);
        a[3] = nd * t1 + x * nr * a[1];
        if (!p.state.empty() && n == 0) {
            // The in-plane perturbation alone: U1 = x, Nr1 = (1 + nu) h.
            double* e = &y[2 * kBend];
            e[4] = 1;
            e[5] = (1 + nu) * hs;
        }
        // W = x^(n+2) (over x^(n+2)).
        double* c = &y[kBend];
        c[0] = 1;
        c[1] = (nd + 2) / x;
        c[2] = -d * ((nd + 2) * (nd + 1) + nu * (nd + 2 - nd * nd)) / (x * x);
        const double t2 = (1 - nu) * d * nd * (nd + 1) / (x * x);
        c[3] = -4 * nd * (nd + 1) * d / (x * x) + nd * t2 + x * nr * c[1];
    } else {
        x0 = p.xa;
        const double k = p.spring[0];
        double* a = &y[0];
        double* c = &y[kBend];
        switch (p.support[0]) {
            case PLATEBEND_FREE: a[0] = 1; c[1] = 1; break;               // Mr = S = 0
            case PLATEBEND_SIMPLY_SUPPORTED: a[1] = 1; c[3] = 1; break;   // W = Mr = 0
            case PLATEBEND_CLAMPED: a[2] = 1; c[3] = 1; break;            // W = phi = 0
            case PLATEBEND_ELASTIC: a[1] = 1; a[2] = k; c[3] = 1; break;  // W = 0, Mr = k phi
            default: a[0] = 1; c[2] = 1; break;                           // guided: phi = S = 0
        }
        if (!p.state.empty() && n == 0) y[2 * kBend + (p.held[0] ? 5 : 4)] = 1;
    }
    for (int c = 0; c < solutions_of(p, n); ++c) {
        double size = 0;
        for (int k = 0; k < kBend; ++k) size = std::fmax(size, std::fabs(y[c * kBend + k]));
        for (int k = 0; k < kBend; ++k) y[c * kBend + k] /= size;
    }
    return y;
}

// The outer edge's conditions as rows on (W, phi, Mr, S), or on Mindlin's
// (W, R, Th, Mr, T, S) with the twist's condition last.
void outer_rows(const Plate& p, double rows[3][kBend]) {
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < kBend; ++k) rows[i][k] = 0;
    if (p.thick) {
        switch (p.support[1]) {
            case PLATEBEND_FREE: rows[0][3] = 1; rows[1][5] = 1; rows[2][4] = 1; break;
            case PLATEBEND_SIMPLY_SUPPORTED: rows[0][0] = 1; rows[1][3] = 1; rows[2][2] = 1; break;
            case PLATEBEND_CLAMPED: rows[0][0] = 1; rows[1][1] = 1; rows[2][2] = 1; break;
            case PLATEBEND_ELASTIC:
                // Mr = k W' = -k R.
                rows[0][0] = 1;
                rows[1][3] = 1;
                rows[1][1] = p.spring[1];
                rows[2][2] = 1;
                break;
            default: rows[0][1] = 1; rows[1][5] = 1; rows[2][2] = 1; break;
        }
        return;
    }
    if (!p.state.empty()) rows[2][p.held[1] ? 4 : 5] = 1;
    switch (p.support[1]) {
        case PLATEBEND_FREE: rows[0][2] = 1; rows[1][3] = 1; break;
        case PLATEBEND_SIMPLY_SUPPORTED: rows[0][0] = 1; rows[1][2] = 1; break;
        case PLATEBEND_CLAMPED: rows[0][0] = 1; rows[1][1] = 1; break;
        case PLATEBEND_ELASTIC:
            rows[0][0] = 1;
            rows[1][2] = 1;
            rows[1][1] = -p.spring[1];
            break;
        default: rows[0][1] = 1; rows[1][3] = 1; break;
    }
}

struct Eigen2 {
    int n;
    double omega2, factor;  // the system's values for one eigenvalue
};

Eigen2 system_values(const Plate& p, int n, double eig) {
    if (p.buckling) return Eigen2{n, 0.0, eig};
    return Eigen2{n, eig, 1.0};
}

// Integrates both solutions from the start to the outer edge; `visit(x, y)`
// sees the state at each of `stops` (ascending). False if the stepper
// failed.
// The solutions' growth kept in hand: where a solution's largest state
// passes kRegrowth, the solutions are replaced by an orthonormal basis of
// their span (Householder QR), Y = Q R; R is kept (a mode's amounts in the
// earlier basis are R^-1 times those in the later one) and the sign of its
// determinant carried, so that the determinant of the outer conditions on
// the solutions keeps the sign it has on the solutions never re-based.
constexpr double kRegrowth = 1e3;

using Basis = Eigen::Matrix<double, kBend, Eigen::Dynamic, 0, kBend, kSolutions>;
using Square = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kSolutions, kSolutions>;

struct Rebased {
    std::vector<Square> r;  // each re-basing's R, in order
    double sign = 1;        // the product of the signs of their determinants
};

struct Regrow {
    int count;
    Rebased* out;

    void operator()(State& y) const {
        double size = 0;
        for (int c = 0; c < count; ++c)
            for (int k = 0; k < kBend; ++k) size = std::fmax(size, std::fabs(y[c * kBend + k]));
        if (!(size > kRegrowth)) return;
        Basis a(kBend, count);
        for (int c = 0; c < count; ++c)
            for (int k = 0; k < kBend; ++k) a(k, c) = y[c * kBend + k];
        const Eigen::HouseholderQR<Basis> qr(a);
        const Basis q = qr.householderQ() * Basis::Identity(kBend, count);
        const Square r = qr.matrixQR().topRows(count).template triangularView<Eigen::Upper>();
        double sign = 1;
        for (int c = 0; c < count; ++c) sign *= r(c, c) < 0 ? -1.0 : 1.0;
        out->sign *= sign;
        out->r.push_back(r);
        for (int c = 0; c < count; ++c)
            for (int k = 0; k < kBend; ++k) y[c * kBend + k] = q(k, c);
    }
};

// Integrates the solutions from the start to the outer edge, re-based as
// they grow; `visit(x, y, epoch)` sees the state at each of `stops`
// (ascending), epoch the number of re-basings before it. False if the
// stepper failed.
template <class Visit>
bool integrate(const Plate& p, const Eigen2& e, double tol, const std::vector<double>& stops,
               Visit visit, State& end, Rebased& rebased) {
    Stepper stepper = make_stepper(tol);
    double x = 0;
    State y = start_state(p, e.n, tol, e.factor, x);
    double dt = std::max(x, 1e-3) * 0.1;
    if (!p.solid) dt = (1 - p.xa) / 32;
    long steps = 0;
    const Regrow regrow{solutions_of(p, e.n), &rebased};
    std::size_t next = 0;
    auto epoch = [&] { return rebased.r.size(); };
    while (next < stops.size() && stops[next] <= x) visit(stops[next++], y, epoch());
    for (const Piece& piece : p.pieces) {
        if (piece.to <= x) continue;
        const Rhs rhs{&p, piece.h0, piece.h1, e.n, e.omega2, e.factor, state_of(p, piece)};
        while (next < stops.size() && stops[next] < piece.to) {
            if (!advance(stepper, rhs, y, x, stops[next], dt, steps, regrow)) return false;
            visit(stops[next++], y, epoch());
        }
        if (!advance(stepper, rhs, y, x, piece.to, dt, steps, regrow)) return false;
        x = piece.to;
    }
    while (next < stops.size()) visit(stops[next++], y, epoch());
    end = y;
    return true;
}

// The outer conditions on the two solutions.
void edge_matrix(const Plate& p, int count, const State& y, double m[3][3]) {
    double rows[3][kBend];
    outer_rows(p, rows);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < count; ++c) {
            double v = 0;
            for (int k = 0; k < kBend; ++k) v += rows[i][k] * y[c * kBend + k];
            m[i][c] = v;
        }
}

// The determinant of the outer conditions, each column over its solution's
// size: its sign is that of the plain determinant. NaN if the integration
// failed.
double determinant(const Plate& p, int n, double eig, double tol) {
    State end{};
    const std::vector<double> none;
    Rebased rebased;
    if (!integrate(p, system_values(p, n, eig), tol, none, [](double, const State&, std::size_t) {},
                   end, rebased))
        return std::numeric_limits<double>::quiet_NaN();
    const int count = solutions_of(p, n);
    double m[3][3];
    edge_matrix(p, count, end, m);
    double size[3] = {1, 1, 1};
    for (int c = 0; c < count; ++c) {
        size[c] = 0;
        for (int k = 0; k < kBend; ++k) size[c] = std::fmax(size[c], std::fabs(end[c * kBend + k]));
    }
    if (count == 2)
        return rebased.sign * (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / (size[0] * size[1]);
    Eigen::Matrix3d a;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) a(i, c) = m[i][c] / size[c];
    return rebased.sign * a.determinant();
}

// One mode's shape: the combined solution's states at the samples, from
// which W at any radius is integrated over the rest of a sample interval.
class NumericalShape final : public ModeShape {
public:
    NumericalShape(std::shared_ptr<const Plate> plate, Eigen2 e, double tol, std::vector<double> xs,
                   std::vector<State> ys)
        : plate_(std::move(plate)), e_(e), tol_(tol), xs_(std::move(xs)), ys_(std::move(ys)) {}

    double at(double r, bool) const override { return scale_ * value(r / plate_->b, 0); }

    // W (k = 0) or W' (k = 1), unscaled, at scaled x.
    double value(double x, int k) const {
        std::size_t i = static_cast<std::size_t>(
            std::upper_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
        if (i == 0) return pick(xs_.front(), ys_.front(), k);
        --i;
        if (xs_[i] == x || i + 1 == xs_.size()) return pick(xs_[i], ys_[i], k);
        State y = ys_[i];
        double from = xs_[i];
        Stepper stepper = make_stepper(tol_);
        double dt = (x - from) / 4;
        long steps = 0;
        for (const Piece& piece : plate_->pieces) {
            if (piece.to <= from) continue;
            const Rhs rhs{plate_.get(), piece.h0, piece.h1, e_.n, e_.omega2, e_.factor,
                          state_of(*plate_, piece)};
            const double to = std::min(piece.to, x);
            if (!advance(stepper, rhs, y, from, to, dt, steps)) return std::nan("");
            from = to;
            if (from >= x) break;
        }
        return pick(x, y, k);
    }

    double pick(double x, const State& y, int k) const {
        if (k == 0 || !plate_->thick) return y[static_cast<std::size_t>(k)];
        const Plate& p = *plate_;
        const double kgh = thickness_at(p, x) / p.shear;
        double nr = p.prestress;
        if (p.field) nr += e_.factor * y[kP] / x;
        return (y[5] / (x * kgh) - y[1]) / (1 + nr / kgh);
    }

    const std::vector<double>& xs() const { return xs_; }
    const std::vector<State>& ys() const { return ys_; }
    void set_scale(double s) { scale_ = s; }

private:
    std::shared_ptr<const Plate> plate_;
    Eigen2 e_;
    double tol_;
    std::vector<double> xs_;
    std::vector<State> ys_;
    double scale_ = 1;
};

struct Found {
    int n = 0, s = 0;
    double t = 0;    // on the scan's grid variable
    double eig = 0;  // Omega or the buckling factor
    std::shared_ptr<NumericalShape> shape;
};

// The grid variable t to the eigenvalue: vibration, Omega from 0 to the
// foundation's k over the first 16 units, then k + N kappa^2 + kappa^4 with
// kappa = (t - 16) dk; buckling, (t ds)^2 / the field's size. One unit of t
// is about a tenth of the spacing of the roots.
struct Grid {
    double lead;  // units of t before the wave part
    double step;  // dk or ds
    double k, tension, size;
    bool buckling;

    double eig(double t) const {
        if (buckling) {
            const double s = t * step;
            return s * s / size;
        }
        if (t <= lead) return lead > 0 ? k * t / lead : 0.0;
        const double kappa = (t - lead) * step;
        return k + tension * kappa * kappa + kappa * kappa * kappa * kappa;
    }
};

Grid grid_of(const Plate& p) {
    Grid g;
    g.buckling = p.buckling;
    g.k = p.foundation;
    g.lead = !p.buckling && p.foundation > 0 ? 16.0 : 0.0;
    g.tension = std::fmax(p.buckling ? 0.0 : p.field_size, 0.0);
    g.size = p.field_size;
    g.step = 0.3 / p.length;
    return g;
}

// The shape of the mode at `eig`: the combined solution at the samples, its
// nodal circles, its scale to a largest |W| of 1.
bool shape_of(const std::shared_ptr<const Plate>& plate, int n, double eig, double tol, Found& f) {
    const Plate& p = *plate;
    const Eigen2 e = system_values(p, n, eig);
    double x0 = 0;
    start_state(p, n, tol, e.factor, x0);
    std::vector<double> xs;
    for (int i = 0; i <= kSamples; ++i) xs.push_back(x0 + (1 - x0) * i / kSamples);
    for (const Piece& piece : p.pieces)
        if (piece.from > x0) xs.push_back(piece.from);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<State> raw;
    std::vector<std::size_t> epochs;
    State end{};
    Rebased rebased;
    if (!integrate(p, e, tol, xs,
                   [&](double, const State& y, std::size_t epoch) {
                       raw.push_back(y);
                       epochs.push_back(epoch);
                   },
                   end, rebased))
        return false;
    const int count = solutions_of(p, n);
    double m[3][3];
    edge_matrix(p, count, end, m);
    double amount[3] = {0, 0, 0};
    if (count == 2) {
        // The null vector of the row with the larger entries.
        const int row =
            std::fabs(m[0][0]) + std::fabs(m[0][1]) >= std::fabs(m[1][0]) + std::fabs(m[1][1]) ? 0 : 1;
        amount[0] = m[row][1];
        amount[1] = -m[row][0];
    } else {
        // Of a 3 x 3 of rank 2: the largest cross product of two rows, the
        // columns first scaled alike.
        double size[3];
        for (int c = 0; c < 3; ++c) {
            size[c] = 0;
            for (int i = 0; i < 3; ++i) size[c] = std::fmax(size[c], std::fabs(m[i][c]));
            if (!(size[c] > 0)) size[c] = 1;
        }
        Eigen::Vector3d rows[3];
        for (int i = 0; i < 3; ++i) rows[i] = Eigen::Vector3d(m[i][0] / size[0], m[i][1] / size[1], m[i][2] / size[2]);
        Eigen::Vector3d best = Eigen::Vector3d::Zero();
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j) {
                const Eigen::Vector3d c = rows[i].cross(rows[j]);
                if (c.norm() > best.norm()) best = c;
            }
        for (int c = 0; c < 3; ++c) amount[c] = best(c) / size[c];
    }
    if (amount[0] == 0 && amount[1] == 0 && amount[2] == 0) amount[0] = 1;
    // The amounts in each earlier basis: R^-1 times the later ones.
    std::vector<DenseVector<double>> amounts(rebased.r.size() + 1);
    amounts.back() = DenseVector<double>(count);
    for (int c = 0; c < count; ++c) amounts.back()(c) = amount[c];
    for (std::size_t k = rebased.r.size(); k-- > 0;) {
        amounts[k] = rebased.r[k].triangularView<Eigen::Upper>().solve(amounts[k + 1]);
        double size = amounts[k].cwiseAbs().maxCoeff();
        if (!(size > 0) || !std::isfinite(size)) return false;
    }
    std::vector<State> ys;
    double w_max = 0;
    std::size_t at_max = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        State y{};
        const DenseVector<double>& c_i = amounts[epochs[i]];
        for (int k = 0; k < kBend; ++k)
            for (int c = 0; c < count; ++c) y[k] += c_i(c) * raw[i][static_cast<std::size_t>(c * kBend + k)];
        y[kU] = raw[i][kU];
        y[kP] = raw[i][kP];
        ys.push_back(y);
        if (std::fabs(y[0]) > w_max) {
            w_max = std::fabs(y[0]);
            at_max = i;
        }
    }
    if (!(w_max > 0) || !std::isfinite(w_max)) return false;
    // Nodal circles: sign changes of W strictly inside, values within the
    // rounding of 0 left out.
    int s = 0, sign = 0;
    for (std::size_t i = 1; i + 1 < ys.size(); ++i) {
        const double w = ys[i][0];
        if (std::fabs(w) <= 1e-7 * w_max) continue;
        const int here = w > 0 ? 1 : -1;
        if (sign != 0 && here != sign) ++s;
        sign = here;
    }
    auto shape = std::make_shared<NumericalShape>(plate, e, tol, xs, ys);
    // The largest |W|: where phi = 0 next to the largest sample.
    double peak = ys[at_max][0];
    for (int side = -1; side <= 1; side += 2) {
        const long j = static_cast<long>(at_max) + side;
        if (j < 0 || j >= static_cast<long>(ys.size())) continue;
        const double xa = std::min(xs[at_max], xs[static_cast<std::size_t>(j)]);
        const double xb = std::max(xs[at_max], xs[static_cast<std::size_t>(j)]);
        const double fa = shape->value(xa, 1), fb = shape->value(xb, 1);
        if (!(fa * fb < 0)) continue;
        boost::uintmax_t iterations = 60;
        const auto bracket = boost::math::tools::toms748_solve(
            [&](double x) { return shape->value(x, 1); }, xa, xb, fa, fb,
            boost::math::tools::eps_tolerance<double>(45), iterations);
        const double w = shape->value(0.5 * (bracket.first + bracket.second), 0);
        if (std::fabs(w) > std::fabs(peak)) peak = w;
    }
    shape->set_scale(1 / peak);
    f.n = n;
    f.s = s;
    f.eig = eig;
    f.shape = shape;
    return true;
}

struct Scan {
    std::shared_ptr<const Plate> plate;
    Grid grid;
    double tol;

    double f(int n, double t) const { return determinant(*plate, n, grid.eig(t), tol); }

    // The root between t0 and t1 (f0, f1 of opposite signs or one 0).
    bool refine(int n, double t0, double t1, double f0, double f1, double& t) const {
        if (f0 == 0) {
            t = t0;
            return true;
        }
        if (f1 == 0) {
            t = t1;
            return true;
        }
        boost::uintmax_t iterations = 100;
        bool ok = true;
        const auto bracket = boost::math::tools::toms748_solve(
            [&](double x) {
                const double v = f(n, x);
                if (!std::isfinite(v)) ok = false;
                return std::isfinite(v) ? v : 0.0;
            },
            t0, t1, f0, f1, boost::math::tools::eps_tolerance<double>(50), iterations);
        t = 0.5 * (bracket.first + bracket.second);
        return ok;
    }

    // The roots for n in (t0, t1] on a grid of `step`, at most `want` of
    // them, each with its shape; stops past `cap` (an eigenvalue).
    bool roots(int n, double t0, double t1, double step, int want, double cap,
               std::vector<Found>& out, std::string& why) const {
        double ta = t0, fa = f(n, ta);
        if (!std::isfinite(fa)) return fail(why, n);
        int found = 0;
        for (long k = 1; found < want; ++k) {
            const double tb = std::min(t0 + static_cast<double>(k) * step, t1);
            if (ta >= t1 || grid.eig(ta) > cap) break;
            const double fb = f(n, tb);
            if (!std::isfinite(fb)) return fail(why, n);
            if (fb == 0 || (fa != 0 && (fa < 0) != (fb < 0))) {
                double t = 0;
                if (!refine(n, ta, tb, fa, fb, t)) return fail(why, n);
                Found root;
                if (!shape_of(plate, n, grid.eig(t), tol, root)) return fail(why, n);
                root.t = t;
                if (root.eig <= cap) {
                    out.push_back(root);
                    ++found;
                }
            }
            ta = tb;
            fa = fb;
        }
        return true;
    }

    static bool fail(std::string& why, int n) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the integration of the plate's equations failed for %d nodal diameters", n);
        why = text;
        return false;
    }
};

// Whether a rigid mode of n is left out: no edge holds w and no foundation:
// the translation (n = 0), and the tilt (n = 1) when both edges are free and
// no in-plane force acts.
bool rigid(const Plate& p, const ModeAnalysis& a, int n) {
    if (p.buckling || p.foundation > 0) return false;
    auto holds = [](int s) { return s != PLATEBEND_FREE && s != PLATEBEND_GUIDED; };
    if (holds(p.support[1]) || (!p.solid && holds(p.support[0]))) return false;
    if (n == 0) return true;
    if (n != 1) return false;
    const bool all_free = p.support[1] == PLATEBEND_FREE && (p.solid || p.support[0] == PLATEBEND_FREE);
    return all_free && a.prestress == 0 && !p.field && p.state.empty();
}

// The nodal circles of n's roots up to `limit` checked for gaps: each gap
// scanned again, finer (16, 64, 256 points across it), where a root the
// grid stepped over must lie. `grew` is set where a root was added. A gap
// the finest scan finds no root in is the shapes' own: in a field with
// tension beside compression (an annulus compressed at its hole alone) the
// modes gather where the plate is compressed and their circles need not
// rise one by one.
bool close_gaps(const Scan& scan, const ModeAnalysis& a, int n, int want, double limit,
                std::vector<Found>& found, bool& grew, std::string& why) {
    const int first_s = rigid(*scan.plate, a, n) ? 1 : 0;
    const double t_start = first_s == 1 ? 0.5 : 0.0;
    int expected = first_s;
    int pass = 0;
    for (std::size_t i = 0; i < found.size() && found[i].eig <= limit;) {
        if (found[i].s <= expected || pass == 3) {
            expected = std::max(expected, found[i].s + 1);
            pass = 0;
            ++i;
            continue;
        }
        const double t0 = i == 0 ? t_start : found[i - 1].t;
        const double t1 = found[i].t;
        const double step = (t1 - t0) / (16.0 * std::pow(4.0, pass));
        std::vector<Found> more;
        // Roots strictly inside (t0, t1): start just off the known root.
        const double lo = i == 0 ? t0 : t0 + 1e-9 * (t1 - t0);
        const double hi = t1 - 1e-9 * (t1 - t0);
        if (!scan.roots(n, lo, hi, step, want, std::numeric_limits<double>::infinity(), more, why))
            return false;
        ++pass;
        if (more.empty()) continue;
        grew = true;
        pass = 0;
        found.insert(found.begin() + static_cast<long>(i), more.begin(), more.end());
        if (static_cast<int>(found.size()) > want) found.resize(static_cast<std::size_t>(want));
    }
    return true;
}

SolveOutcome refused(std::string why) {
    SolveOutcome o;
    o.status = PLATEBEND_NOT_ACCURATE;
    o.code = "not_accurate";
    o.message = std::move(why);
    o.error_estimate = std::numeric_limits<double>::quiet_NaN();
    return o;
}

// Solves the plane-stress field for its start (U, P) at the inner edge or
// the centre. False (with `why`) if the edges leave it unfixed.
bool in_plane_start(Plate& p, const ModeAnalysis& a, bool inner_held, bool outer_held,
                    double inner_force, double outer_force, std::string& why) {
    const double tol = 1e-13;
    // Parts: (U, P) at the start; the particular one starts at 0 with tau.
    auto end_of = [&](double u0, double p0, double tau, double& u1, double& p1) {
        Plate q = p;
        q.tau = tau;
        q.field = true;
        q.prestress = 0;
        q.start_u = u0;
        q.start_p = p0;
        State y{};
        double x = 0;
        if (q.solid) {
            x = 1e-8;
            y[kU] = u0 * x;
            y[kP] = p0 * x;
        } else {
            x = q.xa;
            y[kU] = u0;
            y[kP] = p0;
        }
        Stepper stepper = make_stepper(tol);
        double dt = q.solid ? 1e-9 : (1 - q.xa) / 32;
        long steps = 0;
        for (const Piece& piece : q.pieces) {
            if (piece.to <= x) continue;
            const Rhs rhs{&q, piece.h0, piece.h1, 0, 0.0, 0.0};
            if (!advance(stepper, rhs, y, x, piece.to, dt, steps)) return false;
            x = piece.to;
        }
        u1 = y[kU];
        p1 = y[kP];
        return true;
    };
    const double nu = p.nu;
    const double tau = p.tau;
    if (p.solid) {
        // U = c x, P = x h0 (1 + nu)(c - tau) near the centre.
        const double h = thickness_at(p, 0.0);
        double u1, p1, up, pp;
        if (!end_of(1.0, h * (1 + nu), 0.0, u1, p1) || !end_of(0.0, -h * (1 + nu) * tau, tau, up, pp))
            return false;
        double c;
        if (outer_held) {
            c = -up / u1;
        } else {
            c = (outer_force - pp) / p1;
        }
        p.start_u = c;
        p.start_p = h * (1 + nu) * (c - tau);
        return std::isfinite(c);
    }
    double u1, p1, u2, p2, up, pp;
    if (!end_of(1.0, 0.0, 0.0, u1, p1) || !end_of(0.0, 1.0, 0.0, u2, p2) ||
        !end_of(0.0, 0.0, tau, up, pp))
        return false;
    SmallMatrix<double> m(2, 2);
    SmallVector<double> rhs(2), amount(2);
    if (inner_held) {
        m(0, 0) = 1; m(0, 1) = 0; rhs(0) = 0;
    } else {
        m(0, 0) = 0; m(0, 1) = 1; rhs(0) = p.xa * inner_force;
    }
    if (outer_held) {
        m(1, 0) = u1; m(1, 1) = u2; rhs(1) = -up;
    } else {
        m(1, 0) = p1; m(1, 1) = p2; rhs(1) = outer_force - pp;
    }
    if (solve_scaled(m, rhs, amount, 1e-300) != DenseStatus::solved) {
        why = "the in-plane forces are not fixed: no edge is held in the plane";
        return false;
    }
    (void)a;
    p.start_u = amount(0);
    p.start_p = amount(1);
    return true;
}

// The field's largest force and the scan's length over the plate, sampled.
void field_measures(Plate& p) {
    const int samples = 256;
    double x0 = p.solid ? 1e-6 : p.xa;
    std::vector<double> xs;
    for (int i = 0; i <= samples; ++i) xs.push_back(x0 + (1 - x0) * i / samples);
    double size = 0, length = 0;
    const double power = p.buckling ? -1.5 : -0.5;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double xm = 0.5 * (xs[i] + xs[i + 1]);
        length += std::pow(thickness_at(p, xm), power) * (xs[i + 1] - xs[i]);
    }
    p.length = length;
    if (!p.field) {
        p.field_size = p.buckling ? 0 : std::fmax(p.prestress, 0.0);
        return;
    }
    State end{};
    const Eigen2 e{0, 0.0, 1.0};
    Plate q = p;
    q.prestress = 0;
    Rebased rebased;
    integrate(q, e, 1e-12, xs,
              [&](double x, const State& y, std::size_t) {
                  const double hs = thickness_at(q, x);
                  const double fr = y[kP] / x;
                  const double ft = (1 - q.nu * q.nu) * hs * (y[kU] / x - q.tau) + q.nu * fr;
                  if (p.buckling) {
                      size = std::fmax(size, std::fmax(-fr, -ft));
                  } else {
                      size = std::fmax(size, std::fmax(fr, ft) + p.prestress);
                  }
              },
              end, rebased);
    p.field_size = size;
}

bool prepare(const PlateSpec& spec, const ModeAnalysis& a, Plate& p, std::string& why) {
    p.b = spec.outer_radius;
    p.nu = spec.poisson_ratio;
    p.solid = is_solid(spec);
    p.xa = p.solid ? 0.0 : spec.inner_radius / p.b;
    p.href = spec.thickness;
    if (!spec.profile.empty()) {
        p.href = 0;
        for (const ThicknessPoint& t : spec.profile) p.href = std::fmax(p.href, t.thickness);
    }
    const double E = spec.youngs_modulus;
    p.D0 = E * p.href * p.href * p.href / (12 * (1 - p.nu * p.nu));
    p.foundation = spec.foundation * std::pow(p.b, 4) / p.D0;
    p.thick = spec.thick;
    p.c0 = 12 * (p.b / p.href) * (p.b / p.href);
    p.held[0] = p.held[1] = false;
    const double G = E / (2 * (1 + p.nu));
    p.shear = p.D0 / (5.0 / 6.0 * G * p.href * p.b * p.b);
    p.rotary = p.href * p.href / (12 * p.b * p.b);
    p.buckling = a.kind == ModeKind::buckling;
    const double force_scale = p.b * p.b / p.D0;
    p.prestress = a.prestress * force_scale;
    p.support[0] = spec.inner.support;
    p.support[1] = spec.outer.support;
    p.spring[0] = -spec.inner.stiffness * p.b / p.D0;
    p.spring[1] = spec.outer.stiffness * p.b / p.D0;
    // Pieces between the edges and the profile's points.
    const double a0 = p.solid ? 0.0 : spec.inner_radius;
    std::vector<double> radii{a0, p.b};
    for (const ThicknessPoint& t : spec.profile)
        if (t.radius > a0 && t.radius < p.b) radii.push_back(t.radius);
    std::sort(radii.begin(), radii.end());
    radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
    for (std::size_t i = 0; i + 1 < radii.size(); ++i) {
        const double r0 = radii[i], r1 = radii[i + 1];
        const double h0 = thickness_on_side(spec, r0, true) / p.href;
        const double h1 = thickness_on_side(spec, r1, false) / p.href;
        Piece piece;
        piece.from = r0 / p.b;
        piece.to = r1 / p.b;
        piece.h1 = (h1 - h0) / (piece.to - piece.from);
        piece.h0 = h0 - piece.h1 * piece.from;
        p.pieces.push_back(piece);
    }
    p.pieces.back().to = 1.0;
    // The in-plane field of the edge forces and the temperature rise.
    const double rise = a.temperature_rise;
    const bool thermal = rise != 0 && (a.inner_held || a.outer_held);
    p.tau = 12 * (p.b / p.href) * (p.b / p.href) * spec.thermal_expansion * rise;
    const double fo = a.outer_held ? 0.0 : a.outer_force * force_scale;
    const double fi = a.inner_held || p.solid ? 0.0 : a.inner_force * force_scale;
    p.field = fo != 0 || fi != 0 || thermal;
    p.field_scaled = p.buckling;
    p.start_u = p.start_p = 0;
    if (!thermal) p.tau = 0;
    if (p.field) {
        const bool inner_held = !p.solid && a.inner_held;
        const bool outer_held = a.outer_held;
        if (!in_plane_start(p, a, inner_held, outer_held, fi, fo, why)) {
            if (why.empty()) why = "the in-plane forces before buckling could not be integrated";
            return false;
        }
    }
    field_measures(p);
    return true;
}

// Samples a large-deflection state over each piece (`per_unit` samples per
// unit of x, at least 16 a piece), each piece's ends on its own side.
void sample_state(Plate& p, const PlateSolution& state, double per_unit) {
    p.state.clear();
    const double force = p.b * p.b / p.D0;
    double largest = 0;
    for (const Piece& piece : p.pieces) {
        const int count = std::max(16, static_cast<int>(per_unit * (piece.to - piece.from)));
        const double step = (piece.to - piece.from) / count;
        std::vector<double> nr, nt, slope;
        for (int i = 0; i <= count; ++i) {
            const double x = i == count ? piece.to : piece.from + step * i;
            const PointValues v = state.at(x * p.b, i == count);
            nr.push_back(v.force_r * force);
            nt.push_back(v.force_t * force);
            slope.push_back(v.slope);
            largest = std::fmax(largest, std::fmax(nr.back(), nt.back()));
        }
        using Spline = boost::math::interpolators::cardinal_cubic_b_spline<double>;
        p.state.push_back(StateField{Spline(nr.begin(), nr.end(), piece.from, step),
                                     Spline(nt.begin(), nt.end(), piece.from, step),
                                     Spline(slope.begin(), slope.end(), piece.from, step)});
    }
    if (!p.buckling) p.field_size = std::fmax(p.field_size, largest + p.prestress);
}

struct Run {
    std::vector<Found> modes;
    int rigid = 0;
};

// The lowest `want` over all n: each n scanned up to the lowest `want` so
// far (its own `want` roots while none is known), the search ended where
// two n in a row have no root below it (the lowest root rises with n). The
// gaps in the nodal circles are closed after, below the final cap: a gap
// above it (in modes not given) does not matter.
bool run_at(const std::shared_ptr<const Plate>& plate, const ModeAnalysis& a, double tol, Run& out,
            std::string& why) {
    const Plate& p = *plate;
    Scan scan{plate, grid_of(p), tol};
    const int want = a.modes;
    const int n_max = a.max_nodal_diameters >= 0 ? a.max_nodal_diameters : kMaxN;
    std::vector<std::vector<Found>> by_n;
    std::vector<Found> all;
    double cap = std::numeric_limits<double>::infinity();
    auto lowest = [&] {
        all.clear();
        for (const std::vector<Found>& roots : by_n) all.insert(all.end(), roots.begin(), roots.end());
        std::stable_sort(all.begin(), all.end(), [](const Found& x, const Found& y) {
            return x.eig < y.eig || (x.eig == y.eig && x.n < y.n);
        });
        if (static_cast<int>(all.size()) >= want) {
            all.resize(static_cast<std::size_t>(want));
            cap = all.back().eig;
        }
    };
    int empty = 0;
    for (int n = 0; n <= n_max; ++n) {
        if (rigid(p, a, n)) out.rigid += 1;
        const double t_start = rigid(p, a, n) ? 0.5 : 0.0;
        std::vector<Found> roots;
        if (!scan.roots(n, t_start, 20000.0, 1.0, want, cap, roots, why)) return false;
        by_n.push_back(roots);
        lowest();
        if (roots.empty() && std::isfinite(cap)) {
            if (++empty == 2) break;
        } else if (roots.empty() && p.buckling && n >= 2) {
            // No buckling root at all below the scan's end.
            if (++empty == 3) break;
        } else {
            empty = 0;
        }
        if (n == n_max && a.max_nodal_diameters < 0) {
            why = "the modes were not all found below 200 nodal diameters";
            return false;
        }
    }
    for (int pass = 0; pass < 4; ++pass) {
        bool grew = false;
        for (std::size_t n = 0; n < by_n.size(); ++n)
            if (!close_gaps(scan, a, static_cast<int>(n), want, cap, by_n[n], grew, why)) return false;
        lowest();
        if (!grew) break;
    }
    out.modes = std::move(all);
    return true;
}

}  // namespace

ModesSolved solve_modes_numerical(const PlateSpec& spec, const ModeAnalysis& a,
                                  const PlateSolution* state) {
    ModesSolved solved;
    if (state != nullptr && spec.thick) {
        solved.outcome = refused("the modes about a large-deflection state are for thin plates");
        return solved;
    }
    if (a.modes < 1 || a.modes > 1000) {
        solved.outcome = refused("the number of modes must be 1 to 1000");
        return solved;
    }
    auto holds = [](int s) { return s != PLATEBEND_FREE && s != PLATEBEND_GUIDED; };
    const bool held = holds(spec.outer.support) || (!is_solid(spec) && holds(spec.inner.support));
    if (a.kind == ModeKind::buckling && !held) {
        solved.outcome = refused("buckling needs an edge that holds the deflection");
        return solved;
    }
    if (a.kind == ModeKind::vibration && !(a.density > 0)) {
        solved.outcome = refused("vibration needs a density above 0");
        return solved;
    }
    auto plate = std::make_shared<Plate>();
    std::string why;
    if (!prepare(spec, a, *plate, why)) {
        solved.outcome = refused(why);
        return solved;
    }
    if (a.kind == ModeKind::buckling && !(plate->field_size > 0)) {
        solved.outcome = refused("the in-plane loading compresses the plate nowhere: it does not buckle");
        return solved;
    }
    // The state sampled densely for the answer, at a quarter of the density
    // for the looser solve: the estimate sees the sampling's error too.
    auto loose_plate = std::make_shared<Plate>(*plate);
    if (state != nullptr) {
        plate->held[0] = a.inner_held;
        plate->held[1] = a.outer_held;
        loose_plate->held[0] = a.inner_held;
        loose_plate->held[1] = a.outer_held;
        sample_state(*plate, *state, 1024);
        sample_state(*loose_plate, *state, 256);
    }
    std::shared_ptr<const Plate> cplate = plate;
    Run tight;
    if (!run_at(cplate, a, kTolerance, tight, why)) {
        solved.outcome = refused(why);
        return solved;
    }
    if (tight.modes.empty()) {
        solved.outcome = refused("no mode was found below the scan's end");
        return solved;
    }
    // Each root again at the looser tolerance, bracketed about the tight one.
    const double loose = kTolerance * kLooseFactor;
    Scan scan{loose_plate, grid_of(*plate), loose};
    double estimate = 0;
    for (const Found& f : tight.modes) {
        double t = 0;
        bool ok = false;
        for (double d = 0.02; d <= 0.5 && !ok; d *= 2) {
            const double t0 = std::max(f.t - d, 0.0), t1 = f.t + d;
            const double f0 = scan.f(f.n, t0), f1 = scan.f(f.n, t1);
            if (!std::isfinite(f0) || !std::isfinite(f1)) break;
            if (f0 == 0 || f1 == 0 || (f0 < 0) != (f1 < 0)) ok = scan.refine(f.n, t0, t1, f0, f1, t);
        }
        if (!ok) {
            solved.outcome = refused("a mode was not found again at the looser tolerance");
            return solved;
        }
        const double e_loose = scan.grid.eig(t);
        estimate = std::fmax(estimate, std::fabs(e_loose - f.eig) / std::fabs(f.eig));
    }
    // The roots' own resolution and the rounding of the determinant.
    estimate = std::fmax(estimate, 1e-12);
    const double D0 = plate->D0, b = plate->b;
    for (const Found& f : tight.modes) {
        PlateMode m;
        m.nodal_diameters = f.n;
        m.nodal_circles = f.s;
        if (a.kind == ModeKind::vibration) {
            const double mu = std::sqrt(f.eig);
            m.parameter = mu;
            m.eigenvalue = mu * std::sqrt(D0 / (a.density * plate->href)) / (b * b);
        } else {
            m.eigenvalue = f.eig;
            double force = -a.outer_force;
            if (a.outer_force == 0 || a.outer_held) {
                if (a.temperature_rise != 0 && (a.inner_held || a.outer_held))
                    force = spec.youngs_modulus * plate->href * spec.thermal_expansion *
                            a.temperature_rise / (1 - plate->nu);
                else
                    force = -a.inner_force;
            }
            m.parameter = f.eig * force * b * b / D0;
        }
        m.shape = f.shape;
        solved.modes.push_back(m);
    }
    solved.rigid_modes = tight.rigid;
    solved.outcome.error_estimate = estimate;
    if (estimate > kLimit) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the modes' error estimate %.3g is above %.0e: the plate is beyond the "
                      "solver's accuracy",
                      estimate, kLimit);
        solved.outcome = refused(text);
        solved.outcome.error_estimate = estimate;
        solved.modes.clear();
    }
    return solved;
}

}  // namespace platebend
