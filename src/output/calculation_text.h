// SPDX-License-Identifier: MIT
// The lines of an engineer's calculation beyond the results: the units
// the numbers are in, and the design check in words (the same lines for a
// general plate and for the program's seed plates: the utilisation and
// which limit governs, the safety factor on yield, the least thickness and
// the largest load factor, each with how it was found).
#pragma once

#include <string>

#include "model/design.h"
#include "model/result.h"
#include "model/units.h"

namespace platebend {

// "units:       mm and N (stresses N/mm^2, moments N*mm/mm)\n"; "" for a
// case in consistent units.
std::string units_text(const UnitSystem& units);

std::string design_text(const DesignLimits& limits, const DesignResult& d, double stress_eq_max,
                        double w_max, const UnitSystem& units);

// The figures a result holds ("utilisation", ...), with how each was found
// for this plate (in large deflection, where nothing scales, always by
// solving it again); false when the result has none.
bool design_of(const Result& r, const PlateSpec& p, bool large, DesignResult& d);

}  // namespace platebend
