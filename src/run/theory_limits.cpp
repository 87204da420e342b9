// SPDX-License-Identifier: MIT
#include "run/theory_limits.h"

#include <cmath>

#include <cstdio>

#include "model/result.h"
#include "output/words.h"

namespace platebend {
namespace {

// A derived number to a few digits: the limits are rules of thumb.
std::string about(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// The codes' thresholds as the divisors 10 and 4, exact in double.
constexpr double kSpansPerThickness = 1 / code_threshold("thick_plate");
constexpr double kThicknessesPerDeflection = 1 / code_threshold("large_deflection");
static_assert(kSpansPerThickness == 10 && kThicknessesPerDeflection == 4,
              "the theory limits divide by whole numbers");

}  // namespace

bool thick_plate_suspect(double thickness, double span) {
    // An inward or empty span (a seed plate is not checked for one) has no
    // thickness limit to speak of.
    span = std::fabs(span);
    return span > 0 && thickness > span / kSpansPerThickness;
}

std::vector<TheoryWarning> theory_warnings(double thickness, double span, double w_max,
                                           const ThickPlate& thick, const LargePlate& large) {
    std::vector<TheoryWarning> found;
    span = std::fabs(span);
    if (!thick.is_thick && thick_plate_suspect(thickness, span)) {
        std::string better = "a thick-plate (Mindlin) model fits better";
        if (std::isfinite(thick.w_max) && w_max != 0) {
            better = "theory = \"thick\" (Mindlin-Reissner) gives a largest deflection of " +
                     about(thick.w_max) + ", " + about(100 * (thick.w_max - std::fabs(w_max)) /
                                                       std::fabs(w_max)) +
                     " % more than thin theory's";
        }
        found.push_back(TheoryWarning{
            "plate.thickness",
            "the thickness " + shortest(thickness) + " is more than a tenth of the radial span " +
                about(span) + " (h/span = " + about(thickness / span) +
                "): thin-plate theory leaves out the shear deflection (about 4.6 % of a clamped "
                "disc's at h/a = 0.1, growing as (h/a)^2); " + better,
            "thick_plate"});
    }
    // A profile stretches first where it is thinnest: its w/h is that part's.
    const bool thinnest = std::isfinite(large.bending_thickness);
    const double h = thinnest ? large.bending_thickness : thickness;
    if (std::fabs(w_max) > h / kThicknessesPerDeflection) {
        const std::string better =
            large.cannot_take.empty()
                ? "a large-deflection (von Karman) model fits better"
                : "a large-deflection (von Karman) model would fit better, but the large-deflection "
                      "solver does not take " +
                      large.cannot_take + ": this plate has no large-deflection answer here";
        found.push_back(TheoryWarning{
            "",
            "the largest |w| " + about(std::fabs(w_max)) + " is more than a quarter of the " +
                (thinnest ? "profile's thinnest thickness " : "thickness ") + shortest(h) +
                " (w/h = " + about(std::fabs(w_max) / h) +
                "): small-deflection theory leaves out the membrane action (about 3 % off at "
                "w = h/4 and 12 % at h/2 for a clamped plate with held edges); " + better,
            "large_deflection"});
    }
    return found;
}

}  // namespace platebend
