// SPDX-License-Identifier: MIT
#include "output/calculation_text.h"

#include <cmath>

#include "output/words.h"

namespace platebend {
namespace {

// "205.3 N/mm^2", or "205.3" in consistent units: six significant digits,
// as every summary rounds (the result keeps the full value).
std::string amount(double v, Quantity q, const UnitSystem& units) {
    // Rounding happens only in this text; the caller's value keeps its full precision.
    std::string text = sig6(v);
    // An empty label comes from consistent units or a dimensionless quantity, and it leaves the
    // bare number with no trailing space.
    const std::string label = unit_label(q, units);
    if (!label.empty()) text += " " + label;
    return text;
}

// Root finding reads the same for thickness and load. Only the scaling wording depends on which
// figure it explains.
const char* method_words(DesignMethod m, bool thickness) {
    if (m == DesignMethod::root_finding) return "found by solving the plate again, to 1e-9";
    return thickness ? "exact: sigma ~ 1/h^2, w ~ 1/h^3" : "exact: the plate is linear in its loads";
}

}  // namespace

std::string units_text(const UnitSystem& units) {
    // Both a length and a force unit must be declared, otherwise the text is empty, so a caller
    // can append the result unconditionally.
    if (!has_units(units)) return std::string();
    return "units:       " + unit_label(Quantity::length, units) + " and " +
           unit_label(Quantity::force, units) + " (stresses and pressures " +
           unit_label(Quantity::stress, units) + ", moments " +
           unit_label(Quantity::moment, units) + ", edge forces " +
           unit_label(Quantity::force_per_length, units) + ")\n";
}

std::string design_text(const DesignLimits& limits, const DesignResult& d, double stress_eq_max,
                        double w_max, const UnitSystem& units) {
    std::string text;
    // A limit of zero or less counts as not set: its share is taken as 0 and its detail line is
    // skipped.
    const bool stress = limits.allowable_stress > 0, deflection = limits.max_deflection > 0;
    const double stress_share = stress ? stress_eq_max / limits.allowable_stress : 0;
    const double deflection_share = deflection ? w_max / limits.max_deflection : 0;
    // The larger share names the governing limit, and a tie names the stress (including both
    // limits unset, 0 against 0). Example: sigma_eq 150 of 200 allowed gives 0.75, and w 2 of 4
    // allowed gives 0.5, so the stress governs.
    text += "design:      utilisation " + sig6(d.utilisation) + " (" +
            (stress_share >= deflection_share ? "the stress" : "the deflection") + " governs)\n";
    if (stress) {
        text += "             largest sigma_eq " + amount(stress_eq_max, Quantity::stress, units) +
                " against " + amount(limits.allowable_stress, Quantity::stress, units) +
                " allowed";
        // The yield strength is shown only when the allowable stress equals yield / safety factor
        // exactly, as the same double. Example: yield 240 with factor 1.5 and allowable 160 prints
        // "(yield strength 240 / safety factor 1.5)".
        if (limits.yield_strength > 0 &&
            limits.allowable_stress == limits.yield_strength / limits.safety_factor) {
            text += " (yield strength " + amount(limits.yield_strength, Quantity::stress, units);
            // A safety factor of exactly 1 is left out, so the bracket names the yield strength
            // alone.
            if (limits.safety_factor != 1) text += " / safety factor " + sig6(limits.safety_factor);
            text += ")";
        }
        text += "\n";
    }
    if (deflection) {
        text += "             largest |w| " + amount(w_max, Quantity::length, units) + " against " +
                amount(limits.max_deflection, Quantity::length, units) + " allowed\n";
    }
    // A NaN safety factor drops this line entirely, while a NaN thickness or load factor below
    // still prints a line saying none.
    if (!std::isnan(d.safety_factor))
        text += "             safety factor on yield " + sig6(d.safety_factor) + "\n";
    if (std::isnan(d.minimum_thickness)) {
        text += "             minimum thickness: none meets the limits\n";
    } else {
        text += "             minimum thickness " +
                amount(d.minimum_thickness, Quantity::length, units) + " (meets every limit; " +
                method_words(d.thickness_method, true) + ")\n";
    }
    if (std::isnan(d.maximum_load_factor)) {
        text += "             largest load factor: none\n";
    } else {
        text += "             largest load factor " + sig6(d.maximum_load_factor) + " (" +
                method_words(d.load_method, false) + ")\n";
    }
    return text;
}

// Only the utilisation is required. The other three figures are looked up, but if one is absent
// the field in d keeps whatever value it had.
bool design_of(const Result& r, const PlateSpec& p, bool large, DesignResult& d) {
    if (!find_value(r, "utilisation", d.utilisation)) return false;
    find_value(r, "safety_factor", d.safety_factor);
    find_value(r, "minimum_thickness", d.minimum_thickness);
    find_value(r, "maximum_load_factor", d.maximum_load_factor);
    // Scaling is claimed only for a plate that scales with thickness and is solved linearly. Large
    // deflection always reports root finding.
    d.thickness_method =
        scales_with_thickness(p) && !large ? DesignMethod::scaling : DesignMethod::root_finding;
    d.load_method =
        scales_with_load(p) && !large ? DesignMethod::scaling : DesignMethod::root_finding;
    return true;
}

}  // namespace platebend
