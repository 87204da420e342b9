// SPDX-License-Identifier: MIT
// A force on a small disc, as an infinite plate carries it: the closed form
// about the disc's centre holds the whole singular behaviour of the load
// (its moments grow as ln rho towards the disc), so the plate's edges see
// only smooth data and the series that corrects them converges
// geometrically everywhere on the plate.
//
// On a circle of radius r that the disc does not cross, rho^2 ln rho and
// ln rho are sums of harmonics in psi = theta - theta0 (the classical
// expansion ln rho = ln r> - sum (r</r>)^n cos n psi / n times
// rho^2 = r^2 + r0^2 - 2 r r0 cos psi), each an exact homogeneous solution:
//   r > r0: n = 0: (r^2 + r0^2) ln r + r0^2
//           n = 1: -r r0 - r0^3 / (2 r) - 2 r r0 ln r
//           n >= 2: r^(2-n) r0^n / (n (n-1)) - r^-n r0^(n+2) / (n (n+1))
//   r < r0: the same with r and r0 exchanged in the powers, ln r0 for ln r:
//           n = 0: (r0^2 + r^2) ln r0 + r^2
//           n = 1: -r r0 - r^3 / (2 r0) - 2 r r0 ln r0
//           n >= 2: r^n r0^(2-n) / (n (n-1)) - r^(n+2) r0^-n / (n (n+1))
#include <cmath>

#include "solver/field_parts.h"

namespace platebend {
namespace field {

Cartesian disc_cartesian(const DiscLoad& d, double x, double y) {
    const double xi = x - d.x0, eta = y - d.y0;
    const double rho = std::hypot(xi, eta);
    const double c = d.c, K = d.K;
    Cartesian o{};
    if (rho == 0) {
        if (c > 0) {
            const double lc = std::log(c);
            o.w = K * (c * c / 2 * lc - c * c / 8);
            o.hxx = o.hyy = K * (2 * lc + 1);
        } else {
            o.at_point = true;  // w = 0 there; the moments grow as ln rho
        }
        return o;
    }
    // F and its derivatives along rho: F1 = F', F2 = F'', A = F'/rho,
    // B = F''/rho - F'/rho^2, F3 = F''' (each in its exact form).
    double F, F1, F2, A, B, F3;
    if (rho >= c) {
        const double L = std::log(rho), c2 = c * c, r2 = rho * rho;
        F = r2 * L + c2 / 2 * (L + 1);
        F1 = 2 * rho * L + rho + c2 / (2 * rho);
        F2 = 2 * L + 3 - c2 / (2 * r2);
        A = 2 * L + 1 + c2 / (2 * r2);
        B = (2 - c2 / r2) / rho;
        F3 = (2 + c2 / r2) / rho;
    } else {
        const double lc = std::log(c), c2 = c * c, r2 = rho * rho;
        F = r2 * r2 / (8 * c2) + (lc + 0.5) * r2 + c2 / 2 * lc - c2 / 8;
        F1 = rho * (r2 / (2 * c2) + 2 * lc + 1);
        F2 = 3 * r2 / (2 * c2) + 2 * lc + 1;
        A = r2 / (2 * c2) + 2 * lc + 1;
        B = rho / c2;
        F3 = 3 * rho / c2;
    }
    const double nx = xi / rho, ny = eta / rho;
    o.w = K * F;
    o.gx = K * F1 * nx;
    o.gy = K * F1 * ny;
    // H_ij = F'' n_i n_j + (F'/rho)(delta_ij - n_i n_j)
    o.hxx = K * (F2 * nx * nx + A * (1 - nx * nx));
    o.hxy = K * (F2 - A) * nx * ny;
    o.hyy = K * (F2 * ny * ny + A * (1 - ny * ny));
    // grad lap F = (F''' + B) n
    const double g = K * (F3 + B);
    o.lx = g * nx;
    o.ly = g * ny;
    // T_ijk = F''' n_i n_j n_k + B (delta_ij n_k + delta_ik n_j + delta_jk n_i - 3 n_i n_j n_k)
    const double KF3 = K * F3, KB = K * B;
    o.txxx = KF3 * nx * nx * nx + KB * (3 * nx - 3 * nx * nx * nx);
    o.txxy = KF3 * nx * nx * ny + KB * (ny - 3 * nx * nx * ny);
    o.txyy = KF3 * nx * ny * ny + KB * (nx - 3 * nx * ny * ny);
    o.tyyy = KF3 * ny * ny * ny + KB * (3 * ny - 3 * ny * ny * ny);
    return o;
}

namespace {

void add(Radial& sum, const Radial& q, double k) {
    sum.f += k * q.f;
    sum.f1 += k * q.f1;
    sum.f2 += k * q.f2;
    sum.s += k * q.s;
    sum.tw += k * q.tw;
    sum.tw_x += k * q.tw_x;
    sum.lap_x += k * q.lap_x;
    sum.dlap += k * q.dlap;
}

}  // namespace

void disc_harmonic(const DiscLoad& d, int n, double x, Radial& cos_part, Radial& sin_part) {
    const double T = d.r0, c2 = d.c * d.c;
    Radial g{};
    if (x > T) {
        if (n == 0) {
            add(g, log_radial(TermKind::x2_log, x), 1);
            add(g, log_radial(TermKind::log, x), T * T + c2 / 2);
            add(g, power_radial(0, 0, T * T + c2 / 2, x), 1);
        } else if (n == 1) {
            add(g, power_radial(1, 1, -T * x, x), 1);
            add(g, power_radial(1, -1, -(T * T * T + c2 * T) / (2 * x), x), 1);
            add(g, log_radial(TermKind::x_log, x), -2 * T);
        } else {
            const double dn = n, tau = std::pow(T / x, n);
            add(g, power_radial(n, 2 - n, x * x * tau / (dn * (dn - 1)), x), 1);
            add(g, power_radial(n, -n, -tau * (T * T / (dn * (dn + 1)) + c2 / (2 * dn)), x), 1);
        }
    } else {
        const double lT = std::log(T);
        if (n == 0) {
            add(g, power_radial(0, 0, T * T * lT + c2 / 2 * (lT + 1), x), 1);
            add(g, power_radial(0, 2, x * x * (lT + 1), x), 1);
        } else if (n == 1) {
            add(g, power_radial(1, 1, -x * (T + 2 * T * lT + c2 / (2 * T)), x), 1);
            add(g, power_radial(1, 3, -x * x * x / (2 * T), x), 1);
        } else {
            const double dn = n, sigma = std::pow(x / T, n);
            add(g, power_radial(n, n, sigma * (T * T / (dn * (dn - 1)) - c2 / (2 * dn)), x), 1);
            add(g, power_radial(n, n + 2, -x * x * sigma / (dn * (dn + 1)), x), 1);
        }
    }
    // cos n psi = cos n theta0 cos n theta + sin n theta0 sin n theta
    const double cn = std::cos(n * d.theta0), sn = std::sin(n * d.theta0);
    cos_part = Radial{};
    sin_part = Radial{};
    add(cos_part, g, d.K * cn);
    add(sin_part, g, d.K * sn);
}

}  // namespace field
}  // namespace platebend
