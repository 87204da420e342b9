// SPDX-License-Identifier: MIT
#include "model/design.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platebend {
namespace {

bool imposes_motion(const EdgeSpec& e) { return e.rotation != 0 || e.displacement != 0; }

bool heated(const PlateSpec& p) {
    return p.thermal_expansion != 0 && p.temperature_difference != 0;
}

}  // namespace

// With a yield strength, the allowable stress is the yield divided by the safety factor, which is
// 1 when none is given. A given allowable_stress then replaces it only if it is smaller, or if no
// yield was given. For example, yield 235 with factor 1.5 gives 156.67; a given 140 wins, while a
// given 200 does not.
DesignLimits design_limits(const Model& m) {
    DesignLimits limits{0, 0, 0, 0};
    const double* d = m.design;
    if (m.given[kYieldStrength]) {
        limits.yield_strength = d[kDesignYield];
        limits.safety_factor = m.given[kSafetyFactor] ? d[kDesignSafetyFactor] : 1;
        limits.allowable_stress = limits.yield_strength / limits.safety_factor;
    }
    if (m.given[kAllowableStress] &&
        (limits.allowable_stress == 0 || d[kDesignAllowable] < limits.allowable_stress))
        limits.allowable_stress = d[kDesignAllowable];
    if (m.given[kMaxDeflection]) limits.max_deflection = d[kDesignMaxDeflection];
    return limits;
}

// A limit left at 0 is skipped, so with no limits set the utilisation is 0.
double utilisation(const DesignLimits& limits, double stress_eq_max, double w_max) {
    double u = 0;
    if (limits.allowable_stress > 0) u = std::max(u, stress_eq_max / limits.allowable_stress);
    if (limits.max_deflection > 0) u = std::max(u, w_max / limits.max_deflection);
    return u;
}

DesignResult scaled_design(const DesignLimits& limits, double thickness, double stress_eq_max,
                           double w_max) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    DesignResult d;
    d.utilisation = utilisation(limits, stress_eq_max, w_max);
    // A stress_eq_max of 0 gives an infinite safety factor rather than NaN.
    d.safety_factor = limits.yield_strength > 0 ? limits.yield_strength / stress_eq_max : nan;
    double factor = 0;
    // Stress goes as h^-2, so meeting the allowable stress takes h times sqrt(sigma / allowable).
    // Deflection goes as h^-3, which takes h times cbrt(w / max). For example, h = 10 with twice
    // the allowable stress needs 14.14. The larger factor governs, and with no limits the result
    // is 0.
    if (limits.allowable_stress > 0)
        factor = std::max(factor, std::sqrt(stress_eq_max / limits.allowable_stress));
    if (limits.max_deflection > 0)
        factor = std::max(factor, std::cbrt(w_max / limits.max_deflection));
    d.minimum_thickness = thickness * factor;
    // The test !(u > 0) treats both 0 and NaN as no load.
    d.maximum_load_factor = d.utilisation > 0 ? 1 / d.utilisation : nan;
    d.thickness_method = d.load_method = DesignMethod::scaling;
    if (!(d.utilisation > 0)) d.load_note = "the plate carries no load to scale";
    return d;
}

bool scales_with_load(const PlateSpec& p) {
    return !imposes_motion(p.inner) && !imposes_motion(p.outer) && !heated(p);
}

bool scales_with_thickness(const PlateSpec& p) {
    // A spring's stiffness stays as the plate's grows: the share of the
    // moment it takes changes.
    // Neither does a foundation's stiffness, nor the shear stiffness of a
    // thick plate, which grows as h, not h^3.
    return scales_with_load(p) && p.inner.support != PLATEBEND_ELASTIC &&
           p.outer.support != PLATEBEND_ELASTIC && !p.thick && p.foundation == 0;
}

PlateSpec with_thickness_factor(PlateSpec p, double t) {
    // A profile keeps its shape: `thickness` is its largest.
    p.thickness *= t;
    for (ThicknessPoint& point : p.profile) point.thickness *= t;
    return p;
}

// Only applied loads are scaled; imposed motion and temperature stay as they are, which is why
// scales_with_load excludes both.
PlateSpec with_load_factor(PlateSpec p, double factor) {
    for (BandLoad& band : p.bands) {
        band.value *= factor;
        band.value_to *= factor;
    }
    for (RingLoad& ring : p.rings) ring.load *= factor;
    p.inner.moment *= factor;
    p.outer.moment *= factor;
    return p;
}

}  // namespace platebend
