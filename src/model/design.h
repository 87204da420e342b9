// SPDX-License-Identifier: MIT
// The design check of a plate against the limits of [design]: how much of
// the allowed stress and deflection it uses, its safety factor on yield, the
// least thickness and the largest load factor that meet every limit at once.
// The limits and figures as data; run/design.h finds the figures.
#pragma once

#include <string>

#include "model/model.h"
#include "model/plate_spec.h"

namespace platebend {

// The limits a model's [design] and material set; a limit not set is 0.
struct DesignLimits {
    double allowable_stress;  // min(allowable_stress, yield / safety factor) of those given
    double max_deflection;
    double yield_strength;
    double safety_factor;     // on yield; 1 where a yield is known and no factor given
};

DesignLimits design_limits(const Model& m);

// The largest of (largest sigma_eq) / allowable and (largest |w|) / allowed
// of the limits set.
double utilisation(const DesignLimits& limits, double stress_eq_max, double w_max);

// How a figure was found: by the exact laws of a linear plate of one
// thickness (sigma ~ h^-2, w ~ h^-3, both linear in the load), or by
// solving the plate again.
enum class DesignMethod { scaling, root_finding };

struct DesignResult {
    double utilisation;
    double safety_factor;        // yield / largest sigma_eq; NaN without a yield
    double minimum_thickness;    // NaN where no thickness meets the limits
    double maximum_load_factor;  // NaN where no load factor does
    DesignMethod thickness_method, load_method;
    std::string thickness_note, load_note;  // why a figure is NaN; "" otherwise
};

// The figures by the exact laws of a linear plate of one thickness h with
// these extremes: the thickness meeting each limit (sigma ~ h^-2,
// w ~ h^-3), the larger of them, and 1 / utilisation for the load.
DesignResult scaled_design(const DesignLimits& limits, double thickness, double stress_eq_max,
                           double w_max);

// Whether the plate's stresses and deflection scale exactly with its
// thickness (no spring, imposed rotation or settlement, temperature) and
// with its loads (no imposed rotation, settlement or temperature).
bool scales_with_thickness(const PlateSpec& p);
bool scales_with_load(const PlateSpec& p);

// The plate with its thickness times t, or its pressures, ring loads and
// applied edge moments times `factor`.
PlateSpec with_thickness_factor(PlateSpec p, double t);
PlateSpec with_load_factor(PlateSpec p, double factor);

}  // namespace platebend
