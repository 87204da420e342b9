// SPDX-License-Identifier: MIT
// A plate under loads that vary around the circumference: point loads on
// small contact discs, linearly varying pressure, a tilting moment on a
// rigid hub, rings of point supports (bolts). Linear theory, so the field is
// the axisymmetric solution of the plate's other loads and edge actions
// (solve_general) plus the sum over harmonics n of w_n(r) cos n theta and
// w_n(r) sin n theta, each harmonic an ordinary differential equation in r
// with the same supports: in closed form for a uniform thin plate, by the
// numerical solver's machinery for profiles and foundations.
//
// Conventions (every door and the docs state them the same way):
//   theta counter-clockwise from the x axis, x = r cos theta;
//   Mr, Mt as for the axisymmetric plate; Mrt = -D (1 - nu) d/dr((1/r) dw/dtheta);
//   Qr = -D d(lap w)/dr, Qt = -D (1/r) d(lap w)/dtheta;
//   stresses of the bottom face: 6 M / h^2, stress_rt = 6 Mrt / h^2;
//   stress_eq: von Mises of (stress_r, stress_t, stress_rt), with 3 tau^2;
//   a point support's reaction is positive against the load (as the edge
//   forces are);
//   the hub's moment turns it about the diameter theta = 90 degrees, so that
//   w(r1, theta) = phi r1 cos theta with phi > 0 for a positive moment; the
//   hub is held against moving along w.
//
//   the hub turns about that diameter only: about the diameter theta = 0 it
//   is held (the sin theta share of its edge is clamped), as it is along w;
//   at a point support's own point the moments are infinite (w ~ rho^2 ln rho
//   there: w is 0, its curvature grows as ln rho), given as +/-infinity, and
//   the shears there as 0.
//
// The error estimate bounds the error of every quantity over the largest
// size of its kind on the plate (w; slope; the moments Mr, Mt, Mrt; the
// shears Qr, Qt; the edge reactions), at points at least three contact radii
// from a point load. The solver sums each point load's exact closed form on
// an infinite plate (the disc's own field, under it too) and a series of
// harmonics that corrects the edges; that series converges geometrically at
// every point of the plate, so the bound holds under the load as well.
// A thickness profile or a foundation on a thin plate: the loads whose
// harmonics stop at n = 1 (linear pressures, the hub) by the n = 1
// harmonic's integration (solver/field_numerical.h), its error estimate
// from two tolerances; point loads and supports on such plates and thick
// theory are refused (not yet), as is large deflection.
#pragma once

#include <memory>
#include <vector>

#include "model/plate_spec.h"
#include "model/progress.h"
#include "solver/outcome.h"

namespace platebend {

// Every quantity of the field at one point, in the plate's units; theta in
// radians.
struct FieldValues {
    double r, theta;
    double w, slope;  // slope = dw/dr
    double moment_r, moment_t, moment_rt;
    double shear_r, shear_t;
    double stress_r, stress_t, stress_rt, stress_eq;  // the bottom face
};

class FieldSolution {
public:
    virtual ~FieldSolution() = default;
    // inner radius <= r <= outer radius (r = 0 on a solid plate is its
    // centre, where theta does not matter).
    virtual FieldValues at(double r, double theta) const = 0;
    // The vertical force per unit length of edge the support takes from
    // the plate at theta (Kirchhoff's effective shear Qr + (1/r) dMrt/dtheta,
    // positive against the load); 0 on an edge that holds no deflection.
    virtual double edge_reaction(bool outer, double theta) const = 0;
    // The values at `count` angles on the circle of radius r, into out[0,
    // count): the same numbers as at(), a row of the field at a time (the
    // radial functions of every harmonic are formed once per radius, so a
    // grid costs a sum over the harmonics per point). The default calls at().
    virtual void ring(double r, const double* theta, int count, FieldValues* out) const {
        for (int k = 0; k < count; ++k) out[k] = at(r, theta[k]);
    }
    // edge_reaction at `count` angles into out[0, count), the edge's
    // harmonics formed once. The default calls edge_reaction().
    virtual void edge_reactions(bool outer, const double* theta, int count, double* out) const {
        for (int k = 0; k < count; ++k) out[k] = edge_reaction(outer, theta[k]);
    }
};

struct FieldSolved {
    SolveOutcome outcome;
    std::unique_ptr<FieldSolution> solution;  // set where outcome.status is PLATEBEND_OK
    // Each point support's reaction, circle by circle in the plate's order,
    // point k of a circle at angle + 2 pi k / count; positive against the load.
    std::vector<double> support_reactions;
    // The hub (has_hub): its rotation phi and stiffness, moment per rotation.
    double hub_rotation = 0;
    double hub_stiffness = 0;
    // The harmonics summed (the largest n), for the report.
    int harmonics = 0;
};

// Solves a checked plate whose has_field_loads(p) holds. Refuses (status
// and message code, never a guess) what it cannot bound: large deflection is
// not taken here at all.
FieldSolved solve_field(const PlateSpec& p, const CancelCheck* cancel = nullptr);

}  // namespace platebend
