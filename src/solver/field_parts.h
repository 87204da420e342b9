// SPDX-License-Identifier: MIT
// The pieces the field solver (solver/field.h) is built of, shared by its
// three files: the radial functions of one harmonic (field_harmonics.cpp),
// the closed form of a load on a small disc of an infinite plate and its
// harmonics on a circle (field_point_load.cpp), and the orchestration
// (field.cpp).
//
// Lengths inside are over the outer radius b: x = r / b; a harmonic's
// radial function f(x) is in the plate's length (w), its derivatives are in
// x. A term of harmonic n is f(x) cos n theta or f(x) sin n theta.
#pragma once

#include <array>
#include <vector>

#include "model/plate_spec.h"
#include "solver/edge_conditions.h"

namespace platebend {
namespace field {

// Everything a quantity of the plate needs of one radial function f at x,
// derivatives in x (all from the exact form of the term, never by
// difference: for a harmonic term L_n f vanishes exactly, which f'' + f'/x
// - n^2 f/x^2 would leave as rounding).
struct Radial {
    double f, f1, f2;  // f, f', f''
    double s;          // f'/x - n^2 f / x^2: the tangential curvature (times b^2)
    double tw;         // f'/x - f/x^2: the twist is -/+ n tw / b^2 for cos / sin
    double tw_x;       // tw / x (the effective shear's twisting share)
    double lap_x;      // L_n f / x (the tangential shear), L_n f = f'' + f'/x - n^2 f/x^2
    double dlap;       // (L_n f)'
};

// The kinds of term a harmonic's radial function is made of.
enum class TermKind {
    power,      // x^p
    log,        // ln x                (n = 0)
    x2_log,     // x^2 ln x            (n = 0)
    x_log,      // x ln x              (n = 1)
};

// A term of harmonic n at x whose value v = c x^p the caller computed
// (powers of small ratios are formed as ratios to the power, never as
// quotients of powers, which underflow and overflow). x > 0, or x = 0 for a
// regular term of a solid plate (p >= 0 and v = [p == 0]).
Radial power_radial(int n, int p, double v, double x);
// A logarithmic term (kind log, x2_log, x_log) at x > 0, coefficient 1.
Radial log_radial(TermKind kind, double x);

// The basis of harmonic n's homogeneous solutions: solid plates keep the
// regular two (x^n, x^(n+2); for n = 0: 1, x^2), annular ones add two that
// are singular at the centre, written in u = xa / x <= 1 so that no power
// leaves double's range: u^n, u^(n-2) (n >= 2); 1/x as u (n = 1) with
// x ln x; ln x and x^2 ln x (n = 0).
struct Basis {
    int count;  // 2 or 4
};
Basis basis_of(int n, bool solid);
// Term j of harmonic n's basis at x (xa the inner radius over b).
Radial basis_radial(int n, int j, double x, double xa);

// An edge condition row in the harmonic's terms, in the plate's units:
// the held quantity of f (w, slope = f'/b, Mr = -D (f'' + nu s) / b^2,
// V = -D (L_n f' - (1 - nu) n^2 tw_x) / b^3) less spring x slope.
struct PlateConstants {
    double b, D, nu, xa;
    bool solid;
};
double held_of(const Radial& q, int n, const EdgeCondition& e, const PlateConstants& c);

// The four edge quantities of a radial function: w, slope, Mr, V.
struct EdgeValues {
    double w, slope, moment, shear;
};
EdgeValues edge_values(const Radial& q, int n, const PlateConstants& c);
double held_of(const EdgeValues& v, const EdgeCondition& e);

// A disc load on an infinite plate (or, with radius 0, a point force): the
// deflection K F(rho / b) about its centre at (x0, y0) (over b), K = P b^2
// / (8 pi D) for a force P along w. With c the disc's radius over b:
//   rho >= c: F = rho^2 ln rho + (c^2 / 2)(ln rho + 1)
//   rho <  c: F = rho^4 / (8 c^2) + (ln c + 1/2) rho^2 + (c^2/2) ln c - c^2 / 8
// (the mean of rho^2 ln rho over the disc: for a biharmonic function the
// mean over a disc is the value at its centre plus c^2/8 of the
// Laplacian's; inside, D lap lap w = P / (pi c^2), matched to third order).
struct DiscLoad {
    double x0, y0;  // centre over b
    double r0, theta0;  // its polar position (r0 over b)
    double c;       // contact radius over b (0: a point)
    double K;       // P b^2 / (8 pi D), length
};

// Cartesian derivatives (in x, y over b) of a disc load's deflection.
struct Cartesian {
    double w, gx, gy;              // w, grad w
    double hxx, hxy, hyy;          // Hessian
    double lx, ly;                 // grad (lap w)
    double txxx, txxy, txyy, tyyy; // third derivatives
    bool at_point;                 // a point force's own point: moments infinite
};
Cartesian disc_cartesian(const DiscLoad& d, double x, double y);

// The harmonic n of a disc load on the circle x (no part of the disc on
// it): cos and sin parts' radial terms there, as Radial values.
void disc_harmonic(const DiscLoad& d, int n, double x, Radial& cos_part, Radial& sin_part);

}  // namespace field
}  // namespace platebend
