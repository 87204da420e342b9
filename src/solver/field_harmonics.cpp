// SPDX-License-Identifier: MIT
// The radial functions of one harmonic of a uniform thin plate: the general
// solution of D lap lap w = 0 for w = f(r) cos n theta (or sin n theta) is
//   n = 0:  1, r^2, ln r, r^2 ln r
//   n = 1:  r, r^3, 1/r, r ln r
//   n >= 2: r^n, r^(n+2), r^-n, r^(2-n)
// and every quantity of the plate follows from f by exact formulas for each
// kind of term (for a power x^p: L_n x^p = (p^2 - n^2) x^(p-2)).
#include <cmath>
#include <limits>

#include "platebend.h"
#include "solver/field_parts.h"

namespace platebend {
namespace field {

namespace {

// k x^e at x = 0: 0 where k is 0 (a term the quantity does not hold).
double at_zero(double k, int e) {
    if (k == 0) return 0;
    if (e == 0) return k;
    return e > 0 ? 0.0 : std::numeric_limits<double>::infinity() * k;
}

// A regular power c x^p at the centre of a solid plate. The quantities
// that enter only multiplied by n (the twist, the tangential shear) are
// left 0 for n = 0, and the effective shear's share is an edge quantity,
// not defined at the centre.
Radial power_at_zero(int n, int p, double c) {
    const double dp = p, n2 = static_cast<double>(n) * n;
    Radial q{};
    q.f = at_zero(c, p);
    q.f1 = at_zero(dp * c, p - 1);
    q.f2 = at_zero(dp * (dp - 1) * c, p - 2);
    q.s = at_zero((dp - n2) * c, p - 2);
    q.tw = n == 0 ? 0 : at_zero((dp - 1) * c, p - 2);
    q.tw_x = 0;
    q.lap_x = n == 0 ? 0 : at_zero((dp * dp - n2) * c, p - 3);
    q.dlap = at_zero((dp * dp - n2) * (dp - 2) * c, p - 3);
    return q;
}

}  // namespace

Radial power_radial(int n, int p, double v, double x) {
    const double dp = p, n2 = static_cast<double>(n) * n;
    const double ix = 1 / x;
    const double v2 = v * ix * ix, v3 = v2 * ix;
    Radial q;
    q.f = v;
    q.f1 = dp * v * ix;
    q.f2 = dp * (dp - 1) * v2;
    q.s = (dp - n2) * v2;
    q.tw = (dp - 1) * v2;
    q.tw_x = (dp - 1) * v3;
    q.lap_x = (dp * dp - n2) * v3;
    q.dlap = (dp * dp - n2) * (dp - 2) * v3;
    return q;
}

Radial log_radial(TermKind kind, double x) {
    const double L = std::log(x), ix = 1 / x, ix2 = ix * ix;
    Radial q{};
    switch (kind) {
        case TermKind::log:  // ln x, n = 0
            q = Radial{L, ix, -ix2, ix2, (1 - L) * ix2, (1 - L) * ix2 * ix, 0, 0};
            break;
        case TermKind::x2_log:  // x^2 ln x, n = 0: L_0 f = 4 L + 4
            q = Radial{x * x * L, 2 * x * L + x, 2 * L + 3, 2 * L + 1, L + 1, (L + 1) * ix,
                       (4 * L + 4) * ix, 4 * ix};
            break;
        case TermKind::x_log:  // x ln x, n = 1: L_1 f = 2 / x
            q = Radial{x * L, L + 1, ix, ix, ix, ix2, 2 * ix2, -2 * ix2};
            break;
        default: break;
    }
    return q;
}

Basis basis_of(int, bool solid) { return Basis{solid ? 2 : 4}; }

Radial basis_radial(int n, int j, double x, double xa) {
    if (x == 0) {
        // Only a solid plate's regular terms reach the centre.
        const int p = n == 0 ? (j == 0 ? 0 : 2) : (j == 0 ? n : n + 2);
        return power_at_zero(n, p, 1.0);
    }
    if (n == 0) {
        switch (j) {
            case 0: return power_radial(0, 0, 1.0, x);
            case 1: return power_radial(0, 2, x * x, x);
            case 2: return log_radial(TermKind::log, x);
            default: return log_radial(TermKind::x2_log, x);
        }
    }
    if (n == 1) {
        switch (j) {
            case 0: return power_radial(1, 1, x, x);
            case 1: return power_radial(1, 3, x * x * x, x);
            case 2: return power_radial(1, -1, xa / x, x);
            default: return log_radial(TermKind::x_log, x);
        }
    }
    switch (j) {
        case 0: return power_radial(n, n, std::pow(x, n), x);
        case 1: return power_radial(n, n + 2, std::pow(x, n + 2), x);
        case 2: return power_radial(n, -n, std::pow(xa / x, n), x);
        default: return power_radial(n, 2 - n, std::pow(xa / x, n - 2), x);
    }
}

EdgeValues edge_values(const Radial& q, int n, const PlateConstants& c) {
    const double n2 = static_cast<double>(n) * n;
    const double b2 = c.b * c.b;
    EdgeValues v;
    v.w = q.f;
    v.slope = q.f1 / c.b;
    v.moment = -c.D * (q.f2 + c.nu * q.s) / b2;
    // Kirchhoff's effective shear Qr + (1/r) dMrt/dtheta: for cos n theta
    // the twisting moment's share is +D (1 - nu) n^2 tw / x.
    v.shear = -c.D * (q.dlap - (1 - c.nu) * n2 * q.tw_x) / (b2 * c.b);
    return v;
}

double held_of(const EdgeValues& v, const EdgeCondition& e) {
    switch (e.held) {
        case EdgeQuantity::deflection: return v.w;
        case EdgeQuantity::slope: return v.slope;
        case EdgeQuantity::moment: return v.moment - e.spring * v.slope;
        default: return v.shear;
    }
}

double held_of(const Radial& q, int n, const EdgeCondition& e, const PlateConstants& c) {
    return held_of(edge_values(q, n, c), e);
}

}  // namespace field
}  // namespace platebend
