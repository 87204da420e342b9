// SPDX-License-Identifier: MIT
#include "output/words.h"

#include <cmath>

#include "model/number_chars.h"
#include "model/plate_case.h"

namespace platebend {

std::string shortest(double v) {
    char text[32];
    return std::string(text, shortest_chars(text, text + sizeof text, v));
}

const char* load_words(std::int32_t load_kind) {
    return load_kind == 1 ? "uniform pressure q" : "total load P";
}

// In all three the deflection is measured from the inner edge, and the load
// crosses the plate to the rim (a pressure's share on the hole, q r / 2 per
// length, is carried at the inner edge).
const char* edge_words(std::int32_t edge_kind) {
    switch (edge_kind) {
        case 0:
            return "inner edge on a rigid hub (slope 0), outer edge clamped (slope 0); the load "
                   "crosses the plate from hub to rim";
        case 1:
            return "inner edge free of moment but carrying the load that crosses it, outer "
                   "edge clamped (slope 0)";
        default:
            return "inner edge on a rigid hub (slope 0), outer edge free of moment";
    }
}

std::string edge_code_words(std::int32_t edge_kind) {
    return std::to_string(edge_kind == 0 || edge_kind == 1 ? edge_kind : 2) + ": " +
           edge_words(edge_kind);
}

std::string plate_words(std::int32_t load_kind, double load, std::int32_t edge_kind) {
    return std::string(load_words(load_kind)) + " = " + shortest(load) + ", edge condition " +
           edge_code_words(edge_kind);
}

namespace {

const char* support_words(int support) {
    switch (support) {
        case PLATEBEND_FREE: return "free";
        case PLATEBEND_SIMPLY_SUPPORTED: return "simply supported";
        case PLATEBEND_CLAMPED: return "clamped";
        default: return "guided (slope held, free to move)";
    }
}

}  // namespace

std::string case_supports_in_words(const platebend_case& c) {
    if (is_solid(c)) return std::string("solid plate, outer edge ") + support_words(c.outer_support);
    return std::string("inner edge ") + support_words(c.inner_support) + ", outer edge " +
           support_words(c.outer_support);
}

std::string case_loads_in_words(const platebend_case& c) {
    std::string words;
    if (c.pressure != 0)
        words = "pressure " + shortest(c.pressure) + " on r = " + shortest(c.pressure_from) +
                " to " + shortest(c.outer_radius);
    if (c.ring_load != 0) {
        if (!words.empty()) words += "; ";
        words += "ring load " + shortest(c.ring_load) + " at r = " + shortest(c.ring_radius);
    }
    return words.empty() ? std::string("none") : words;
}

std::string stress_design_check(double thickness, double stress_eq_max, double allowable) {
    return "design:      safety factor " + shortest(allowable / stress_eq_max) + " (allowable " +
           shortest(allowable) + " / largest sigma_eq " + shortest(stress_eq_max) + ")\n" +
           "             minimum thickness (stress) " +
           shortest(thickness * std::sqrt(stress_eq_max / allowable)) + "\n";
}

std::string deflection_design_check(double thickness, double w_max, double max_deflection) {
    return "             minimum thickness (deflection) " +
           shortest(thickness * std::cbrt(w_max / max_deflection)) + " (largest |w| " +
           shortest(w_max) + ", allowed " + shortest(max_deflection) + ")\n";
}

}  // namespace platebend
