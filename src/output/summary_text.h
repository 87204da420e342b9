// SPDX-License-Identifier: MIT
// The summary an engineer reads first, as lines of text ("deflection:  ...",
// each ended): the program prints them; any door may show them.
#pragma once

#include "model/units.h"

#include <string>

#include "model/result.h"
#include "model/solver_state.h"
#include "model/plate_spec.h"
#include "platebend.h"

namespace platebend {

// A seed plate's summary: the plate, extremes, the governing stress, the
// outer-edge residual and the method; "table:" when `table_where` is not
// empty. `description` is the plate's title, shown as given.
std::string seed_summary_text(const SolverState& s, const platebend_summary& m, bool converge,
                              double tolerance, const std::string& description,
                              const std::string& table_where);

// A general plate's summary: the plate, supports and loads, extremes, the
// reactions and their balance, the error. `title` is shown as given; the
// units, where the case declares them, follow the plate.
// A plate the numerical solver took shows its profile, theory and
// foundation, the foundation's share of the load (`foundation_force`) and
// the solver's error estimate.
// A large-deflection case (`large_deflection`) leaves out the error line:
// the closed form's estimate does not describe the numerical solution, whose
// own follows in large_deflection_text. A plate on point supports shows
// their force (`point_support_force`) in the balance.
std::string case_summary_text(const PlateSpec& c, const std::string& title,
                              const platebend_case_summary& m,
                              const UnitSystem& units = UnitSystem{},
                              double foundation_force = 0, bool large_deflection = false,
                              double point_support_force = 0);

// What large deflection adds to a case's summary: w over h beside linear
// theory's, the face where sigma_eq is largest with the membrane and bending
// parts there, the Newton residual and the error estimate. Empty when the
// result holds no large-deflection values.
std::string large_deflection_text(const Result& result);

// What loads around the circumference add to a case's summary: the
// harmonics summed, the angles of the extremes, the balance of moments
// about two diameters, the hub's rotation and stiffness and the point
// supports' reactions. Empty for a result without a field.
std::string field_summary_text(const Result& result);

// A vibration or buckling case's summary: the plate, its analysis and the
// modes (n, s and the frequency and its parameter, or the load factor and
// its parameter; 6 significant digits), the critical mode of a buckling, a
// free plate's rigid-body modes named, and the solver's error estimate.
// `rise` is the temperature rise a buckling's factor multiplies (0: none).
std::string modes_summary_text(const PlateSpec& c, const std::string& title,
                               const Result& result, const UnitSystem& units, bool buckling,
                               double density, double rise);

// Which of a seed plate's stresses governs, as its summary says: the
// tangential where its largest size exceeds the radial's.
bool seed_tangential_governs(const platebend_summary& m);

}  // namespace platebend
