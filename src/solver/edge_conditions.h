// SPDX-License-Identifier: MIT
// What a support holds at an edge: every solver's edge conditions from one
// table.
//
// An edge gives a plate's equation two conditions. Which quantities they
// hold follows from the support alone; what they hold them at follows from
// the edge's actions (an imposed settlement, rotation, an applied moment, an
// elastic edge's spring):
//
//   support            first condition           second condition
//   free               Mr = M0                   Q = the edge's load
//   simply supported   w = displacement          Mr = M0
//   clamped            w = displacement          w' = rotation
//   elastic            w = displacement          Mr = M0 +/- k w'
//   guided             w' = rotation             Q = the edge's load
//
// An elastic edge's spring resists the slope: Mr = M0 + k w' on the outer
// edge, Mr = M0 - k w' on the inner one (the moment the plate's material
// outside the edge would pass on). The values are in the model's units; each
// solver writes the quantities in its own variables and scales (w, w', Mr and
// Q of the axisymmetric plate; for a harmonic of n nodal diameters the same
// rows hold w_n, w_n', Mr_n and the effective shear V_n, the twisting
// moment's share included). The shear the rings standing on an edge pass to
// it is the solver's: it counts those loads with the others (none of an
// edge's own actions is a shear).
#pragma once

#include <array>

#include "model/plate_spec.h"

namespace platebend {

// The quantity an edge condition holds.
enum class EdgeQuantity { deflection, slope, moment, shear };

enum class EdgeSide { inner, outer };

// One condition: held - spring x slope = target. The spring is 0 but for an
// elastic edge's moment, Mr = M0 + spring w': +k on the outer edge, -k on
// the inner one.
// target: a length (deflection), radians (slope), moment per unit length
// (moment); 0 for a shear, whose value is the loads standing on the edge.
struct EdgeCondition {
    EdgeQuantity held;
    double spring;
    double target;

    bool operator==(const EdgeCondition& o) const {
        return held == o.held && spring == o.spring && target == o.target;
    }
};

// The two conditions of an edge with the support `edge.support` and its
// actions, in the order every solver writes them (see the table above).
std::array<EdgeCondition, 2> edge_conditions(const EdgeSpec& edge, EdgeSide side);

}  // namespace platebend
