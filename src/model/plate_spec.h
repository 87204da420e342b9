// SPDX-License-Identifier: MIT
// A general plate as the solver takes it: every default filled in, every
// load in one list of its kind. The case file's [load] pressure is the first
// band (from its start to the rim), its ring_load the first ring.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"
#include "platebend.h"

namespace platebend {

// A pressure over from <= r <= to, `value` at `from`, linear to `value_to`.
struct BandLoad {
    double from, to, value, value_to;
};

// A total force on the circle of that radius.
struct RingLoad {
    double radius, load;
};

// An edge's support and what acts on it (zero where nothing was given).
struct EdgeSpec {
    int support;
    double stiffness;     // elastic: moment per unit length per radian
    double moment;        // applied radial moment per unit length
    double rotation;      // imposed slope dw/dr
    double displacement;  // imposed w
};

// One point of a thickness profile; h is linear between points, and a
// radius given twice is a step.
struct ThicknessPoint {
    double radius, thickness;
};

// Loads that vary around the circumference. Angles are in radians here,
// counter-clockwise from the x axis (x = r cos theta); the model's keys give
// them in degrees.
// A force on the small disc of radius contact_radius centred at (radius,
// angle): a true point has infinite stress under it.
struct PointLoad {
    double load, radius, angle, contact_radius;
};
// p = at_centre + gradient r cos(theta - angle) over the whole plate
// (hydrostatic pressure on a vertical plate: gradient = rho g, angle
// pointing down).
struct LinearPressure {
    double at_centre, gradient, angle;
};
// `count` points equally spaced on the circle of that radius, the first at
// `angle`, where w = 0 (bolts); their reactions are unknowns.
struct PointSupports {
    double radius;
    int count;
    double angle;
};

struct PlateSpec {
    double inner_radius, outer_radius, thickness, youngs_modulus, poisson_ratio;
    double thermal_expansion;       // alpha
    double temperature_difference;  // bottom face minus top face
    EdgeSpec inner, outer;
    std::vector<BandLoad> bands;
    std::vector<RingLoad> rings;
    std::int32_t divisions;
    // Beyond the handbook: none of these has a closed form.
    std::vector<ThicknessPoint> profile;  // empty: `thickness` everywhere
    bool thick = false;                   // Mindlin-Reissner, shear factor 5/6
    bool numerical = false;               // the numerical solver even where a closed form serves
    double foundation = 0;                // Winkler modulus: pressure per unit deflection
    // Around the circumference (solver/field.h): none of these is axisymmetric.
    std::vector<PointLoad> point_loads;
    std::vector<LinearPressure> linear_pressures;
    std::vector<PointSupports> point_supports;
    // A tilting moment on a rigid hub clamped to the inner edge, about the
    // diameter theta = 90 degrees; has_hub where [hub] was given.
    bool has_hub = false;
    double hub_moment = 0;
};

// A 1.1 case: its pressure from pressure_from to the rim, its ring load.
PlateSpec spec_of(const platebend_case& c);

// A model's values with the defaults: a band from the inner radius to the
// rim, uniform, unless its radii or end value are given.
PlateSpec spec_of(const Model& m);

// A solid plate: no hole (its inner support is ignored).
inline bool is_solid(const PlateSpec& p) { return !(p.inner_radius > 0); }

// Whether anything acts that varies around the circumference: then the
// plate is solved as a field over r and theta (solver/field.h).
inline bool has_field_loads(const PlateSpec& p) {
    return !p.point_loads.empty() || !p.linear_pressures.empty() || !p.point_supports.empty() ||
           p.has_hub;
}

// Whether the plate needs the numerical solver: the closed form holds only a
// constant-thickness thin plate without a foundation.
inline bool needs_numerical(const PlateSpec& p) {
    return p.numerical || p.thick || p.foundation != 0 || !p.profile.empty();
}

}  // namespace platebend
