// SPDX-License-Identifier: MIT
// Quantities with units: "12 mm", "1.6 MPa", "30 psi", "1.2e-5 1/K". A case
// declares its system (a length and a force unit); every quantity given with
// a unit is converted into that system before anything is solved, so that a
// case in inches and psi gives the numbers the same case written in bare
// numbers of that system gives. One table of units serves every door (the
// program, the DLLs, the page): no database is read at run time.
#pragma once

#include <string>

namespace platebend {

// What a number measures, as its powers of length, force, temperature,
// plane angle and time. A declared system measures time in seconds: a mass
// is a force times s^2 per length (kg = N s^2 / m).
struct Dimension {
    int length, force, temperature, angle, time;
};

// The quantities of a plate's inputs and results.
enum class Quantity {
    dimensionless,     // Poisson's ratio, a safety factor
    length,            // radii, thickness, deflection, an imposed settlement
    stress,            // pressure, modulus, stresses: force / length^2
    force,             // a ring's total load, a support's total force
    force_per_length,  // a support's force per unit length of its edge
    moment,            // moment per unit length: force * length / length
    rotation,          // an imposed slope: rad (deg accepted)
    rotational_stiffness,  // moment per unit length per radian
    per_temperature,   // thermal expansion: 1/K
    temperature,       // a temperature difference: K (a difference in degC)
    foundation_modulus,  // Winkler: pressure per unit deflection, force / length^3
    mass_density,      // mass per volume: force * time^2 / length^4 (kg/m^3, t/mm^3, lb/in^3)
    angle,             // a position around the plate: degrees ("30 deg", "0.5 rad")
    pressure_gradient, // a pressure's rise per unit length: force / length^3 (rho g)
    total_moment,      // a moment, not per unit length: force * length (a hub's)
};

// The declared system: indices into the library's length and force units,
// -1 for none declared ("consistent units").
struct UnitSystem {
    int length = -1;
    int force = -1;
};

inline bool has_units(const UnitSystem& u) { return u.length >= 0 && u.force >= 0; }

// The length and force units a system may be declared in, by name; -1 when
// the name is none of them.
int find_length_unit(const std::string& name);
int find_force_unit(const std::string& name);
const char* length_unit_name(int index);
const char* force_unit_name(int index);
// "m, mm, cm, um, in, ft" and "N, kN, MN, lbf, kip", for messages.
const char* length_unit_names();
const char* force_unit_names();

// The quantity's unit in the declared system ("N/mm^2", "N*mm/mm", "mm");
// "" for a dimensionless quantity or a system not declared.
std::string unit_label(Quantity q, const UnitSystem& system);

// What a quantity of this kind is measured in, for messages: "a length
// (mm, in, ...)".
const char* quantity_words(Quantity q);

// Converts "12 mm" into the declared system. False with `why` ("MPa is a
// stress, not a length", "unknown unit \"mmm\"", "no number before the
// unit") otherwise. A text without a unit is accepted for a dimensionless
// quantity only.
bool convert_quantity(const std::string& text, Quantity q, const UnitSystem& system, double& out,
                      std::string& why);

// The factor from the SI value of a quantity (m, N, K, rad) to its value in
// the declared system; used for values held in SI (the materials).
double factor_from_si(Quantity q, const UnitSystem& system);

}  // namespace platebend
