// SPDX-License-Identifier: MIT
// Any axisymmetric plate the closed form does not hold: a thickness profile
// (linear pieces and steps), a Winkler foundation, thin (Kirchhoff) or thick
// (Mindlin-Reissner, shear factor 5/6) theory, with every load, support and
// edge action of the closed form.
//
// The plate's state is y = (w, psi, Mr, V = r Qr, F), F the foundation's
// force so far over 2 pi; w, psi, Mr and V are continuous across a step of
// the thickness, V jumps by -P / (2 pi) at a ring. In thin theory psi = w';
// in thick theory w' = psi + Qr / (kappa G h). The equations
//   w'   = psi [+ V / (r kappa G h)]
//   psi' = -Mr / D - nu psi / r - kT,            kT = (1 + nu) alpha dT / h
//   Mt   = nu Mr - (1 - nu^2) D psi / r - (1 - nu) D kT
//   Mr'  = (Mt + V - Mr) / r
//   V'   = -(q - k w) r,   F' = k w r
// are linear, so the solution is the sum of a particular part (the loads and
// the temperature) and amounts of the homogeneous parts (four about the
// inner edge; two at the centre of a solid plate, the regular ones), fixed
// by the edge conditions. Each part is integrated by an embedded
// Runge-Kutta-Fehlberg 7(8) pair with error control (Boost.Odeint) piece by
// piece, split at every profile point, load start and end and ring radius.
// At the centre of a solid plate the equations are singular; the regular
// parts start as their power series (exact recurrences, summed while the
// terms fall geometrically) up to a radius well inside the series' reach.
//
// The whole solve runs at two tolerances; their difference, with the
// rounding that the superposition's cancellation amplifies, is the error
// estimate, measured like the closed form's: against each quantity's
// largest size across the plate.
#pragma once

#include <cstdint>
#include <string>
#include <array>
#include <vector>

#include "model/plate_spec.h"
#include "model/progress.h"
#include "solver/general.h"
#include "solver/outcome.h"

namespace platebend {

// The values at one radius (one side of a step), in the plate's units and
// sign convention. rotation is psi (= slope in thin theory).
struct NumericalValues {
    double r, thickness, w, slope, rotation, moment_r, moment_t, shear;
};

// A piece between two split points: h = h0 + h1 x and q = q0 + q1 x in the
// scaled variables (x = r / b, h over the reference thickness, q b^3 / D0).
struct NumericalPiece {
    double from, to, h0, h1, q0, q1;
};

// The plate prepared for integration, in scaled variables: lengths over the
// outer radius b, moments and V over D0 / b (D0 of the reference thickness).
struct NumericalPlate {
    double b, href, D0, nu;
    double thermal;     // b (1 + nu) alpha dT / href: kT b = thermal / (h / href)
    double shear;       // D0 / (kappa G href b^2), 0 in thin theory
    double foundation;  // k b^4 / D0
    bool solid;
    double xa;          // inner radius / b (0 for a solid plate)
    std::vector<NumericalPiece> pieces;
    std::vector<double> jump;   // V's jump (scaled) at the start of each piece
    std::vector<char> step;     // the thickness steps at the start of each piece
    double edge_v[2];           // V held at a free or guided edge (rings standing on it)
    double series_end;          // solid: where the series hands over
};

// The integration's state at one accepted step of the solve (the parts'
// five components each, scaled) and its derivative there, from which a
// point between steps is reached in a step or two instead of from the
// inner edge, and from which the rows are interpolated.
struct NumericalMark {
    double x;
    double dt;  // the step the stepper would take next
    std::size_t piece;
    std::array<double, 25> y;
    std::array<double, 25> dy;  // of the mark's piece (after a ring's jump)
};

// The solution itself (the parts combined by their amounts) at a step of
// the solve: w, psi, Mr and V, scaled, and their first and second
// derivatives over ln x (the second from the equations differentiated). The
// rows are interpolated between these knots by the Hermite polynomial in
// ln x of degree 8 through three of them, above the order of the stepper
// that set them (Fehlberg 7(8)); ln x, because about an edge
// or the centre the parts go as powers of x and ln x (Euler-Cauchy), whose
// derivatives in x grow as n!/x^n but in ln x stay of their size. Knots
// closer than a quarter of the local step are left out, where the
// polynomial would amplify rounding.
struct NumericalKnot {
    double x, t;  // t = ln x, the variable of the interpolation
    std::size_t piece;
    double y[4], dy[4], d2y[4];
};

struct NumericalSolution {
    NumericalPlate plate;
    double amount[4];       // of the homogeneous parts
    int parts;              // 2 (solid) or 4
    double tolerance;
    double error_estimate;  // bound on the error over each quantity's largest size
    double foundation_force;  // 2 pi \int k w r dr
    std::int64_t steps;     // accepted steps of the solve
    double w_max;           // the largest |w| at the estimate's samples (not the rows)
    std::vector<NumericalValues> rows;  // kept from the solve where the rows are few
    std::vector<NumericalMark> marks;   // ascending; empty where there were too many steps
    // The interpolation between the steps: its knots (ascending by piece,
    // then x), and its error measured (numerical.cpp, interpolation_error)
    // over each quantity's largest size. `dense` where that error is within
    // a quarter of the error estimate: the rows that are not kept, and the
    // values between rows, then come from the knots; else from an
    // integration of their own.
    std::vector<NumericalKnot> knots;
    double interpolation_error = 0;
    bool dense = false;
};

// Solves a checked, held plate. Refuses with PLATEBEND_NOT_ACCURATE (code
// "not_accurate") when the solver cannot reach its accuracy (the error
// estimate `limit` is exceeded) or the edge conditions do not fix the
// solution; the outcome's error estimate is the solve's either way.
//
// `cancel`, where given, is asked between pieces every few thousand steps
// and as the loads are laid out (a nonzero answer throws Cancelled); so
// are the functions below.
constexpr double kNumericalErrorLimit = 1e-8;
SolveOutcome solve_numerical(const PlateSpec& p, NumericalSolution& s,
                             double limit = kNumericalErrorLimit,
                             const CancelCheck* cancel = nullptr);

// The largest |w| at the estimate's samples from one solve at a looser
// tolerance, without an error estimate: for a figure said to three digits.
// Refused as solve_numerical.
SolveOutcome numerical_w_max(const PlateSpec& p, double& w_max,
                             const CancelCheck* cancel = nullptr);

// The values at r, on the inner side of a step where inner_side (a ring's
// radius gives the outer side): an integration of its own up to r. False if
// it failed (it did not, at the same tolerance, in solve_numerical).
bool numerical_at(const PlateSpec& p, const NumericalSolution& s, double r, bool inner_side,
                  NumericalValues& v, const CancelCheck* cancel = nullptr);

struct NumericalSink {
    void (*take)(void* context, const NumericalValues& v);
    void* context;
};

// The values at the rows: row k at plate_radius(p, k), and each step radius
// twice (its inner side first), in order of radius. A ring's radius gives the
// outer side. Interpolated from the solve's knots where they are `dense`,
// or else an integration of their own whose memory does not grow with the
// rows. False if that integration failed (it did not, at the same
// tolerance, in solve_numerical).
bool numerical_rows(const PlateSpec& p, const NumericalSolution& s, const NumericalSink& sink,
                    const CancelCheck* cancel = nullptr);

// The thickness at r on the given side of a step (outer_side false: the
// inner side), for solvers that split their span at the profile's points.
double thickness_on_side(const PlateSpec& p, double r, bool outer_side);

// The radii of the steps of the profile inside the plate, ascending.
std::vector<double> step_radii(const PlateSpec& p);

// Calls visit(r, inner_side) for the rows in order: the plate's row radii,
// and each step of a profile twice, its inner side first (a row on a step
// is its two sides): the rows of every solver of a profile, in order.
template <class Visit>
void for_each_row(const PlateSpec& c, const std::vector<double>& steps, Visit visit) {
    std::size_t s = 0;
    for (std::int64_t k = 0; k <= c.divisions; ++k) {
        const double r = plate_radius(c, k);
        for (; s < steps.size() && steps[s] <= r; ++s) {
            visit(steps[s], true);
            visit(steps[s], false);
            if (steps[s] == r) break;
        }
        if (s < steps.size() && steps[s] == r) {
            ++s;
            continue;
        }
        visit(r, false);
    }
    for (; s < steps.size(); ++s) {
        visit(steps[s], true);
        visit(steps[s], false);
    }
}

}  // namespace platebend
