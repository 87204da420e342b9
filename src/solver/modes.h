// SPDX-License-Identifier: MIT
// Free vibration and buckling of a circular or annular plate: the lowest
// eigenvalues over every nodal-diameter count n (w = W(r) cos n theta) and
// nodal-circle count s, with each mode's radial shape W(r).
//
// Two solvers answer through this one contract: the exact one (a uniform
// thin plate: the roots of the determinant of Bessel functions, to 1e-9)
// and the numerical one (profiles, steps, a foundation under buckling,
// thick plates, a non-uniform in-plane field, the tangent stiffness of a
// large-deflection state), with an error estimate that bounds its error.
// solve_modes chooses between them as solve_general does for statics.
//
// Conventions. A free edge under an in-plane force N keeps the force's
// direction: Mr = 0 and Qr + (1/r) dMrt/dtheta + N w' = 0 (the natural
// condition of the energy 1/2 \int (bending + N |grad w|^2 + k w^2)); a
// guided edge: W' = 0 and the free edge's shear condition, for every n; an
// elastic edge: W = 0 and Mr = +k W' at the outer edge, -k W' at the inner.
// Each (n, s) is one mode (the cos and sin pair together); s counts the
// sign changes of W strictly between the edges. Buckling needs an edge that
// holds w.
#pragma once

#include <memory>
#include <vector>

#include "model/plate_spec.h"
#include "solver/outcome.h"

namespace platebend {

enum class ModeKind { vibration, buckling };

// The in-plane membrane forces per unit length (tension positive) before the
// plate vibrates or buckles, at radius r.
struct InPlaneForces {
    double radial, tangential;
};

struct ModeAnalysis {
    ModeKind kind = ModeKind::vibration;
    int modes = 10;               // how many of the lowest to give (1 .. 1000)
    int max_nodal_diameters = -1; // the largest n looked at; -1: no limit
    // Vibration: mass per volume (force time^2 / length^4 in consistent
    // units) and a uniform radial and tangential prestress N (tension
    // positive), added to any in-plane field below.
    double density = 0;
    double prestress = 0;
    // Buckling: radial edge forces per unit length (compression negative),
    // scaled together by the critical factor; an annulus with unequal edge
    // forces has the Lame field. A uniform temperature rise with the edges
    // held in the plane as `inner_held`/`outer_held` say (alpha from the
    // plate) adds its own forces, scaled by the same factor; the critical
    // rise is the factor times `temperature_rise`.
    double outer_force = 0;
    double inner_force = 0;
    double temperature_rise = 0;
    bool inner_held = false;
    bool outer_held = false;
};

// One mode's radial shape, evaluated anywhere on the plate, scaled to a
// largest |W| of 1 over the plate (positive where |W| is largest).
class ModeShape {
public:
    virtual ~ModeShape() = default;
    // W at r (inner radius <= r <= outer radius); at a thickness step, its
    // inner side where inner_side.
    virtual double at(double r, bool inner_side) const = 0;
};

struct PlateMode {
    int nodal_diameters = 0;  // n
    int nodal_circles = 0;    // s, counted from the shape
    // Vibration: the angular frequency omega (radians per time unit).
    // Buckling: the critical factor on the in-plane loading.
    double eigenvalue = 0;
    // Vibration: omega a^2 sqrt(rho h / D), a the outer radius, h and D
    // those of the largest thickness. Buckling: N_cr a^2 / D with N_cr the
    // critical outer edge force (or the critical uniform force of a rise).
    double parameter = 0;
    std::shared_ptr<const ModeShape> shape;
};

struct ModesSolved {
    SolveOutcome outcome;  // error_estimate: relative, on the eigenvalues
    std::vector<PlateMode> modes;  // rising eigenvalue; (n, s) ties by n
    // The rigid-body modes (zero frequency) of a plate no edge holds, left
    // out of `modes`: 0, 1 (translation) or 2 (and tilt, n = 1).
    int rigid_modes = 0;
};

// Uniform thin plates (no profile, thin theory; for buckling, no foundation
// and a uniform in-plane field): the exact determinant's roots.
bool has_exact_modes(const PlateSpec& p, const ModeAnalysis& a);
ModesSolved solve_modes_exact(const PlateSpec& p, const ModeAnalysis& a);

// Every plate: integrated in r for each n, the eigenvalues bracketed and
// refined. `state`, where given, is a solved large-deflection state of the
// same plate: the modes are those of its tangent stiffness (its membrane
// forces and deflection included).
ModesSolved solve_modes_numerical(const PlateSpec& p, const ModeAnalysis& a,
                                  const PlateSolution* state = nullptr);

// The exact solver where it holds (and the model does not ask for the
// numerical method), else the numerical one.
ModesSolved solve_modes(const PlateSpec& p, const ModeAnalysis& a,
                        const PlateSolution* state = nullptr);

}  // namespace platebend
